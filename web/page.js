// The page's side of the browser hosts, run on the page's main thread before the
// program: what the run is (the address sets only how it looks and which input devices
// it has), drive C: put together from the demo content or the visitor's own and what
// this browser kept (IndexedDB), the canvas and its fit, the keys, the pointer, the
// pads and the on-screen keys passed to the machine, the frames it hands over drawn,
// its sound played by an AudioWorklet straight from the machine's ring, a hidden
// page's pause, and what the tests read (window.korvanda). The machine itself runs in
// a Worker (this script is loaded there too, and does nothing there); the two share
// the words of platform/host/web/page_link.h.
var korvandaPage = typeof window === 'undefined' ? {} : (function () {
  'use strict';
  var kDrive = '/c';
  var kSaved = '/save';
  // What is kept and what the zip holds: plain names of drive C:, never a folder.
  var kKept = /^(korvanda\.cfg|ss[0-9]{5,}\.bmp)$/i;
  // The address may set these and nothing else.
  var kAddressVariables = ['PC_DISPLAY', 'PC_ASPECT', 'PC_TEXT', 'PC_AUDIO', 'PC_JOYSTICK', 'PC_MOUSE'];
  var kScriptLimitSeconds = 600;   // a scripted run is stopped after this long
  var kContentName = /^[A-Za-z0-9][A-Za-z0-9._-]*\.zip$/;  // a zip beside the page
  var kMaxUnpacked = 256 * 1024 * 1024;
  var kMaxEntries = 10000;
  var kTapMs = 500, kTapSlack = 12;  // a touch shorter and stiller than this is a tap

  var params = new URLSearchParams(location.search);
  var status = function (text) {
    var el = document.getElementById('status');
    if (el) el.textContent = text;
  };
  var outputLine = function (text) {
    state.output.push(text);
    var el = document.getElementById('output');
    if (el) {
      el.textContent += text + '\n';
      el.scrollTop = el.scrollHeight;
    }
  };

  // The page's own loader may run this script after the document is parsed.
  function whenReady(action) {
    if (document.readyState === 'loading') window.addEventListener('DOMContentLoaded', action);
    else action();
  }

  // What the tests and the buttons read.
  var state = {
    ready: false,
    exitCode: null,
    output: [],
    audioFrames: 0,
    audioBlocks: 0,
    audioPeak: 0,
    audioUnderruns: 0,
    audioQueued: 0,
    audioNapping: false,
    framesDrawn: 0,
    hiddenMs: 0,
    content: 'demo',
    keeping: false,
    lastFrameAt: 0,
    firstFrameAt: 0,  // since the page's navigation began
  };

  // The words shared with the machine's thread: where they are, by name.
  var link = null;
  function wordAt(name) { return link.base + link.index[name]; }
  function load(name) { return link ? Atomics.load(HEAP32, wordAt(name)) >>> 0 : 0; }
  function store(name, value) { if (link) Atomics.store(HEAP32, wordAt(name), value); }
  // The machine looks at what the page changed: its wait ends.
  function wake() {
    if (!link) return;
    Atomics.add(HEAP32, wordAt('wake'), 1);
    Atomics.notify(HEAP32, wordAt('wake'));
  }
  function linked(words, names, events) {
    var index = {};
    names.trim().split(' ').forEach(function (name, i) { index[name] = i; });
    link = {base: words >> 2, index: index, events: load0(words, index.inputEvents), count: events};
    store('hidden', document.hidden ? 1 : 0);
    store('padsSeen', padSeen ? 1 : 0);
    padLast = '';
    samplePads();
    if (audio && audio.node) store('audioRate', audio.context.sampleRate);
    if (stopRequested) store('stop', 1);
    wake();
  }
  function load0(words, i) { return Atomics.load(HEAP32, (words >> 2) + i) >>> 0; }
  // What the sound's side counts, read from the shared words.
  var kCounted = {audioFrames: 'audioFrames', audioBlocks: 'audioBlocks', audioUnderruns: 'ringUnderruns',
                  audioGaps: 'ringGaps'};
  Object.keys(kCounted).forEach(function (name) {
    Object.defineProperty(state, name, {enumerable: true, get: function () { return load(kCounted[name]); }});
  });
  Object.defineProperty(state, 'audioPeak', {enumerable: true, get: function () { return load('audioPeak') / 32768; }});
  Object.defineProperty(state, 'audioNapping', {enumerable: true, get: function () { return load('audioNapping') === 1; }});
  Object.defineProperty(state, 'audioQueued', {enumerable: true, get: function () {
    return audio && audio.node ? load('ringQueued') / audio.context.sampleRate : 0;
  }});

  // An event for the machine, into the shared queue (dropped when the queue is full).
  var kEventSize = 80, kKeyDown = 1, kKeyUp = 2, kPointer = 3, kBlur = 4;
  var encoder = new TextEncoder();
  function putText(text, at, room) {
    var bytes = encoder.encode(text || '');
    var n = Math.min(bytes.length, room - 1);
    HEAPU8.set(bytes.subarray(0, n), at);
    HEAPU8.fill(0, at + n, at + room);
  }
  function sendEvent(kind, x, y, buttons, key, code) {
    if (!link) return false;
    var write = load('inputWrite');
    if (((write - load('inputRead')) >>> 0) >= link.count) return false;
    var at = link.events + (write & (link.count - 1)) * kEventSize;
    HEAP32[at >> 2] = kind;
    HEAP32[(at >> 2) + 1] = buttons || 0;
    HEAPF32[(at >> 2) + 2] = x || 0;
    HEAPF32[(at >> 2) + 3] = y || 0;
    putText(key, at + 16, 32);
    putText(code, at + 48, 32);
    store('inputWrite', (write + 1) >>> 0);
    wake();
    return true;
  }

  // The run: the page's defaults, the address's few variables, and what only the page's
  // test (window.korvandaRun, set before the page loads) or the visitor's own choice of
  // a script file on this page gives: other variables and an input script.
  var variables = {PC_DISPLAY: 'window', PC_TEXT: 'window', PC_DRIVE_C: kDrive};
  var refused = [];
  params.forEach(function (value, name) {
    if (kAddressVariables.indexOf(name) >= 0) variables[name] = value;
    else if (/^PC_/.test(name) || name === 'script') refused.push(name);
  });
  var trusted = window.korvandaRun || {};
  Object.keys(trusted.variables || {}).forEach(function (name) { variables[name] = trusted.variables[name]; });
  var scriptText = typeof trusted.script === 'string' ? trusted.script : null;
  if (scriptText === null) {
    scriptText = sessionStorage.getItem('korvanda-script');
    sessionStorage.removeItem('korvanda-script');
  }
  var scripted = scriptText !== null || 'PC_INPUT' in variables;
  var limitSeconds = trusted.limitSeconds || kScriptLimitSeconds;

  // Drive C: the demo, what the visitor dropped on this page (kept for this tab), or a
  // zip beside the page named by the address.
  var contentName = params.get('content');
  var dropped = sessionStorage.getItem('korvanda-content') === 'dropped';
  var content = null;  // [{name, data}] when not the demo
  if (contentName !== null && !kContentName.test(contentName)) {
    refused.push('content=' + contentName);
    contentName = null;
  }
  state.content = contentName ? contentName : dropped ? 'dropped' : 'demo';
  // Only the visitor's own play on the demo is kept.
  state.keeping = !scripted && state.content === 'demo';

  Module.arguments = params.has('setup') ? ['/s'] : [];
  Module.print = outputLine;
  Module.printErr = outputLine;
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    Object.keys(variables).forEach(function (name) { ENV[name] = variables[name]; });
    if (scriptText !== null) {
      FS.mkdirTree('/scripts');
      FS.writeFile('/scripts/page.pcinput', scriptText);
      ENV.PC_INPUT = '/scripts/page.pcinput';
    }
    FS.mkdir(kSaved);
    FS.mount(IDBFS, {}, kSaved);
    addRunDependency('korvanda-saved');
    FS.syncfs(true, function (err) {
      if (err) outputLine('page: the kept files cannot be read (' + err + ')');
      removeRunDependency('korvanda-saved');
    });
    if (state.content !== 'demo') {
      addRunDependency('korvanda-content');
      loadContent().then(function (files) {
        content = files;
      }, function (err) {
        outputLine('page: ' + err.message + '; the demo is played instead');
        state.content = 'demo';
      }).then(function () { removeRunDependency('korvanda-content'); });
    }
  });
  Module.onRuntimeInitialized = function () {
    if (content) writeContent(content, kDrive);
    else copyTree('/demo', kDrive);
    if (state.keeping) {
      FS.readdir(kSaved).forEach(function (name) {
        if (kKept.test(name)) FS.writeFile(kDrive + '/' + name, FS.readFile(kSaved + '/' + name));
      });
    }
    FS.chdir(kDrive);
    rememberKept();
    state.ready = true;
    status(state.content === 'demo' ? 'Running' : 'Running on ' + (contentName || 'the dropped content'));
    if (refused.length)
      outputLine('page: the address sets only ' + kAddressVariables.join(', ') + ', setup and content; not taken: ' +
                 refused.join(', '));
    if (scripted) setTimeout(function () {
      if (state.exitCode !== null) return;
      outputLine('page: the script ran for ' + limitSeconds + ' s; stopped');
      stop();
    }, limitSeconds * 1000);
    if (state.keeping && navigator.storage && navigator.storage.persist)
      navigator.storage.persist().catch(function () {});
  };

  function copyTree(from, to) {
    FS.mkdirTree(to);
    FS.readdir(from).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var source = from + '/' + name, target = to + '/' + name;
      if (FS.isDir(FS.stat(source).mode)) copyTree(source, target);
      else FS.writeFile(target, FS.readFile(source));
    });
  }

  // The folders of a content file's name, or null when it is not a plain relative name.
  function pathParts(name) {
    if (!name || /[\\:\0]/.test(name) || name[0] === '/') return null;
    var parts = name.split('/');
    if (parts[parts.length - 1] === '') parts.pop();  // a folder's own entry
    for (var i = 0; i < parts.length; ++i)
      if (parts[i] === '' || parts[i] === '.' || parts[i] === '..') return null;
    return parts.length ? parts : null;
  }

  // A content set's files (names relative, '/' between folders) into `to`; one folder
  // that holds everything is its top.
  function writeContent(files, to) {
    var lists = files.map(function (f) { return pathParts(f.name); });
    var top = lists.length && lists[0].length > 1 ? lists[0][0] : null;
    if (top && lists.every(function (p) { return p.length > 1 && p[0] === top; }))
      lists = lists.map(function (p) { return p.slice(1); });
    FS.mkdirTree(to);
    files.forEach(function (f, i) {
      var parts = lists[i];
      if (parts.length > 1) FS.mkdirTree(to + '/' + parts.slice(0, -1).join('/'));
      FS.writeFile(to + '/' + parts.join('/'), f.data);
    });
  }

  function checkedContent(files) {
    var bad = files.filter(function (f) { return !pathParts(f.name); }).map(function (f) { return f.name; });
    if (bad.length) throw new Error('names that leave the drive or are not plain: ' + bad.slice(0, 5).join(', '));
    if (!files.length) throw new Error('the content holds no files');
    return files;
  }

  function loadContent() {
    if (contentName) {
      return fetch(contentName, {mode: 'same-origin', credentials: 'same-origin'}).then(function (response) {
        if (!response.ok) throw new Error(contentName + ' cannot be fetched (' + response.status + ')');
        return response.arrayBuffer();
      }).then(unzip).then(checkedContent);
    }
    return droppedStore('readonly', function (store) { return store.get('files'); }).then(function (files) {
      if (!files) throw new Error('the dropped content is gone');
      return checkedContent(files);
    });
  }

  // The dropped content, in IndexedDB of its own (the kept files stay apart).
  function droppedStore(mode, action) {
    return new Promise(function (resolve, reject) {
      var open = indexedDB.open('korvanda-content', 1);
      open.onupgradeneeded = function () { open.result.createObjectStore('content'); };
      open.onerror = function () { reject(open.error); };
      open.onsuccess = function () {
        var tx = open.result.transaction('content', mode), request = action(tx.objectStore('content'));
        tx.oncomplete = function () { resolve(request.result); };
        tx.onerror = function () { reject(tx.error); };
      };
    });
  }

  // Kept files: korvanda.cfg and the screenshots, copied to IndexedDB when they change.
  var seen = {};
  function keptNames() {
    return FS.readdir(kDrive).filter(function (name) { return kKept.test(name); }).sort();
  }
  function rememberKept() {
    keptNames().forEach(function (name) { seen[name] = FS.stat(kDrive + '/' + name).mtime.getTime(); });
  }
  // The program's thread writes them while this runs: a file changed this lately may be
  // only half written, and waits for the next round (but at the program's end).
  var kSettledMs = 500;
  function keep(ended) {
    if (!state.ready || !state.keeping) return;
    var changed = false;
    keptNames().forEach(function (name) {
      var time = FS.stat(kDrive + '/' + name).mtime.getTime();
      if (seen[name] === time || (ended !== true && Date.now() - time < kSettledMs)) return;
      seen[name] = time;
      FS.writeFile(kSaved + '/' + name, FS.readFile(kDrive + '/' + name));
      changed = true;
    });
    if (changed) FS.syncfs(false, function (err) { if (err) outputLine('page: files not kept (' + err + ')'); });
  }
  setInterval(keep, 1000);

  // Zip files: written stored (not packed); read stored or deflated.
  var crcTable = (function () {
    var t = new Uint32Array(256);
    for (var n = 0; n < 256; ++n) {
      var c = n;
      for (var k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    return t;
  })();
  function crc32(bytes) {
    var c = 0xFFFFFFFF;
    for (var i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }
  function zip(files) {
    var parts = [], directory = [], offset = 0;
    var header = function (size) { return new DataView(new ArrayBuffer(size)); };
    files.forEach(function (f) {
      var name = new TextEncoder().encode(f.name), crc = crc32(f.data);
      var local = header(30);
      local.setUint32(0, 0x04034b50, true); local.setUint16(4, 10, true);
      local.setUint32(14, crc, true); local.setUint32(18, f.data.length, true);
      local.setUint32(22, f.data.length, true); local.setUint16(26, name.length, true);
      parts.push(local, name, f.data);
      var central = header(46);
      central.setUint32(0, 0x02014b50, true); central.setUint16(4, 10, true); central.setUint16(6, 10, true);
      central.setUint32(16, crc, true); central.setUint32(20, f.data.length, true);
      central.setUint32(24, f.data.length, true); central.setUint16(28, name.length, true);
      central.setUint32(42, offset, true);
      directory.push(central, name);
      offset += 30 + name.length + f.data.length;
    });
    var size = directory.reduce(function (n, p) { return n + p.byteLength; }, 0);
    var end = header(22);
    end.setUint32(0, 0x06054b50, true); end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true); end.setUint32(12, size, true); end.setUint32(16, offset, true);
    return new Blob(parts.concat(directory, [end]), {type: 'application/zip'});
  }
  function inflate(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
  }
  // [{name, data}] of a zip's files (folders' own entries left out).
  function unzip(buffer) {
    var bytes = new Uint8Array(buffer), view = new DataView(buffer), end = -1;
    for (var i = bytes.length - 22; i >= 0 && i >= bytes.length - 65557; --i)
      if (view.getUint32(i, true) === 0x06054b50) { end = i; break; }
    if (end < 0) return Promise.reject(new Error('not a zip file'));
    var count = view.getUint16(end + 10, true), at = view.getUint32(end + 16, true), total = 0, entries = [];
    if (count > kMaxEntries) return Promise.reject(new Error('a zip of more than ' + kMaxEntries + ' files'));
    try {
      for (var n = 0; n < count; ++n) {
        if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) throw new Error('a broken zip file');
        var flags = view.getUint16(at + 8, true), method = view.getUint16(at + 10, true);
        var packed = view.getUint32(at + 20, true), size = view.getUint32(at + 24, true);
        var nameLength = view.getUint16(at + 28, true), local = view.getUint32(at + 42, true);
        var rawName = bytes.subarray(at + 46, at + 46 + nameLength);
        var name = (flags & 0x800) ? new TextDecoder().decode(rawName) : String.fromCharCode.apply(null, rawName);
        at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
        if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) throw new Error('a broken zip file');
        var start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
        if (start + packed > bytes.length) throw new Error('a zip file cut short');
        if (/\/$/.test(name)) continue;
        if (method !== 0 && method !== 8) throw new Error(name + ' is packed in a way this page cannot read');
        if (flags & 1) throw new Error(name + ' is encrypted');
        total += size;
        if (total > kMaxUnpacked) throw new Error('a zip of more than ' + (kMaxUnpacked >> 20) + ' MB');
        entries.push({name: name, method: method, size: size, data: bytes.slice(start, start + packed)});
      }
    } catch (e) {
      return Promise.reject(e);
    }
    return Promise.all(entries.map(function (e) {
      var data = e.method === 0 ? Promise.resolve(e.data) : inflate(e.data);
      return data.then(function (d) {
        if (d.length !== e.size) throw new Error(e.name + ' in the zip is broken');
        return {name: e.name, data: d};
      });
    }));
  }
  function offer(blob, name) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
  }
  function keptFiles() {
    return keptNames().map(function (name) { return {name: name, data: FS.readFile(kDrive + '/' + name)}; });
  }
  function download() {
    if (state.ready) offer(zip(keptFiles()), 'korvanda-files.zip');
  }
  // A zip of kept files brought back: its settings and screenshots replace the kept
  // ones and the page starts again with them. Anything else in it is left out.
  function bringBack(file) {
    return file.arrayBuffer().then(unzip).then(function (files) {
      var taken = files.filter(function (f) { return kKept.test(f.name); });
      var left = files.filter(function (f) { return !kKept.test(f.name); }).map(function (f) { return f.name; });
      if (left.length) outputLine('page: left out of the zip: ' + left.join(', '));
      if (!taken.length) throw new Error('the zip holds no korvanda.cfg and no screenshot');
      taken.forEach(function (f) { FS.writeFile(kSaved + '/' + f.name, f.data); });
      return new Promise(function (resolve, reject) {
        FS.syncfs(false, function (err) { if (err) reject(err); else resolve(taken.length); });
      });
    }).then(function (n) {
      outputLine('page: ' + n + ' kept files brought back; starting again');
      location.reload();
    }, function (err) { outputLine('page: ' + (err.message || err)); });
  }

  // The visitor's own content: a zip, or a folder's files, becomes drive C: of this tab.
  function playContent(files) {
    return Promise.resolve(files).then(checkedContent).then(function (checked) {
      return droppedStore('readwrite', function (store) { return store.put(checked, 'files'); });
    }).then(function () {
      sessionStorage.setItem('korvanda-content', 'dropped');
      var url = new URL(location.href);
      url.searchParams.delete('content');
      location.href = url.href;
    }, function (err) { outputLine('page: that content cannot be played: ' + (err.message || err)); });
  }
  function filesOfList(list) {
    return Promise.all(Array.prototype.map.call(list, function (f) {
      return f.arrayBuffer().then(function (b) { return {name: f.webkitRelativePath || f.name, data: new Uint8Array(b)}; });
    }));
  }
  function filesOfEntry(entry, prefix) {
    if (entry.isFile) {
      return new Promise(function (resolve, reject) { entry.file(resolve, reject); }).then(function (f) {
        return f.arrayBuffer();
      }).then(function (b) { return [{name: prefix + entry.name, data: new Uint8Array(b)}]; });
    }
    var reader = entry.createReader(), all = [];
    var more = function () {
      return new Promise(function (resolve, reject) { reader.readEntries(resolve, reject); }).then(function (list) {
        if (!list.length) return all;
        all = all.concat(list);
        return more();
      });
    };
    return more().then(function (list) {
      return Promise.all(list.map(function (e) { return filesOfEntry(e, prefix + entry.name + '/'); }));
    }).then(function (lists) { return [].concat.apply([], lists); });
  }
  function takeDrop(event) {
    event.preventDefault();
    var items = event.dataTransfer.items, entries = [];
    for (var i = 0; items && i < items.length; ++i) {
      var entry = items[i].webkitGetAsEntry && items[i].webkitGetAsEntry();
      if (entry) entries.push(entry);
    }
    var files = event.dataTransfer.files;
    if (entries.length === 1 && entries[0].isFile && /\.zip$/i.test(entries[0].name))
      return files[0].arrayBuffer().then(unzip).then(playContent, function (err) { outputLine('page: ' + err.message); });
    if (entries.length) {
      return Promise.all(entries.map(function (e) { return filesOfEntry(e, ''); })).then(function (lists) {
        return playContent([].concat.apply([], lists));
      });
    }
  }
  function backToDemo() {
    sessionStorage.removeItem('korvanda-content');
    var url = new URL(location.href);
    url.searchParams.delete('content');
    location.href = url.href;
  }

  // The sound: an AudioWorklet plays straight from the machine's ring in shared memory
  // (the page's main thread is not in its way). It starts once 20 ms are queued, drops
  // the oldest beyond 10 ms more, and after it ran dry waits for 10 ms more (40 at the
  // most, shrinking again after 10 s) before it plays again; a block it had to fill
  // with silence while playing is counted.
  var kWorklet = [
    'class KorvandaRing extends AudioWorkletProcessor {',
    '  constructor(options) {',
    '    super();',
    '    const o = options.processorOptions;',
    '    this.memory = o.memory; this.words = new Int32Array(o.memory); this.w = o.words;',
    '    this.samples = null; this.at = 0; this.mask = 0;',
    '    this.playing = false; this.started = false; this.last = 0;',
    '    this.least = Math.round(sampleRate * 0.02); this.low = this.least; this.sinceUnderrun = 0;',
    '    this.most = this.low + Math.round(sampleRate * 0.01);',
    '  }',
    '  word(name) { return Atomics.load(this.words, this.w[name]) >>> 0; }',
    '  count(name) { Atomics.add(this.words, this.w[name], 1); }',
    '  process(inputs, outputs) {',
    '    const out = outputs[0][0];',
    '    const at = this.word("ring");',
    '    if (at && at !== this.at) {',
    '      this.at = at; this.mask = this.word("ringSize") - 1;',
    '      this.samples = new Int16Array(this.memory, at, this.mask + 1);',
    '    }',
    '    let i = 0;',
    '    if (this.samples) {',
    '      const write = this.word("ringWrite");',
    '      let read = this.word("ringRead"), queued = (write - read) >>> 0;',
    '      if (queued > this.most) { read = (write - this.low) >>> 0; queued = this.low; }',
    '      if (!this.playing && queued >= this.low) this.playing = this.started = true;',
    '      if (this.playing) {',
    '        const n = Math.min(out.length, queued);',
    '        for (; i < n; ++i) this.last = out[i] = this.samples[(read + i) & this.mask] / 32768;',
    '        read = (read + n) >>> 0; queued -= n;',
    '        if (n < out.length) {',
    '          this.playing = false; this.count("ringUnderruns"); this.sinceUnderrun = 0;',
    '          this.low = Math.min(this.low + Math.round(sampleRate * 0.01), Math.round(sampleRate * 0.04));',
    '          this.most = this.low + Math.round(sampleRate * 0.01);',
    '        }',
    '      }',
    '      Atomics.store(this.words, this.w.ringRead, read | 0);',
    '      Atomics.store(this.words, this.w.ringQueued, queued);',
    '    }',
    '    if (this.word("audioNapping")) this.started = false;',
    '    else if (i < out.length && this.started) this.count("ringGaps");',
    '    for (; i < out.length; ++i) { this.last *= 0.995; out[i] = this.last; }',
    '    this.sinceUnderrun += out.length;',
    '    if (this.sinceUnderrun > sampleRate * 10 && this.low > this.least) {',
    '      this.low -= Math.round(sampleRate * 0.005); this.sinceUnderrun = 0;',
    '      this.most = this.low + Math.round(sampleRate * 0.01);',
    '    }',
    '    return true;',
    '  }',
    '}',
    'registerProcessor("korvanda-ring", KorvandaRing);',
  ].join('\n');
  var kChipRate = 49716;
  var audio = null;
  // The context is made only for a machine with sound, once a gesture allows it: an
  // idle context's audio threads cost a share of a core even when they play nothing.
  var audioWanted = false, audioAllowed = false;
  function wantAudio() {
    audioWanted = true;
    if (audioAllowed) startAudio();
  }
  function startAudio() {
    audioAllowed = true;
    if (!audioWanted) return;
    if (audio) {
      if (audio.context.state === 'suspended' && !audio.napping && !document.hidden) audio.context.resume();
      return;
    }
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    var context;
    try {
      context = new Context({latencyHint: 'interactive', sampleRate: kChipRate});
    } catch (e) {
      context = new Context({latencyHint: 'interactive'});
    }
    audio = {context: context, node: null, napping: false};
    if (!context.audioWorklet) {
      outputLine('page: this browser has no AudioWorklet; the sound is not heard');
      return;
    }
    var url = URL.createObjectURL(new Blob([kWorklet], {type: 'text/javascript'}));
    context.audioWorklet.addModule(url).then(function () {
      URL.revokeObjectURL(url);
      var words = {};
      Object.keys(link.index).forEach(function (name) { words[name] = wordAt(name); });
      var node = new AudioWorkletNode(context, 'korvanda-ring', {numberOfInputs: 0, outputChannelCount: [1],
        processorOptions: {memory: HEAP32.buffer, words: words}});
      node.connect(context.destination);
      audio.node = node;
      store('audioRate', context.sampleRate);
      wake();
    }, function (err) { outputLine('page: no sound (' + err + ')'); });
    context.resume();
  }
  // After a while of silence the machine stops writing sound and the context sleeps
  // (its audio thread costs nothing); the first sound wakes it.
  function nap(on) {
    if (!audio) return;
    audio.napping = !!on;
    var c = audio.context;
    if (on && c.state === 'running') c.suspend();
    if (!on && !document.hidden && c.state === 'suspended') c.resume();
  }
  // How far the sound lags what the machine did: the ring, the context's own buffer and
  // the device's.
  function audioLatency() {
    if (!audio) return null;
    var c = audio.context;
    return {queued: state.audioQueued, base: c.baseLatency || 0, output: c.outputLatency || 0};
  }

  // A hidden page holds the machine until it is shown (that time is left out of the
  // machine's clock) and its sound.
  var hiddenAt = null;
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      hiddenAt = performance.now();
      store('hidden', 1);
      wake();
      if (audio && audio.context.state === 'running') audio.context.suspend();
      keep();
    } else {
      if (hiddenAt !== null) state.hiddenMs += performance.now() - hiddenAt;
      hiddenAt = null;
      store('hidden', 0);
      wake();
      if (audio && !audio.napping && audio.context.state === 'suspended') audio.context.resume();
      samplePads();
    }
  });

  var stopRequested = false;
  function stop() {
    stopRequested = true;
    store('stop', 1);
    wake();
  }

  function programEnded(code) {
    state.exitCode = code;
    keep(true);
    status('The program ended (exit code ' + code + '). Reload the page to start it again.');
  }

  // The picture: the machine draws into `source` (screen size); the canvas shows it at
  // 4:3 as large as the room allows, each pixel repeated a whole number of times and the
  // rest left to the browser's smooth scaling, so it stays sharp at any size.
  var image = null, source = null, sourceContext = null;
  var screenAspect = true;
  function canvas() { return document.getElementById('canvas'); }
  // Desynchronized: a changed canvas reaches the screen without a turn of the page's own
  // rendering, which halves what each frame costs the browser.
  function canvasContext(el) { return el.getContext('2d', {desynchronized: true}); }
  function keysShown() {
    var el = document.getElementById('keys');
    return el && !el.hidden;
  }
  function fit() {
    var el = canvas(), stage = document.getElementById('stage'), strip = document.getElementById('keys');
    if (!el || !stage) return;
    var full = document.fullscreenElement === stage;
    var roomW = full ? window.innerWidth : stage.clientWidth, roomH = window.innerHeight;
    if (!full) roomH = Math.max(120, roomH - 8);
    var side = window.innerWidth > window.innerHeight * 4 / 3 + 160;
    stage.classList.toggle('side', keysShown() && side);
    if (keysShown() && strip) {
      if (side) roomW -= strip.offsetWidth + 8;
      else roomH -= strip.offsetHeight + 8;
    }
    var w = source ? source.width : 640, h = source ? source.height : 400;
    var ratio = screenAspect ? 4 / 3 : w / h;
    var cssW = Math.min(roomW, roomH * ratio), cssH = cssW / ratio;
    var dpr = window.devicePixelRatio || 1;
    // A whole multiple of the screen when that is close to the room there is.
    var whole = Math.floor(cssW * dpr / w);
    if (whole >= 1 && whole * w / dpr >= cssW * 0.9 && (!screenAspect || ratio === w / h)) {
      cssW = whole * w / dpr;
      cssH = cssW / ratio;
    }
    el.style.width = Math.floor(cssW) + 'px';
    el.style.height = Math.floor(cssH) + 'px';
    var kx = Math.max(1, Math.min(4, Math.ceil(Math.floor(cssW) * dpr / w)));
    var ky = Math.max(1, Math.min(4, Math.ceil(Math.floor(cssH) * dpr / h)));
    if (el.width !== w * kx || el.height !== h * ky) {
      el.width = w * kx;
      el.height = h * ky;
      if (source) show(0, h - 1);
    }
  }
  function show(first, last) {
    var el = canvas(), ctx = canvasContext(el);
    var ky = el.height / source.height;
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(source, 0, first, source.width, last - first + 1, 0, first * ky, el.width, (last - first + 1) * ky);
  }
  // The machine handed over a frame: its changed rows are drawn from the shared memory,
  // and the machine may write the next.
  function frame() {
    var width = load('frameWidth'), height = load('frameHeight'), pixels = load('framePixels');
    draw(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, load('frameFirst'), load('frameLast'),
         load('frameAspect'));
    store('frameReady', 0);
  }
  function draw(pixels, width, height, first, last, aspect) {
    if (!canvas()) return;
    if (!source || source.width !== width || source.height !== height || screenAspect !== !!aspect) {
      source = document.createElement('canvas');
      source.width = width;
      source.height = height;
      sourceContext = source.getContext('2d');
      image = sourceContext.createImageData(width, height);
      screenAspect = !!aspect;
      first = 0;
      last = height - 1;
      fit();
    }
    image.data.set(pixels.subarray(first * width * 4, (last + 1) * width * 4), first * width * 4);
    sourceContext.putImageData(image, 0, 0, 0, first, width, last - first + 1);
    show(first, last);
    state.framesDrawn++;
    state.lastFrameAt = performance.now();
    if (!state.firstFrameAt) state.firstFrameAt = state.lastFrameAt;
  }
  function clear() {
    var el = canvas();
    if (!el) return;
    var ctx = canvasContext(el);
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, el.width, el.height);
  }

  // The pointer: a mouse as it is; a finger or a pen taps (a click where it lands), drags
  // (the cursor follows), or taps with two fingers (the right button).
  var touches = {}, gesture = null;
  function fraction(e) {
    var r = canvas().getBoundingClientRect();
    return [(e.clientX - r.left) / r.width, (e.clientY - r.top) / r.height];
  }
  function pointer(at, buttons) { sendEvent(kPointer, at[0], at[1], buttons); }
  function onPointer(e) {
    var el = canvas();
    if (e.type === 'pointerdown') {
      e.preventDefault();
      el.focus({preventScroll: true});
      if (el.setPointerCapture) el.setPointerCapture(e.pointerId);
      startAudio();
    }
    if (e.pointerType === 'mouse') {
      pointer(fraction(e), e.buttons & 7);
      return;
    }
    if (e.pointerType === 'touch') showKeys(true, false);
    var now = performance.now();
    if (e.type === 'pointerdown') {
      touches[e.pointerId] = {x: e.clientX, y: e.clientY};
      var count = Object.keys(touches).length;
      if (count === 1) {
        gesture = {fingers: 1, start: now, moved: false, at: fraction(e)};
        pointer(gesture.at, 0);
      } else if (gesture) {
        gesture.fingers = Math.max(gesture.fingers, count);
      }
      return;
    }
    var t = touches[e.pointerId];
    if (!t || !gesture) return;
    if (e.type === 'pointermove') {
      if (Math.abs(e.clientX - t.x) > kTapSlack || Math.abs(e.clientY - t.y) > kTapSlack) gesture.moved = true;
      if (gesture.fingers === 1) {
        gesture.at = fraction(e);
        pointer(gesture.at, 0);
      }
      return;
    }
    delete touches[e.pointerId];
    if (Object.keys(touches).length) return;
    var g = gesture;
    gesture = null;
    if (e.type === 'pointerup' && !g.moved && now - g.start < kTapMs) {
      pointer(g.at, g.fingers >= 2 ? 2 : 1);  // held long enough for the program by the host
      pointer(g.at, 0);
    }
  }

  // On-screen keys: pressed and let go as real keys are; Shift, Ctrl and Alt stay down
  // until pressed again; the letter field types what the phone's keyboard gives.
  function sendKey(type, key, code) {
    window.dispatchEvent(new KeyboardEvent(type, {key: key, code: code, bubbles: true, cancelable: true}));
  }
  function codeOfCharacter(ch) {
    if (/^[a-z]$/i.test(ch)) return 'Key' + ch.toUpperCase();
    if (/^[0-9]$/.test(ch)) return 'Digit' + ch;
    return ch === ' ' ? 'Space' : '';
  }
  function showKeys(on, byHand) {
    var el = document.getElementById('keys');
    if (!el || (el.hidden === !on)) return;
    if (!on && !byHand) return;
    el.hidden = !on;
    fit();
  }
  function setUpKeys() {
    var strip = document.getElementById('keys');
    strip.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    Array.prototype.forEach.call(strip.querySelectorAll('button[data-code]'), function (b) {
      var key = b.dataset.key || b.dataset.code, code = b.dataset.code;
      if (b.dataset.hold !== undefined) {
        b.addEventListener('pointerdown', function (e) {
          e.preventDefault();
          var down = b.getAttribute('aria-pressed') !== 'true';
          b.setAttribute('aria-pressed', down ? 'true' : 'false');
          sendKey(down ? 'keydown' : 'keyup', key, code);
        });
        return;
      }
      b.addEventListener('pointerdown', function (e) {
        e.preventDefault();
        startAudio();
        if (b.setPointerCapture) b.setPointerCapture(e.pointerId);
        b.classList.add('down');
        sendKey('keydown', key, code);
      });
      var up = function () {
        if (!b.classList.contains('down')) return;
        b.classList.remove('down');
        sendKey('keyup', key, code);
      };
      b.addEventListener('pointerup', up);
      b.addEventListener('pointercancel', up);
    });
    var letters = document.getElementById('letters');
    letters.addEventListener('input', function () {
      Array.from(letters.value).forEach(function (ch) {
        sendKey('keydown', ch, codeOfCharacter(ch));
        sendKey('keyup', ch, codeOfCharacter(ch));
      });
      letters.value = '';
    });
  }
  // Before the program's own handlers: Alt+Enter is the full screen; a key typed into the
  // letter field arrives through its input event instead.
  window.addEventListener('keydown', function (e) {
    if (e.altKey && e.code === 'Enter') {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if (e.isTrusted && e.target && e.target.id === 'letters' && e.key.length === 1) {
      e.stopImmediatePropagation();
      return;
    }
    if (e.isTrusted && (!e.target || e.target.id !== 'letters')) startAudio();
  }, true);
  window.addEventListener('keyup', function (e) {
    if (e.isTrusted && e.target && e.target.id === 'letters' && e.key.length === 1) e.stopImmediatePropagation();
  }, true);
  // Every other key goes to the machine, but the browser's own (F11, F12, with Meta).
  function takeKey(e) {
    if (e.code === 'F11' || e.code === 'F12' || e.metaKey) return;
    if (sendEvent(e.type === 'keydown' ? kKeyDown : kKeyUp, 0, 0, 0, e.key, e.code)) e.preventDefault();
  }
  window.addEventListener('keydown', takeKey, true);
  window.addEventListener('keyup', takeKey, true);
  window.addEventListener('blur', function () { sendEvent(kBlur); });

  function toggleFullScreen() {
    var stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
  }

  // Pads: nothing is sampled until one has been seen (browsers tell of a pad once a
  // button of it was pressed; one already known is there at the start). The first one
  // connected is sampled at each animation frame of a shown page, and a new state is
  // left in the shared words for the machine.
  var padSeen = false, padSampling = false, padLast = '';
  var padAxes = new Float32Array(4), padAxisBits = new Int32Array(padAxes.buffer);
  function seePads() {
    padSeen = true;
    store('padsSeen', 1);
    samplePads();
  }
  window.addEventListener('gamepadconnected', seePads);
  whenReady(function () {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; pads && i < pads.length; ++i) if (pads[i]) seePads();
  });
  function samplePads() {
    if (!padSeen || padSampling || document.hidden) return;
    padSampling = true;
    requestAnimationFrame(function () {
      padSampling = false;
      var pads = navigator.getGamepads ? navigator.getGamepads() : [], pad = null;
      for (var i = 0; pads && i < pads.length && !pad; ++i) if (pads[i] && pads[i].connected) pad = pads[i];
      var held = 0;
      padAxes.fill(0);
      if (pad) {
        for (var b = 0; b < pad.buttons.length && b < 32; ++b) if (pad.buttons[b].pressed) held |= 1 << b;
        for (var a = 0; a < 4 && a < pad.axes.length; ++a) padAxes[a] = pad.axes[a];
      }
      var now = [pad ? 1 : 0, held].concat(Array.from(padAxisBits)).join(' ');
      if (now !== padLast) {
        padLast = now;
        store('padConnected', pad ? 1 : 0);
        store('padButtons', held);
        for (var k = 0; k < 4; ++k) store('padAxis' + k, padAxisBits[k]);
        if (held) startAudio();
        wake();
      }
      samplePads();
    });
  }

  // The page keeps its files for a start without the network (offline.js).
  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('offline.js').catch(function () {});

  function chosen(id, action) {
    var input = document.getElementById(id);
    if (!input) return;
    input.addEventListener('change', function () {
      if (input.files && input.files.length) action(input.files);
      input.value = '';
    });
  }

  whenReady(function () {
    var el = canvas();
    el.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'].forEach(function (type) {
      el.addEventListener(type, onPointer);
    });
    el.focus();
    setUpKeys();
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    showKeys(!!coarse, false);
    document.getElementById('download').addEventListener('click', download);
    document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
    document.getElementById('keys-toggle').addEventListener('click', function () { showKeys(!keysShown(), true); });
    document.getElementById('stop').addEventListener('click', stop);
    document.getElementById('demo').addEventListener('click', backToDemo);
    document.getElementById('demo').hidden = state.content === 'demo';
    chosen('bring', function (files) { bringBack(files[0]); });
    chosen('content-zip', function (files) {
      files[0].arrayBuffer().then(unzip).then(playContent, function (err) { outputLine('page: ' + err.message); });
    });
    chosen('content-folder', function (files) { filesOfList(files).then(playContent); });
    chosen('script-file', function (files) {
      files[0].text().then(function (text) {
        sessionStorage.setItem('korvanda-script', text);
        location.reload();
      });
    });
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', takeDrop);
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', fit);
    fit();
  });

  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  window.korvanda = {
    state: state,
    // What the canvas shows now, every `step`th pixel of every `step`th row, RGBA as base64.
    screen: function (step) {
      if (!image) return null;
      step = step || 1;
      var w = Math.ceil(image.width / step), h = Math.ceil(image.height / step);
      var out = new Uint8Array(w * h * 4), src = new Uint32Array(image.data.buffer), dst = new Uint32Array(out.buffer);
      for (var y = 0; y < h; ++y)
        for (var x = 0; x < w; ++x) dst[y * w + x] = src[y * step * image.width + x * step];
      return {width: image.width, height: image.height, step: step, rgba: base64(out)};
    },
    files: function () { return state.ready ? keptNames() : []; },
    // What IndexedDB keeps for the page.
    stored: function () {
      return state.ready ? FS.readdir(kSaved).filter(function (n) { return n !== '.' && n !== '..'; }).sort() : [];
    },
    // A file of drive C: as base64 (for the tests).
    readFile: function (name) { return base64(FS.readFile(kDrive + '/' + name)); },
    // The zip the download button offers, as base64.
    downloadZip: function () {
      return zip(keptFiles()).arrayBuffer().then(function (b) { return base64(new Uint8Array(b)); });
    },
    audioLatency: audioLatency,
    download: download,
    playContent: playContent,
    unzip: unzip,
  };

  return {link: linked, frame: frame, clear: clear, nap: nap, programEnded: programEnded, wantAudio: wantAudio};
})();
