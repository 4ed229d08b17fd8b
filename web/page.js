// The page's side of the browser hosts, run before the program: the machine
// variables from the address (PC_*=..., script=..., setup), drive C: put together
// from the demo content and what this browser kept (IndexedDB), the canvas, Web
// Audio, the turns of the event loop, and what the tests read (window.korvanda).
var korvandaPage = (function () {
  'use strict';
  var kDrive = '/c';
  var kSaved = '/save';
  var kKept = /^(korvanda\.cfg|ss.*\.bmp)$/i;
  var kAheadSeconds = 0.06;  // queued ahead of the audio clock
  var kMaxAheadSeconds = 0.25;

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

  // What the tests and the buttons read.
  var state = {
      ready: false,
      exitCode: null,
      output: [],
      audioFrames: 0,
      audioPeak: 0,
      framesDrawn: 0,
  };

  // Machine variables: defaults of the page, then the address's PC_* parameters.
  var variables = {PC_DISPLAY: 'window', PC_TEXT: 'window', PC_DRIVE_C: kDrive};
  params.forEach(function(value, name) {
      if (/^PC_[A-Z_]+$/.test(name)) variables[name] = value;
  });
  var scriptText = params.get('script');

  Module.arguments = params.has('setup') ? ['/s'] : [];
  Module.print = outputLine;
  Module.printErr = outputLine;
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    Object.keys(variables).forEach(function (name) { ENV[name] = variables[name]; });
    if (scriptText !== null) {
      FS.mkdirTree('/scripts');
      FS.writeFile('/scripts/address.pcinput', scriptText);
      ENV.PC_INPUT = '/scripts/address.pcinput';
    }
    FS.mkdir(kSaved);
    FS.mount(IDBFS, {}, kSaved);
    addRunDependency('korvanda-saved');
    FS.syncfs(true, function(err) {
        if (err) outputLine('page: the kept files cannot be read (' + err + ')');
        removeRunDependency('korvanda-saved');
    });
  });
  Module.onRuntimeInitialized = function() {
      copyTree('/demo', kDrive);
      FS.readdir(kSaved).forEach(function(name) {
          if (kKept.test(name)) FS.writeFile(kDrive + '/' + name, FS.readFile(kSaved + '/' + name));
      });
      FS.chdir(kDrive);
      rememberKept();
      state.ready = true;
      status('Running');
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

  // Kept files: korvanda.cfg and the screenshots, copied to IndexedDB when they change.
  var seen = {};
  function keptNames() {
    return FS.readdir(kDrive).filter(function (name) { return kKept.test(name); }).sort();
  }
  function rememberKept() {
    keptNames().forEach(function (name) { seen[name] = FS.stat(kDrive + '/' + name).mtime.getTime(); });
  }
  function keep() {
      if (!state.ready) return;
      var changed = false;
      keptNames().forEach(function(name) {
          var time = FS.stat(kDrive + '/' + name).mtime.getTime();
          if (seen[name] === time) return;
          seen[name] = time;
          FS.writeFile(kSaved + '/' + name, FS.readFile(kDrive + '/' + name));
          changed = true;
      });
      if (changed)
          FS.syncfs(false, function(err) {
              if (err) outputLine('page: files not kept (' + err + ')');
          });
  }
  setInterval(keep, 1000);

  // One zip (stored, not packed) of the kept files.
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
    var header = function(size) {
        var b = new DataView(new ArrayBuffer(size));
        return b;
    };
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
  function download() {
      if (!state.ready) return;
      var files = keptNames().map(function(name) {
          return {name: name, data: FS.readFile(kDrive + '/' + name)};
      });
      var a = document.createElement('a');
      a.href = URL.createObjectURL(zip(files));
      a.download = 'korvanda-files.zip';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function() {
          URL.revokeObjectURL(a.href);
      }, 10000);
  }

  // Web Audio, started by the first click or key as browsers require.
  var audio = null;
  function startAudio() {
    if (audio) {
        if (audio.context.state === 'suspended') audio.context.resume();
        return;
    }
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    var context = new Context();
    audio = {context: context, next: 0};
    context.resume();
  }
  function play(samples, rate) {
      if (!audio || audio.context.state !== 'running') return;
      var c = audio.context, now = c.currentTime;
      if (audio.next < now) audio.next = now + kAheadSeconds;
      if (audio.next > now + kMaxAheadSeconds) return;  // the machine runs ahead: dropped
      var buffer = c.createBuffer(1, samples.length, rate);
      buffer.copyToChannel(samples, 0);
      var source = c.createBufferSource();
      source.buffer = buffer;
      source.connect(c.destination);
      source.start(audio.next);
      audio.next += samples.length / rate;
      state.audioFrames += samples.length;
      for (var i = 0; i < samples.length; ++i) {
          var v = Math.abs(samples[i]);
          if (v > state.audioPeak) state.audioPeak = v;
      }
  }
  // The canvas: one ImageData per screen size.
  var image = null;
  function canvas() { return document.getElementById('canvas'); }
  function draw(pixels, width, height, aspect) {
      var el = canvas();
      if (!el) return;
      if (el.width !== width || el.height !== height || !image) {
          el.width = width;
          el.height = height;
          el.style.aspectRatio = aspect ? '4 / 3' : width + ' / ' + height;
          image = el.getContext('2d').createImageData(width, height);
      }
      image.data.set(pixels);
      el.getContext('2d').putImageData(image, 0, 0);
      state.framesDrawn++;
  }
  function clear() {
    var el = canvas();
    if (!el) return;
    var ctx = el.getContext('2d');
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, el.width, el.height);
  }

  // A turn of the event loop without the clamp of nested timers.
  var channel = new MessageChannel();
  var waiting = [];
  channel.port1.onmessage = function() {
      var wake = waiting.shift();
      if (wake) wake();
  };
  function yieldOnce(wake) {
      waiting.push(wake);
      channel.port2.postMessage(0);
  }

  function programEnded(code) {
      state.exitCode = code;
      keep();
      status('The program ended (exit code ' + code + '). Reload the page to start it again.');
  }

  // The page keeps its files for a start without the network (offline.js).
  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('offline.js').catch(function () {});

  window.addEventListener('keydown', startAudio, true);
  window.addEventListener('pointerdown', startAudio, true);
  window.addEventListener('DOMContentLoaded', function () {
    var el = canvas();
    el.addEventListener('contextmenu', function(e) {
        e.preventDefault();
    });
    el.focus();
    document.getElementById('download').addEventListener('click', download);
  });

  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  window.korvanda = {
      state: state,
      // What the canvas shows now, every `step`th pixel of every `step`th row, RGBA as base64.
      screen: function(step) {
          if (!image) return null;
          step = step || 1;
          var w = Math.ceil(image.width / step), h = Math.ceil(image.height / step);
          var out = new Uint8Array(w * h * 4), src = new Uint32Array(image.data.buffer),
              dst = new Uint32Array(out.buffer);
          for (var y = 0; y < h; ++y)
              for (var x = 0; x < w; ++x) dst[y * w + x] = src[y * step * image.width + x * step];
          return {width: image.width, height: image.height, step: step, rgba: base64(out)};
      },
      files: function() {
          return state.ready ? keptNames() : [];
      },
      // A file of drive C: as base64 (for the tests).
      readFile: function(name) {
          return base64(FS.readFile(kDrive + '/' + name));
      },
      download: download,
  };

  return {draw: draw, clear: clear, play: play, yieldOnce: yieldOnce, programEnded: programEnded};
})();
