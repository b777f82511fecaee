// The page around the show: it downloads the program and the media archive
// with a loading line, starts the program, shows the show's messages where the
// show would be, says how to turn the music on, and offers full screen. The
// browser test reads the state it keeps in the body's data attributes.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var message = document.getElementById('message');
  var hint = document.getElementById('hint');
  var loading = document.getElementById('loading');
  var loadingText = document.getElementById('loading-text');
  var loadingFill = document.getElementById('loading-fill');
  var fullscreenButton = document.getElementById('fullscreen');
  var state = document.body.dataset;
  state.show = 'loading';

  // A download that gets no data for this long has failed.
  var kStallMs = 30000;

  // In make.html's preview the page tells its parent what it shows ('running'
  // or 'message', with the message's text) and for which address, so that the
  // form never takes an earlier page's word for the current link. The address
  // is the one the page started with: a new fragment reloads it. Only a parent
  // of the page's own origin hears it.
  var startFragment = location.hash.replace(/^#/, '');
  function tellParent() {
    if (window.parent === window) return;
    window.parent.postMessage({ quorvanePage: state.show, fragment: startFragment,
      message: state.show === 'message' ? message.lastChild.textContent : '' }, '/');
  }

  function showMessage(title, text) {
    message.textContent = '';
    var heading = document.createElement('h1');
    heading.textContent = title;
    message.appendChild(heading);
    message.appendChild(document.createTextNode(text));
    message.hidden = false;
    // The program may have left the title empty (it sets it from the greeting it plays).
    if (!document.title) document.title = title;
    canvas.hidden = true;
    hint.hidden = true;
    loading.hidden = true;
    fullscreenButton.hidden = true;
    state.show = 'message';
    tellParent();
  }

  function programMissing(name) {
    showMessage('Quorvane', 'The show\'s program (' + name + ') could not be loaded.');
  }

  // --- music: until the browser lets the audio context run, the music waits;
  // the first key, click or tap starts it (pre.js resumes the context).
  var touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  hint.textContent = touch ? 'Tap to turn the music on' : 'Click or press a key to turn the music on';
  function watchAudio(context) {
    function update() { hint.hidden = context.state !== 'suspended' || state.show === 'message'; }
    context.addEventListener('statechange', update);
    update();
  }

  // --- full screen: the button, a double-click or F; Esc (the browser's) or F
  // again leaves it. Not offered where the browser has none (phones that only
  // show videos full screen).
  var root = document.documentElement;
  var requestFullscreen = root.requestFullscreen || root.webkitRequestFullscreen;
  var fullscreenElement = function () { return document.fullscreenElement || document.webkitFullscreenElement || null; };
  var exitFullscreen = document.exitFullscreen || document.webkitExitFullscreen;
  var canFullscreen = !!(requestFullscreen && (document.fullscreenEnabled || document.webkitFullscreenEnabled));
  function toggleFullscreen() {
    if (!canFullscreen || state.show === 'message') return;
    var result = fullscreenElement() ? exitFullscreen.call(document) : requestFullscreen.call(root);
    if (result && result.catch) result.catch(function (error) { console.warn('full screen: ' + error.message); });
  }
  function fullscreenChanged() {
    var on = fullscreenElement() !== null;
    state.fullscreen = on ? 'on' : 'off';
    fullscreenButton.title = on ? 'Leave full screen (F or Esc)' : 'Full screen (F)';
    fullscreenButton.setAttribute('aria-label', on ? 'Leave full screen' : 'Full screen');
  }
  if (canFullscreen) {
    fullscreenButton.hidden = false;
    fullscreenButton.addEventListener('click', function (event) {
      event.stopPropagation();
      toggleFullscreen();
      fullscreenButton.blur();
    });
    canvas.addEventListener('dblclick', toggleFullscreen);
    document.addEventListener('keydown', function (event) {
      if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.metaKey && !event.altKey && !event.repeat) {
        toggleFullscreen();
      }
    });
    document.addEventListener('fullscreenchange', fullscreenChanged);
    document.addEventListener('webkitfullscreenchange', fullscreenChanged);
    fullscreenChanged();
  }

  // --- loading: what is fetched and how far, until the first frame.
  var downloads = [];
  function megabytes(bytes) { return (bytes / 1e6).toFixed(1) + ' MB'; }
  function showProgress() {
    if (loading.hidden) return;
    var loaded = 0, total = 0, known = true, done = true;
    downloads.forEach(function (d) {
      loaded += d.loaded;
      total += d.total || 0;
      if (!d.total) known = false;
      if (!d.done) done = false;
    });
    var text;
    if (done) {
      text = 'Starting the show';
      known = false;
    } else if (known) {
      text = 'Loading the program and the media: ' + megabytes(loaded) + ' of ' + megabytes(total);
      loadingFill.style.width = Math.min(100, (100 * loaded) / total).toFixed(1) + '%';
    } else {
      text = 'Loading the program and the media: ' + megabytes(loaded);
    }
    loadingText.textContent = text;
    loading.classList.toggle('unknown', !known);
    state.loading = done ? 'starting' : 'downloading';
  }

  // A greeting saved as one file (greeting/OneFilePage.hpp) carries the
  // program and its archive as base64 in QuorvaneFiles: they are taken from
  // there, and nothing is downloaded.
  var carried = window.QuorvaneFiles || null;
  function fromBase64(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes.buffer;
  }

  // The bytes of `name` beside the page, or null when they cannot be had: an
  // answer other than 200, a broken connection, or no data for kStallMs.
  function download(name) {
    var entry = { name: name, loaded: 0, total: 0, done: false };
    downloads.push(entry);
    if (carried) {
      return new Promise(function (resolve) {
        // After the loading line is drawn: a phone takes a moment for megabytes of base64.
        setTimeout(function () {
          var bytes = null;
          try {
            if (typeof carried[name] === 'string') bytes = fromBase64(carried[name]);
          } catch (error) {
            console.warn(name + ' in this file is damaged: ' + error.message);
          }
          entry.loaded = bytes === null ? 0 : bytes.byteLength;
          entry.done = true;
          showProgress();
          resolve(bytes);
        }, 0);
      });
    }
    var controller = window.AbortController ? new AbortController() : null;
    var watchdog = 0;
    function watch() {
      clearTimeout(watchdog);
      watchdog = setTimeout(function () {
        console.warn(name + ': no data for ' + kStallMs / 1000 + ' s');
        if (controller) controller.abort();
      }, kStallMs);
    }
    watch();
    return fetch(name, { cache: 'no-cache', signal: controller ? controller.signal : undefined })
      .then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        // A compressed answer's length is not that of the bytes read.
        var encoding = response.headers.get('Content-Encoding');
        var length = Number(response.headers.get('Content-Length'));
        if ((!encoding || encoding === 'identity') && length > 0) entry.total = length;
        showProgress();
        watch();
        if (!response.body || !response.body.getReader) return response.arrayBuffer();
        var reader = response.body.getReader();
        var chunks = [];
        function next() {
          return reader.read().then(function (part) {
            if (part.done) return;
            chunks.push(part.value);
            entry.loaded += part.value.length;
            if (entry.total && entry.loaded > entry.total) entry.total = 0;
            watch();
            showProgress();
            return next();
          });
        }
        return next().then(function () {
          var bytes = new Uint8Array(entry.loaded);
          var at = 0;
          chunks.forEach(function (chunk) { bytes.set(chunk, at); at += chunk.length; });
          return bytes.buffer;
        });
      })
      .then(function (bytes) {
        entry.loaded = bytes.byteLength;
        return bytes;
      }, function (error) {
        console.warn(name + ' could not be loaded: ' + error.message);
        return null;
      })
      .then(function (bytes) {
        clearTimeout(watchdog);
        entry.done = true;
        showProgress();
        return bytes;
      });
  }

  window.Module = {
    canvas: canvas,
    showMessage: showMessage,
    onAudioContext: watchAudio,
    framesDrawn: 0,
    // After each pass of the loop; a pass draws a frame unless the page is hidden.
    postMainLoop: function () {
      if (document.hidden) return;
      Module.framesDrawn += 1;
      if (state.firstFrameMs === undefined) {
        state.firstFrameMs = String(Math.round(performance.now()));
        if (state.show === 'loading') state.show = 'running';
        loading.hidden = true;
        delete state.loading;
        tellParent();
      }
    },
    onFixedClockStopped: function (tick) { state.stoppedTick = String(tick); },
    onAbort: function (what) {
      showMessage('Quorvane', 'The show could not start in this browser (' + what + ').');
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); }
  };

  // Browsers load neither the program nor the archive into a page opened from a
  // file, unless the page carries them.
  if (location.protocol === 'file:' && !carried) {
    showMessage('Quorvane', 'This page needs a web server: browsers do not load its program from a file. ' +
      'Serve the folder (for example with make serve-web) and open its address.');
    return;
  }

  // A script of the page's own, from bytes already downloaded; resolves once it has run.
  function runScript(bytes) {
    return new Promise(function (resolve, reject) {
      var element = document.createElement('script');
      if (carried) {
        // A page from a file has no origin to load even a blob of its own from.
        element.textContent = new TextDecoder().decode(bytes);
        document.body.appendChild(element);
        return resolve();
      }
      element.src = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
      element.onload = resolve;
      element.onerror = reject;
      document.body.appendChild(element);
    });
  }

  // A greeting in the address (#greeting=..., made by make.html): the greeting
  // renderer, a program of its own fetched only then, makes it into the
  // archive (greeting/LinkRenderer.hpp), from the slices of faces it asks for,
  // a round of downloads at a time; the show then plays that archive. What is
  // wrong with the link is the show's message, and the show does not start.
  // A promise of the archive's bytes, or of null when the archive is missing.
  var kMaxSliceRounds = 6;
  function renderGreeting(fragment, archive) {
    var script = download('greeting-render.js');
    var wasm = download('greeting-render.wasm');
    var waitForever = new Promise(function () {});
    return Promise.all([script, wasm, archive]).then(function (parts) {
      if (parts[0] === null) return programMissing('greeting-render.js'), waitForever;
      if (parts[1] === null) return programMissing('greeting-render.wasm'), waitForever;
      if (parts[2] === null) return null;
      return runScript(parts[0]).then(function () {
        return window.QuorvaneGreetingRenderer({
          wasmBinary: parts[1],
          print: function (text) { console.log(text); },
          printErr: function (text) { console.warn(text); }
        });
      }).then(function (renderer) {
        renderer.FS.writeFile('/media.asdb', new Uint8Array(parts[2]));
        renderer.FS.mkdir('/faces');
        function round(count) {
          var answer = renderer.ccall('qv_render_link', 'string', ['string'], [fragment]).split('\n');
          var status = Number(answer[0]);
          if (status === 0) return renderer.FS.readFile('/media.asdb').buffer;
          var wanted = answer.slice(2).filter(function (name) { return name !== ''; });
          if (status !== 3 || count >= kMaxSliceRounds) {
            showMessage('Quorvane', answer[1] || 'The link\'s greeting could not be made.');
            return waitForever;
          }
          state.sliceRounds = String(count + 1);
          // A slice the page does not have is one the face lacks.
          return Promise.all(wanted.map(function (name) {
            return download('faces/' + name).then(function (bytes) {
              renderer.FS.writeFile('/faces/' + name + (bytes === null ? '.absent' : ''),
                bytes === null ? new Uint8Array(0) : new Uint8Array(bytes));
            });
          })).then(function () { return round(count + 1); });
        }
        return round(0);
      }, function (error) {
        showMessage('Quorvane', 'The link\'s greeting could not be made in this browser (' + error + ').');
        return waitForever;
      });
    });
  }

  var fragment = location.hash.replace(/^#/, '');
  var archive = download('media.asdb');
  // A file's own greeting is in its archive; it carries no renderer for another.
  if (/(^|&)greeting=/.test(fragment) && !carried) archive = renderGreeting(fragment, archive);
  // A new greeting in the address is a new show.
  window.addEventListener('hashchange', function () { location.reload(); });

  // The downloads run side by side; the program starts once its two parts are
  // here, and waits for the archive (for a link, the archive with its greeting)
  // itself (pre.js). Without the archive it reports the archive missing, as on
  // the desktop.
  var script = download('quorvane.js');
  var wasm = download('quorvane.wasm');
  Module.mediaArchive = archive;
  showProgress();
  Promise.all([script, wasm]).then(function (parts) {
    if (state.show === 'message') return;
    if (parts[0] === null) return programMissing('quorvane.js');
    if (parts[1] === null) return programMissing('quorvane.wasm');
    Module.wasmBinary = parts[1];
    runScript(parts[0]);
  });
})();
