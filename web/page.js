// The page around the show: where it draws, where its messages go, the hint
// that a click turns the music on, and what the browser test reads.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var message = document.getElementById('message');
  var hint = document.getElementById('hint');
  var state = document.body.dataset;
  state.show = 'loading';

  function showMessage(title, text) {
    message.textContent = '';
    var heading = document.createElement('h1');
    heading.textContent = title;
    message.appendChild(heading);
    message.appendChild(document.createTextNode(text));
    message.hidden = false;
    canvas.hidden = true;
    hint.hidden = true;
    state.show = 'message';
  }

  // Until the browser lets the audio context run, the music waits; the first
  // key, click or touch starts it (pre.js resumes the context).
  function watchAudio(context) {
    function update() { hint.hidden = context.state !== 'suspended' || state.show === 'message'; }
    context.addEventListener('statechange', update);
    update();
  }

  window.Module = {
    canvas: canvas,
    showMessage: showMessage,
    onAudioContext: watchAudio,
    framesDrawn: 0,
    // The first pass of the loop marks the first frame drawn.
    postMainLoop: function () {
      Module.framesDrawn += 1;
      if (state.firstFrameMs === undefined) {
        state.firstFrameMs = String(Math.round(performance.now()));
        if (state.show === 'loading') state.show = 'running';
      }
    },
    onFixedClockStopped: function (tick) { state.stoppedTick = String(tick); },
    onAbort: function (what) {
      showMessage('Quorvane', 'The show could not start in this browser (' + what + ').');
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); }
  };

  // Browsers load neither the program nor the archive into a page opened from a file.
  if (location.protocol === 'file:') {
    showMessage('Quorvane', 'This page needs a web server: browsers do not load its program from a file. ' +
      'Serve the folder (for example with make serve-web) and open its address.');
  }
  window.addEventListener('error', function (event) {
    if (event.target instanceof HTMLScriptElement && state.show === 'loading') {
      showMessage('Quorvane', 'The show\'s program (' + event.target.getAttribute('src') + ') could not be loaded.');
    }
  }, true);
})();
