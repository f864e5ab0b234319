// The phone's page: picks photos, uploads them one after another with a progress bar each and
// one for all, then sends them to the kiosk. Every answer of the service has a code; the page
// shows the text of that code.
'use strict';
(function () {
  var texts = JSON.parse(document.getElementById('texts').textContent);
  var base = location.pathname.replace(/\/+$/, '');
  var maxBytes = 50 * 1024 * 1024;
  var queue = [];      // photos waiting to upload
  var items = [];      // every photo picked, with its list entry
  var busy = false;    // an upload is running
  var sent = false;
  var $ = function (id) { return document.getElementById(id); };

  function text(code) { return texts[code] || texts.failed; }

  function say(message, kind) {
    var box = $('message');
    box.textContent = message;
    box.className = kind || '';
    box.hidden = !message;
  }

  function closed(message, kind) {
    say(message, kind);
    $('picker').className = 'off';
    $('pick').disabled = true;
    $('send').hidden = true;
  }

  function entry(file) {
    var li = document.createElement('li');
    var name = document.createElement('span');
    name.className = 'name';
    name.textContent = file.name;
    var bar = document.createElement('progress');
    bar.max = file.size || 1;
    bar.value = 0;
    var state = document.createElement('span');
    state.className = 'state';
    state.textContent = texts.Waiting;
    li.appendChild(name);
    li.appendChild(bar);
    li.appendChild(state);
    $('list').appendChild(li);
    return { file: file, li: li, bar: bar, state: state, loaded: 0, done: false, refused: false };
  }

  function refresh() {
    var size = 0, loaded = 0, done = 0;
    items.forEach(function (it) {
      if (it.refused) return;
      size += it.file.size;
      loaded += it.loaded;
      if (it.done) done++;
    });
    $('all').hidden = items.length === 0;
    $('all-label').textContent = texts.Total + ': ' + done + ' / ' + items.filter(function (it) { return !it.refused; }).length;
    $('total').value = size ? Math.round(100 * loaded / size) : 0;
    $('send').disabled = sent || busy || queue.length > 0 || done === 0;
  }

  function finish(it, code) {
    it.done = code === 'ok';
    it.refused = !it.done;
    if (it.done) it.loaded = it.file.size;
    it.bar.value = it.done ? it.bar.max : 0;
    it.li.className = it.done ? 'done' : 'refused';
    it.state.textContent = it.done ? texts.Done : text(code);
    if (code === 'busy' || code === 'old') closed(text(code), 'bad');
  }

  function answer(xhr) {
    try { return JSON.parse(xhr.responseText).result || 'failed'; } catch (e) { return 'failed'; }
  }

  function next() {
    if (busy || queue.length === 0) { refresh(); return; }
    var it = queue.shift();
    if (it.file.size > maxBytes) { finish(it, 'size'); next(); return; }
    busy = true;
    var xhr = new XMLHttpRequest();
    xhr.open('POST', base + '/photo?name=' + encodeURIComponent(it.file.name));
    xhr.setRequestHeader('Content-Type', 'application/octet-stream');
    xhr.upload.onprogress = function (e) {
      it.loaded = e.loaded;
      it.bar.value = Math.min(e.loaded, it.bar.max);
      refresh();
    };
    xhr.onload = function () { busy = false; finish(it, answer(xhr)); next(); };
    xhr.onerror = xhr.ontimeout = function () { busy = false; finish(it, 'network'); next(); };
    xhr.send(it.file);
    refresh();
  }

  function picked() {
    say('');
    Array.prototype.forEach.call($('pick').files, function (file) {
      var it = entry(file);
      items.push(it);
      queue.push(it);
    });
    $('pick').value = '';
    next();
  }

  function post(what, done) {
    var xhr = new XMLHttpRequest();
    xhr.open('POST', base + '/' + what);
    xhr.onload = function () { done(answer(xhr)); };
    xhr.onerror = function () { done('network'); };
    xhr.send();
  }

  function showSent() {
    sent = true;
    closed(texts.Sent, 'good');
    $('withdraw').hidden = false;
    watch();
  }

  // After sending, the visit goes on at the kiosk; when it ends the token is no longer current.
  function watch() {
    setTimeout(function () {
      status(function (state) {
        if (state === 'old') { closed(texts.Over, 'good'); $('withdraw').hidden = true; }
        else watch();
      });
    }, 3000);
  }

  function status(done) {
    var xhr = new XMLHttpRequest();
    xhr.open('GET', base + '/status');
    xhr.onload = function () {
      try { done(JSON.parse(xhr.responseText).state); } catch (e) { done('failed'); }
    };
    xhr.onerror = function () { done('network'); };
    xhr.send();
  }

  function send() {
    $('send').disabled = true;
    post('send', function (code) {
      if (code === 'ok') showSent();
      else { say(text(code), 'bad'); if (code === 'busy' || code === 'old') closed(text(code), 'bad'); refresh(); }
    });
  }

  function withdraw() {
    post('withdraw', function (code) {
      if (code === 'ok') { closed(texts.Withdrawn, 'good'); $('withdraw').hidden = true; }
      else say(text(code), 'bad');
    });
  }

  function start() {
    document.title = texts.Title;
    $('title').textContent = texts.Title;
    $('intro').textContent = texts.Intro;
    $('pick-label').textContent = texts.Pick;
    $('send').textContent = texts.Send;
    $('withdraw').textContent = texts.Withdraw;
    $('pick').addEventListener('change', picked);
    $('send').addEventListener('click', send);
    $('withdraw').addEventListener('click', withdraw);
    status(function (state) {
      if (state === 'sent') showSent();
      else if (state === 'old' || state === 'busy') closed(text(state), 'bad');
      else if (state !== 'open') say(text(state), 'bad');
    });
    refresh();
  }

  start();
})();
