// Part of quorvane.js, run before the program starts (emcc --pre-js).

// The media archive lies beside the page, which downloads it (Module.mediaArchive:
// a promise of its bytes, or of null when it cannot be had; for a link, the
// archive with the link's greeting, web/page.js). It is written into the
// program's file system before main runs; without it nothing is written and
// the show reports the archive as missing, as it does on the desktop.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  addRunDependency('media.asdb');
  var archive = Module['mediaArchive'] || fetch('media.asdb', { cache: 'no-cache' })
    .then(function (response) { return response.ok ? response.arrayBuffer() : null; })
    .catch(function () { return null; });
  archive.then(function (bytes) {
    if (bytes !== null) FS.writeFile('/media.asdb', new Uint8Array(bytes));
    removeRunDependency('media.asdb');
  });
});

// SDL's audio asks for this helper, which this emscripten does not have:
// browsers keep an audio context suspended until the page gets a gesture, so it
// is resumed on the first key, click or tap (browsers count the end of a touch,
// not its start, as the gesture).
function autoResumeAudioContext(context) {
  var events = ['keydown', 'mousedown', 'pointerup', 'touchend', 'click'];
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

// A file of the program's file system, as bytes (null where there is none):
// the browser test reads the archive the show plays, a link's greeting in it.
Module['readFile'] = function (name) {
  return FS.analyzePath(name).exists ? FS.readFile(name) : null;
};

// How far the show's loop has come: frames drawn and ticks run (the frame
// timer's counts; 0 before the loop starts).
Module['loopCounts'] = function () {
  return { frames: _qv_frames_drawn(), ticks: _qv_ticks_run() };
};
