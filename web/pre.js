// Part of quorvane.js, run before the program starts (emcc --pre-js).

// The media archive lies beside the page. It is fetched into the program's file
// system before main runs; when it cannot be had, nothing is written and the
// show reports the archive as missing, as it does on the desktop.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  addRunDependency('media.asdb');
  fetch('media.asdb', { cache: 'no-cache' })
    .then(function (response) { return response.ok ? response.arrayBuffer() : null; })
    .catch(function () { return null; })
    .then(function (bytes) {
      if (bytes !== null) FS.writeFile('/media.asdb', new Uint8Array(bytes));
      removeRunDependency('media.asdb');
    });
});

// SDL's audio asks for this helper, which this emscripten does not have:
// browsers keep an audio context suspended until the page gets a gesture, so it
// is resumed on the first key, click or touch.
function autoResumeAudioContext(context) {
  var events = ['keydown', 'mousedown', 'touchstart'];
  function resume() {
    if (context.state === 'suspended') context.resume();
    if (context.state !== 'suspended') {
      events.forEach(function (name) { document.removeEventListener(name, resume); });
    }
  }
  events.forEach(function (name) { document.addEventListener(name, resume); });
  Module['audioContext'] = context;
  if (Module['onAudioContext']) Module['onAudioContext'](context);
}

// The device's back buffer as the show drew it: 713 x 609 RGBA rows, top to
// bottom; null before the device is ready.
Module['readBackBuffer'] = function () {
  var pixels = _qv_read_back_buffer();
  if (!pixels) return null;
  var width = _qv_back_buffer_width();
  var height = _qv_back_buffer_height();
  return { width: width, height: height, rgba: HEAPU8.slice(pixels, pixels + width * height * 4) };
};
