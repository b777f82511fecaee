// make.html: the greeting typed into the form becomes a link to the show beside
// this page, "<this folder>#greeting=1.<data>", in the format of
// greeting/GreetingLink.hpp (the program reads it; this only writes it). The
// preview opens the link once typing pauses, and what the show says of it (a
// name too long for the logo, a character it cannot draw) is shown under the
// preview: the checks are the show's own. The browser test reads the state it
// keeps in the body's data attributes.
(function () {
  'use strict';
  var kMaxLines = 8;
  // Some chat apps cut or refuse longer links.
  var kChatLimit = 2000;
  var kPauseMs = 700;
  var kWish = 'Wishing you a wonderful year ahead';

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
  var copyButton = document.getElementById('copy');
  var lengthLine = document.getElementById('length');
  var state = document.body.dataset;

  // --- the link: as the program's EncodeGreetingLink writes it
  function withoutBlanksAround(text) { return text.replace(/^ +| +$/g, ''); }

  function base64Url(text) {
    var bytes = new TextEncoder().encode(text);
    var binary = '';
    for (var i = 0; i < bytes.length; ++i) binary += String.fromCharCode(bytes[i]);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // "greeting=1.<data>": the colours and the number of lines, the name, the
  // caption and the lines, each ending with a line feed; a caption and lines
  // that are the name's defaults are left out.
  function greetingFragment(greeting) {
    var name = withoutBlanksAround(greeting.name);
    var lines = greeting.lines;
    var defaultLines = lines.length === 0 ||
      (lines.length === 2 && lines[0] === 'Happy Birthday ' + name && lines[1] === kWish);
    var caption = greeting.caption === 'Happy Birthday ' + name + '!' ? '' : greeting.caption;
    var colour = function (value) { return value.replace(/^#/, '').toUpperCase(); };
    var text = colour(greeting.top) + colour(greeting.bottom) + (defaultLines ? 0 : lines.length) + '\n' +
      name + '\n' + caption + '\n' + (defaultLines ? '' : lines.join('\n') + '\n');
    return 'greeting=1.' + base64Url(text);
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

  // --- the lines: at least one field, at most kMaxLines
  function updateLineButtons() {
    var items = lineList.children;
    addLine.disabled = items.length >= kMaxLines;
    for (var i = 0; i < items.length; ++i) {
      items[i].querySelector('.remove').disabled = items.length === 1;
      items[i].querySelector('input').setAttribute('aria-label', 'Line ' + (i + 1));
    }
  }

  function addLineField(text) {
    var item = lineTemplate.content.firstElementChild.cloneNode(true);
    var field = item.querySelector('input');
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
    captionField.placeholder = 'Happy Birthday ' + name + '!';
    var fields = lineList.querySelectorAll('input.line');
    var typed = typedGreeting().lines.length > 0;
    fields.forEach(function (field, i) {
      field.placeholder = typed ? '' : i === 0 ? 'Happy Birthday ' + name : i === 1 ? kWish : '';
    });
  }

  // --- the preview: the link opened in the frame, once typing pauses
  var pause = 0;
  var watch = 0;
  var shownFragment = null;

  function previewDocument() {
    try {
      return preview.contentDocument;
    } catch (error) {
      return null;
    }
  }

  // What the show in the frame says: nothing while it plays, its message where it cannot.
  function watchPreview() {
    clearInterval(watch);
    state.preview = 'loading';
    watch = setInterval(function () {
      var page = previewDocument();
      if (!page || !page.body || page.readyState !== 'complete') return;
      var shown = page.body.dataset.show;
      if (shown === 'running') {
        problem.hidden = true;
      } else if (shown === 'message') {
        var message = page.getElementById('message');
        problem.textContent = message && message.lastChild ? message.lastChild.textContent : '';
        problem.hidden = false;
      } else {
        return;
      }
      state.preview = shown;
      clearInterval(watch);
    }, 250);
  }

  function showPreview() {
    var fragment = state.fragment || '';
    if (fragment === shownFragment) return;
    shownFragment = fragment;
    // Only the fragment changes: the page in the frame reloads on it.
    preview.src = 'index.html' + (fragment ? '#' + fragment : '');
    watchPreview();
  }

  // --- every change: the link at once, the preview after a pause
  function changed() {
    updatePlaceholders();
    var greeting = typedGreeting();
    var named = withoutBlanksAround(greeting.name) !== '';
    var fragment = named ? greetingFragment(greeting) : '';
    var link = named ? showAddress() + '#' + fragment : '';
    state.fragment = fragment;
    linkField.value = link;
    copyButton.disabled = !named;
    copyButton.textContent = 'Copy';
    delete state.copied;
    if (!named) {
      lengthLine.textContent = '';
    } else if (link.length > kChatLimit) {
      lengthLine.textContent = link.length.toLocaleString('en') + ' characters: longer than some chat apps take (' +
        kChatLimit.toLocaleString('en') + '). Shorten the lines, or send fewer.';
    } else {
      lengthLine.textContent = link.length.toLocaleString('en') + ' characters.';
    }
    lengthLine.classList.toggle('warning', link.length > kChatLimit);
    clearTimeout(pause);
    pause = setTimeout(showPreview, kPauseMs);
  }

  // --- copying the link
  function copied(how) {
    copyButton.textContent = 'Copied';
    state.copied = how;
  }

  copyButton.addEventListener('click', function () {
    var link = linkField.value;
    if (!link) return;
    linkField.select();
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(function () { copied('clipboard'); }, function () {
        if (document.execCommand('copy')) copied('selection');
      });
    } else if (document.execCommand('copy')) {
      copied('selection');
    }
  });
  linkField.addEventListener('focus', function () { linkField.select(); });

  addLine.addEventListener('click', function () {
    addLineField('').focus();
    changed();
  });
  form.addEventListener('input', changed);
  form.addEventListener('submit', function (event) { event.preventDefault(); });

  addLineField('');
  changed();
  state.ready = 'yes';
})();
