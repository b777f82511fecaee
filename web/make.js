// make.html: the greeting typed into the form becomes a link to the show beside
// this page, "<this folder>#greeting=1.<data>", in the format of
// greeting/GreetingLink.hpp (the program reads it; this only writes it). The
// preview opens the link once typing pauses, and what the show says of it (a
// name too long for the logo, a character it cannot draw) is shown under the
// preview: the checks are the show's own. The link is shared (or copied) and
// shown as a QR code, and the greeting can be saved as one HTML file. The greeting's limits and defaults come from
// greeting-facts.js, which the build writes from the program's. The browser
// test reads the state this keeps in the body's data attributes.
(function () {
  'use strict';
  var facts = window.QuorvaneGreeting;
  // Some chat apps cut or refuse longer links.
  var kChatLimit = 2000;
  var kPauseMs = 700;
  // The QR code: error correction M (15 % of the code may be lost) while the
  // link fits, L (7 %) for the longest; a quiet zone of four modules, as the
  // standard asks; at most this wide on the page, as large as fits in full screen.
  var kQrLevels = ['M', 'L'];
  var kQuietModules = 4;
  var kQrLargestCss = 480;
  // The longest codes take a moment to make: the code follows once typing
  // pauses this long, dimmed until then.
  var kQrPauseMs = 250;
  // A version 40 code with L holds 2,953 bytes, and a link is ASCII.
  var kQrCapacity = 2953;

  var form = document.getElementById('greeting');
  var nameField = document.getElementById('name');
  var captionField = document.getElementById('caption');
  var topField = document.getElementById('top');
  var bottomField = document.getElementById('bottom');
  var lineList = document.getElementById('line-list');
  var addLine = document.getElementById('add-line');
  var lineTemplate = document.getElementById('line-template');
  var preview = document.getElementById('preview');
  var problem = document.getElementById('problem');
  var linkField = document.getElementById('link');
  var shareButton = document.getElementById('share');
  var saveButton = document.getElementById('save');
  var saveNote = document.getElementById('save-note');
  var lengthLine = document.getElementById('length');
  var qrBox = document.getElementById('qr');
  var qrCanvas = document.getElementById('qr-code');
  var qrNote = document.getElementById('qr-note');
  var qrFullscreen = document.getElementById('qr-fullscreen');
  var state = document.body.dataset;

  // The limits are the show's, in characters (code points); maxlength counts
  // UTF-16 units, which is the same for every character but the few beyond
  // U+FFFF, where the field stops sooner than the show would.
  nameField.maxLength = facts.maxNameCharacters;
  captionField.maxLength = facts.maxCaptionCharacters;
  topField.value = facts.top;
  bottomField.value = facts.bottom;

  // --- the link: as the program's EncodeGreetingLink writes it
  function withoutBlanksAround(text) { return text.replace(/^ +| +$/g, ''); }

  function base64Url(text) {
    var bytes = new TextEncoder().encode(text);
    var binary = '';
    for (var i = 0; i < bytes.length; ++i) binary += String.fromCharCode(bytes[i]);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // What GreetingFor gives a name.
  function defaultCaption(name) { return facts.captionAround.join(name); }
  function defaultLines(name) { return facts.linesAround.map(function (pieces) { return pieces.join(name); }); }

  // "greeting=1.<data>": the colours and the number of lines, the name, the
  // caption and the lines, each ending with a line feed; a caption and lines
  // that are the name's defaults are left out.
  function greetingFragment(greeting) {
    var name = withoutBlanksAround(greeting.name);
    var lines = greeting.lines;
    var defaults = defaultLines(name);
    var linesLeftOut = lines.length === 0 || (lines.length === defaults.length &&
      lines.every(function (line, i) { return line === defaults[i]; }));
    var caption = greeting.caption === defaultCaption(name) ? '' : greeting.caption;
    var colour = function (value) { return value.replace(/^#/, '').toUpperCase(); };
    var text = colour(greeting.top) + colour(greeting.bottom) + (linesLeftOut ? 0 : lines.length) + '\n' +
      name + '\n' + caption + '\n' + (linesLeftOut ? '' : lines.join('\n') + '\n');
    return facts.linkPrefix + base64Url(text);
  }

  // The greeting in the form; lines left empty are no lines.
  function typedGreeting() {
    var lines = [];
    lineList.querySelectorAll('input.line').forEach(function (field) {
      if (field.value !== '') lines.push(field.value);
    });
    return { name: nameField.value, caption: captionField.value, lines: lines, top: topField.value,
      bottom: bottomField.value };
  }

  // The show's folder: this page's address without its file, query and fragment.
  function showAddress() {
    return new URL('.', location.href).href;
  }

  // --- the lines: at least one field, at most facts.maxLines
  function updateLineButtons() {
    var items = lineList.children;
    addLine.disabled = items.length >= facts.maxLines;
    for (var i = 0; i < items.length; ++i) {
      items[i].querySelector('.remove').disabled = items.length === 1;
      items[i].querySelector('input').setAttribute('aria-label', 'Line ' + (i + 1));
    }
  }

  function addLineField(text) {
    var item = lineTemplate.content.firstElementChild.cloneNode(true);
    var field = item.querySelector('input');
    field.maxLength = facts.maxLineCharacters;
    field.value = text || '';
    item.querySelector('.remove').addEventListener('click', function () {
      item.remove();
      updateLineButtons();
      changed();
    });
    lineList.appendChild(item);
    updateLineButtons();
    return field;
  }

  // The defaults shown where nothing is typed.
  function updatePlaceholders() {
    var name = withoutBlanksAround(nameField.value) || 'NAME';
    captionField.placeholder = defaultCaption(name);
    var defaults = typedGreeting().lines.length > 0 ? [] : defaultLines(name);
    lineList.querySelectorAll('input.line').forEach(function (field, i) {
      field.placeholder = defaults[i] || '';
    });
  }

  // --- the preview: the link opened in the frame, once typing pauses. The
  // page in the frame tells what it shows, and for which address: until the
  // page of the current link says so, the frame may still hold an earlier one.
  var pause = 0;
  var shownFragment = null;

  window.addEventListener('message', function (event) {
    var said = event.data;
    if (event.source !== preview.contentWindow || event.origin !== location.origin || !said ||
        typeof said.quorvanePage !== 'string' || said.fragment !== shownFragment) {
      return;
    }
    if (said.quorvanePage === 'running') {
      problem.hidden = true;
    } else if (said.quorvanePage === 'message') {
      problem.textContent = said.message;
      problem.hidden = false;
    } else {
      return;
    }
    state.preview = said.quorvanePage;
    updateSave();
  });

  function showPreview() {
    var fragment = state.fragment || '';
    if (fragment === shownFragment) return;
    shownFragment = fragment;
    state.preview = 'loading';
    updateSave();
    problem.hidden = true;
    // Where only the fragment changes, the page in the frame reloads on it.
    preview.src = 'index.html' + (fragment ? '#' + fragment : '');
  }

  // --- the QR code: the link's modules at a whole number of device pixels
  // each, black on white with its quiet zone.
  var qr = null;
  var qrDrawn = '';
  var fullscreenElement = function () { return document.fullscreenElement || document.webkitFullscreenElement || null; };

  function qrFor(link) {
    for (var i = 0; i < kQrLevels.length; ++i) {
      try {
        var code = qrcode(0, kQrLevels[i]);
        code.addData(link, 'Byte');
        code.make();
        return { code: code, level: kQrLevels[i] };
      } catch (error) {
        // Too long at this level: the next one holds more.
      }
    }
    return null;
  }

  function drawQr() {
    if (!qr) return;
    var ratio = window.devicePixelRatio || 1;
    var full = fullscreenElement() === qrBox;
    var css = full ? Math.min(window.innerWidth, window.innerHeight) * 0.94
      : Math.min(kQrLargestCss, qrBox.parentElement.clientWidth);
    var count = qr.code.getModuleCount();
    var side = count + 2 * kQuietModules;
    var module = Math.max(1, Math.floor((css * ratio) / side));
    var size = module * side;
    var key = [qrDrawn, size, ratio].join(' ');
    if (qrCanvas.dataset.drawn === key) return;
    qrCanvas.width = size;
    qrCanvas.height = size;
    qrCanvas.style.width = qrCanvas.style.height = size / ratio + 'px';
    var context = qrCanvas.getContext('2d');
    context.fillStyle = '#fff';
    context.fillRect(0, 0, size, size);
    context.fillStyle = '#000';
    for (var row = 0; row < count; ++row) {
      for (var column = 0; column < count; ++column) {
        if (qr.code.isDark(row, column)) {
          context.fillRect((column + kQuietModules) * module, (row + kQuietModules) * module, module, module);
        }
      }
    }
    qrCanvas.dataset.drawn = key;
    state.qrModules = String(count);
    state.qrModulePixels = String(module);
    state.qrLevel = qr.level;
  }

  function updateQr(link) {
    qrCanvas.classList.remove('stale');
    if (link !== qrDrawn) {
      qrDrawn = link;
      qr = link ? qrFor(link) : null;
      qrCanvas.dataset.drawn = '';
      delete state.qrModules;
      delete state.qrModulePixels;
      delete state.qrLevel;
      if (link && !qr) {
        qrNote.textContent = 'Too long for a QR code: ' + link.length.toLocaleString('en') + ' characters, where a ' +
          'QR code holds ' + kQrCapacity.toLocaleString('en') + '. Shorten the lines, or send fewer.';
      } else {
        qrNote.textContent = 'Guests scan it with a phone\'s camera to open the greeting.';
      }
      qrNote.classList.toggle('warning', !!link && !qr);
    }
    qrBox.hidden = !link;
    qrCanvas.hidden = !qr;
    qrFullscreen.hidden = !qr || !(qrBox.requestFullscreen || qrBox.webkitRequestFullscreen);
    state.qr = !link ? 'none' : qr ? 'shown' : 'too long';
    drawQr();
  }

  var qrPause = 0;
  function followLink(link) {
    clearTimeout(qrPause);
    if (!link || link === qrDrawn) return updateQr(link);
    state.qr = 'pending';
    qrCanvas.classList.add('stale');
    qrPause = setTimeout(function () { updateQr(link); }, kQrPauseMs);
  }

  // Full screen: for a screen at a party, the code as large as the screen.
  qrFullscreen.addEventListener('click', function () {
    if (fullscreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else {
      var result = (qrBox.requestFullscreen || qrBox.webkitRequestFullscreen).call(qrBox);
      if (result && result.catch) result.catch(function (error) { console.warn('full screen: ' + error.message); });
    }
  });
  function fullscreenChanged() {
    var on = fullscreenElement() === qrBox;
    qrFullscreen.textContent = on ? 'Leave full screen' : 'Full screen';
    state.qrFullscreen = on ? 'on' : 'off';
    drawQr();
  }
  // In full screen the code is all there is: a click or tap on it (or Esc) leaves.
  qrCanvas.addEventListener('click', function () {
    if (fullscreenElement() === qrBox) qrFullscreen.click();
  });
  document.addEventListener('fullscreenchange', fullscreenChanged);
  document.addEventListener('webkitfullscreenchange', fullscreenChanged);
  window.addEventListener('resize', drawQr);

  // --- every change: the link and its code at once, the preview after a pause
  function changed() {
    updatePlaceholders();
    var greeting = typedGreeting();
    var named = withoutBlanksAround(greeting.name) !== '';
    var fragment = named ? greetingFragment(greeting) : '';
    var link = named ? showAddress() + '#' + fragment : '';
    state.fragment = fragment;
    linkField.value = link;
    shareButton.disabled = !named;
    updateSave();
    shareButton.textContent = canShare ? 'Share' : 'Copy';
    delete state.sent;
    if (!named) {
      lengthLine.textContent = '';
    } else if (link.length > kChatLimit) {
      lengthLine.textContent = link.length.toLocaleString('en') + ' characters: longer than some chat apps take (' +
        kChatLimit.toLocaleString('en') + '). Shorten the lines, or send fewer.';
    } else {
      lengthLine.textContent = link.length.toLocaleString('en') + ' characters.';
    }
    lengthLine.classList.toggle('warning', link.length > kChatLimit);
    followLink(link);
    clearTimeout(pause);
    pause = setTimeout(showPreview, kPauseMs);
  }

  // --- sending the link: the system's share sheet where the browser has one
  // (phones), the clipboard elsewhere
  var canShare = typeof navigator.share === 'function' &&
    (typeof navigator.canShare !== 'function' || navigator.canShare({ url: showAddress() }));

  function sent(how) {
    shareButton.textContent = how === 'share' ? 'Shared' : 'Copied';
    state.sent = how;
  }

  function copy(link) {
    linkField.select();
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(function () { sent('clipboard'); }, function () {
        if (document.execCommand('copy')) sent('selection');
      });
    } else if (document.execCommand('copy')) {
      sent('selection');
    }
  }

  shareButton.addEventListener('click', function () {
    var link = linkField.value;
    if (!link) return;
    if (!canShare) return copy(link);
    var greeting = typedGreeting();
    var title = greeting.caption || defaultCaption(withoutBlanksAround(greeting.name));
    navigator.share({ title: title, url: link }).then(function () { sent('share'); }, function (error) {
      // Closing the share sheet is no failure; anything else falls back to copying.
      if (error && error.name !== 'AbortError') copy(link);
    });
  });
  linkField.addEventListener('focus', function () { linkField.select(); });

  // --- saving as one file: the template beside this page (greeting/OneFilePage.hpp)
  // filled with the archive the preview plays, which the page in the frame
  // made from the link. So it is offered once the preview of the current link
  // runs, and what is saved is what the preview shows.
  var saveText = saveNote.textContent;
  function updateSave() {
    saveButton.disabled = state.preview !== 'running' || !state.fragment || state.fragment !== shownFragment;
  }

  function base64(bytes) {
    var binary = '';
    var kChunk = 0x8000;
    for (var at = 0; at < bytes.length; at += kChunk) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + kChunk));
    }
    return btoa(binary);
  }

  function saveFailed(text) {
    saveNote.textContent = text;
    saveNote.classList.add('warning');
    state.saved = 'failed';
  }

  saveButton.addEventListener('click', function () {
    var show = preview.contentWindow && preview.contentWindow.Module;
    var archive = show && show.readFile ? show.readFile('/media.asdb') : null;
    if (!archive) return saveFailed('The preview has no greeting to save yet.');
    var name = withoutBlanksAround(nameField.value);
    state.saved = 'saving';
    fetch(facts.oneFileTemplate, { cache: 'no-cache' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.text();
    }).then(function (template) {
      var parts = template.split(facts.oneFileArchive);
      if (parts.length !== 2) throw new Error('it holds no single place for the greeting');
      var page = new Blob([parts[0], base64(archive), parts[1]], { type: 'text/html' });
      var anchor = document.createElement('a');
      anchor.href = URL.createObjectURL(page);
      // Characters no file system takes in a name become "_".
      anchor.download = (name.replace(/[\\/:*?"<>|\u0000-\u001f]/g, '_') || 'greeting') + '.html';
      document.body.appendChild(anchor);
      anchor.click();
      anchor.remove();
      setTimeout(function () { URL.revokeObjectURL(anchor.href); }, 60000);
      saveNote.textContent = saveText;
      saveNote.classList.remove('warning');
      state.saved = String(page.size);
    }).catch(function (error) {
      saveFailed('The page to save could not be made (' + facts.oneFileTemplate + ': ' + error.message + ').');
    });
  });

  addLine.addEventListener('click', function () {
    addLineField('').focus();
    changed();
  });
  form.addEventListener('input', changed);
  form.addEventListener('submit', function (event) { event.preventDefault(); });

  qrcode.stringToBytes = qrcode.stringToBytesFuncs['UTF-8'];
  // As many fields as the default lines, which they show until something is typed.
  facts.linesAround.forEach(function () { addLineField(''); });
  if (lineList.children.length === 0) addLineField('');
  changed();
  // The first preview at once: the form may hold what the browser kept of an earlier visit.
  clearTimeout(pause);
  showPreview();
  state.ready = 'yes';
})();
