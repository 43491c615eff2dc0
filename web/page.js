// The page's side of the program (joined to vel52.js at the link, so FS, ENV,
// IDBFS and the heap are in scope): the canvas and its input, the files kept by
// the browser, downloads, the Web Serial port and the speaker. The program's
// side calls in through Module.vel52 (platform/display/web, platform/web).
Module.vel52 = (function () {
  'use strict';
  const Home = '/home/vel52';
  // The program's own work files and its settings are kept, not offered as downloads.
  const NotOffered = /^(BUFFER\.TMP|READ\.TMP|COMP\.TMP|VEL52\.CFG|vel52\.SRD)$/i;
  const page = {
    firstFrameMs: 0,       // load to the first frame shown and waited on
    framesPut: 0,
    waitStarts: [],        // when the program's last waits for input began (for the benchmark)
    lastKeyAt: 0,
    downloads: [],         // {name, url, size}
    ended: null,           // the exit code once the program has ended
  };
  let canvas = null, context = null, overlay = null, pointerContext = null;
  let width = 0, height = 0, scale = 1;
  let pointerBox = null;
  const queue = [];
  let wakeUp = null;       // resolves the wait in progress
  let waiting = false;     // the program waits for input (an operation's waits are not these)
  let audio = null, oscillator = null, gain = null;

  function $(id) { return document.getElementById(id); }
  function say(id, text) { const e = $(id); if (e) e.textContent = text; }

  // --- the canvas --------------------------------------------------------------
  function layout() {
    if (!canvas || !width) return;
    const bar = $('bar') ? $('bar').offsetHeight : 0;
    const space = [window.innerWidth, window.innerHeight - bar - 8];
    scale = Math.max(1, Math.floor(Math.min(space[0] / width, space[1] / height)));
    for (const c of [canvas, overlay]) {
      c.style.width = (width * scale) + 'px';
      c.style.height = (height * scale) + 'px';
    }
  }

  page.openScreen = function (w, h) {
    canvas = $('screen'); overlay = $('pointer');
    if (!canvas || !overlay) return false;
    width = w; height = h;
    canvas.width = overlay.width = w;
    canvas.height = overlay.height = h;
    context = canvas.getContext('2d', { alpha: false });
    pointerContext = overlay.getContext('2d');
    pointerBox = null;
    layout();
    return true;
  };

  page.putPixels = function (pointer, x, y, w, h) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, w * h * 4).slice();
    context.putImageData(new ImageData(bytes, w, h), x, y);
    page.framesPut++;
  };

  page.showPointer = function (pointer, x, y, visible) {
    if (pointerBox) pointerContext.clearRect(pointerBox[0], pointerBox[1], 16, 16);
    pointerBox = null;
    if (!visible) return;
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, 16 * 16 * 4).slice();
    pointerContext.putImageData(new ImageData(bytes, 16, 16), x, y);
    pointerBox = [x, y];
  };

  // --- input -------------------------------------------------------------------
  // KeyboardEvent.code to the USB usage SDL calls the scan code.
  const Usage = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
    Comma: 54, Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72,
    Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79,
    ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85,
    NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99,
    IntlBackslash: 100, ContextMenu: 101, ControlLeft: 224, ShiftLeft: 225, AltLeft: 226,
    MetaLeft: 227, ControlRight: 228, ShiftRight: 229, AltRight: 230, MetaRight: 231,
  };
  for (let i = 0; i < 26; i++) Usage['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; i++) { Usage['Digit' + i] = 29 + i; Usage['Numpad' + i] = 88 + i; }
  Usage.Digit0 = 39;
  for (let i = 1; i <= 12; i++) Usage['F' + i] = 57 + i;
  const ModifierBit = { ShiftLeft: 1, ShiftRight: 2, ControlLeft: 4, ControlRight: 8, AltLeft: 16,
    AltRight: 32, MetaLeft: 64, MetaRight: 64 };
  const held = new Set();

  function modifiers(event) {
    let bits = 0;
    for (const code of held) bits |= ModifierBit[code] || 0;
    if (event.getModifierState) {
      if (event.getModifierState('NumLock')) bits |= 0x80;
      if (event.getModifierState('CapsLock')) bits |= 0x100;
      if (event.getModifierState('AltGraph')) bits |= 0x200;
    }
    return bits;
  }

  // SDL's key code: the character for a key that types one, else the usage with bit 30.
  function keyCode(event, usage) {
    if (/^Key[A-Z]$/.test(event.code)) {
      const k = event.key && event.key.length === 1 ? event.key.toLowerCase() : '';
      return (/^[a-z]$/.test(k) ? k : event.code.charAt(3).toLowerCase()).charCodeAt(0);
    }
    if (/^Digit[0-9]$/.test(event.code)) return event.code.charCodeAt(5);
    if (event.key && event.key.length === 1 && usage !== 44 && !event.code.startsWith('Numpad'))
      return event.key.toLowerCase().charCodeAt(0);
    if (usage === 44) return 32;
    return usage | 0x40000000;
  }

  function push(record, text) {
    queue.push({ record: record, text: text || '' });
    if (wakeUp) wakeUp();
  }

  function typing(event) {
    const t = event.target;
    return t && (t.tagName === 'INPUT' || t.tagName === 'BUTTON' || t.tagName === 'A');
  }

  function onKey(event) {
    if (typing(event) || page.ended !== null) return;
    const usage = Usage[event.code];
    if (!usage) return;
    const down = event.type === 'keydown';
    if (down) page.lastKeyAt = performance.now();
    if (ModifierBit[event.code]) { if (down) held.add(event.code); else held.delete(event.code); }
    const bits = modifiers(event);
    push([down ? 1 : 2, usage, keyCode(event, usage), bits, event.repeat ? 1 : 0, 0, 0, 0]);
    const altChord = (bits & 0x30) && !(bits & 0x200);
    if (down && event.key && [...event.key].length === 1 && !event.ctrlKey && !event.metaKey && !altChord)
      push([3, 0, 0, 0, 0, 0, 0, 0], event.key);
    // F1, F5, F10, Alt and its letters, Tab, Backspace are the program's, not the
    // browser's; Ctrl-W, Ctrl-T and Ctrl-N never reach a page.
    if (!event.metaKey) event.preventDefault();
    startAudio();
  }

  function framePoint(event) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - r.left) * width / r.width);
    const y = Math.floor((event.clientY - r.top) * height / r.height);
    return [Math.max(0, Math.min(width - 1, x)), Math.max(0, Math.min(height - 1, y))];
  }
  const ButtonBit = [1, 4, 2];

  function onMouse(event) {
    if (!canvas || !width || page.ended !== null) return;
    const p = framePoint(event);
    if (event.type === 'mousemove') push([4, p[0], p[1], 0, 0, 0, 0, 0]);
    else {
      const bit = ButtonBit[event.button] || 0;
      if (!bit) return;
      if (event.type === 'mousedown') { canvas.focus(); startAudio(); }
      push([event.type === 'mousedown' ? 5 : 6, bit, p[0], p[1], 0, 0, 0, 0]);
    }
    if (event.type !== 'mousemove' || event.buttons) event.preventDefault();
  }

  page.nextInput = function (record, text, size) {
    const next = queue.shift();
    if (!next) return 0;
    for (let i = 0; i < 8; i++) HEAP32[(record >> 2) + i] = next.record[i];
    stringToUTF8(next.text, text, size);
    return 1;
  };

  // The program's wait: until input, a wake or the timeout (-1: none).
  page.waitInput = function (timeoutMs) {
    if (!page.firstFrameMs && page.framesPut) page.firstFrameMs = performance.now();
    page.waitStarts.push(performance.now());
    if (page.waitStarts.length > 64) page.waitStarts.shift();
    if (queue.length) return Promise.resolve();
    waiting = true;
    return new Promise(function (resolve) {
      let timer = null;
      wakeUp = function () { wakeUp = null; waiting = false; if (timer !== null) clearTimeout(timer); resolve(); };
      if (timeoutMs >= 0) timer = setTimeout(wakeUp, timeoutMs);
    });
  };
  page.wake = function () { if (wakeUp) wakeUp(); };
  // For the tests: the program has input to take or is at work.
  page.busy = function () { return !waiting || queue.length > 0; };

  // --- the speaker -------------------------------------------------------------
  function startAudio() {
    if (audio || !window.AudioContext) return;
    audio = new AudioContext();
    oscillator = audio.createOscillator();
    gain = audio.createGain();
    oscillator.type = 'square';
    gain.gain.value = 0;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    audio.suspend(); // running only while a tone sounds: an idle page plays nothing
  }
  page.tone = function (hz) {
    if (!audio) return;
    if (hz > 0) { oscillator.frequency.value = hz; gain.gain.value = 0.05; audio.resume(); }
    else { gain.gain.value = 0; audio.suspend(); }
  };

  // --- files -------------------------------------------------------------------
  let syncTimer = null;
  const touched = new Set();

  // Written files are looked at once the program has finished with them: a
  // temporary file renamed over its target is gone by then, the target offered.
  function noteWritten(path) {
    if (!path.startsWith(Home + '/')) return;
    touched.add(path);
    settleSoon();
  }

  function settleSoon() {
    if (syncTimer === null) syncTimer = setTimeout(settleFiles, 300);
  }

  function settleFiles() {
    syncTimer = null;
    for (const path of touched) offer(path);
    touched.clear();
    FS.syncfs(false, function (error) { if (error) say('files', 'The browser did not keep the files: ' + error); });
  }

  function offer(path) {
    const name = path.substring(Home.length + 1);
    if (name.includes('/') || NotOffered.test(name)) return;
    let data;
    try {
      if (!FS.isFile(FS.stat(path).mode)) return;
      data = FS.readFile(path);
    } catch (e) { return; }
    const old = page.downloads.findIndex(function (d) { return d.name === name; });
    if (old >= 0) { URL.revokeObjectURL(page.downloads[old].url); page.downloads.splice(old, 1); }
    const url = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
    page.downloads.push({ name: name, url: url, size: data.length });
    showDownloads();
  }

  function showDownloads() {
    const list = $('downloads');
    if (!list) return;
    list.textContent = '';
    for (const d of page.downloads) {
      const a = document.createElement('a');
      a.href = d.url; a.download = d.name; a.textContent = d.name;
      list.appendChild(a);
      list.appendChild(document.createTextNode(' '));
    }
  }

  // A file brought in keeps its name inside the working directory; a name that
  // could lead elsewhere, or a hidden one, is refused.
  page.bringIn = async function (files) {
    const taken = [], refused = [];
    for (const file of files) {
      const name = file.name;
      if (!name || name.includes('/') || name === '.' || name === '..' || name.startsWith('.')) {
        refused.push('"' + name + '" (no plain file name)');
        continue;
      }
      const target = Home + '/' + name;
      try {
        if (!FS.isFile(FS.lstat(target).mode)) { refused.push(name + ' (no plain file here)'); continue; }
      } catch (e) { /* a new name */ }
      FS.writeFile(target, new Uint8Array(await file.arrayBuffer()));
      touched.delete(target); // the user's own file: nothing to offer back
      taken.push(name);
    }
    const lines = [];
    if (taken.length) lines.push('Copied into the working directory: ' + taken.join(', ') + '.');
    if (refused.length) lines.push('Not copied: ' + refused.join(', ') + '.');
    say('files', lines.join(' '));
    if (taken.length) FS.syncfs(false, function () {});
    return taken;
  };

  function mountFiles() {
    FS.mkdirTree(Home);
    FS.mount(IDBFS, {}, Home);
    addRunDependency('vel52-files');
    FS.syncfs(true, function (error) {
      if (error) say('files', 'The browser keeps no files for this page: ' + error);
      FS.chdir(Home);
      removeRunDependency('vel52-files');
    });
    // Where the native program finds its resource and help files: beside itself.
    try { FS.symlink('/vel52/vel52', '/proc/self/exe'); } catch (e) { /* there already */ }
    // Every change goes through these three; a file opened for writing counts at its close.
    const close = FS.close, rename = FS.rename, unlink = FS.unlink;
    FS.close = function (stream) {
      const path = stream.path, written = (stream.flags & 3) !== 0;
      close(stream);
      if (written) noteWritten(path);
    };
    FS.rename = function (from, to) { rename(from, to); noteWritten(to); };
    FS.unlink = function (path) { unlink(path); settleSoon(); };
  }

  // --- the serial line ---------------------------------------------------------
  const serial = {
    port: null, reader: null, writer: null, received: [], gone: false,
    closing: null, wakeUp: null,
  };
  page.serial = serial;
  page.webSerial = typeof navigator !== 'undefined' && !!navigator.serial;

  serial.open = async function (baud, dataBits, stopBits, parity) {
    if (!navigator.serial) return 1;
    if (serial.closing) await serial.closing;
    if (!serial.port) {
      const ports = await navigator.serial.getPorts();
      serial.port = ports.length ? ports[0] : null;
    }
    if (!serial.port) return 2;
    try {
      await serial.port.open({ baudRate: baud, dataBits: dataBits, stopBits: stopBits,
        parity: 'none', flowControl: 'none' });
    } catch (e) { return 3; }
    try { await serial.port.setSignals({ dataTerminalReady: true, requestToSend: true }); } catch (e) { }
    serial.gone = false;
    serial.received = [];
    serial.writer = serial.port.writable.getWriter();
    serial.readLoop(serial.port);
    return 0;
  };

  serial.readLoop = async function (port) {
    try {
      serial.reader = port.readable.getReader();
      for (;;) {
        const chunk = await serial.reader.read();
        if (chunk.done) break;
        for (const b of chunk.value) serial.received.push(b);
        serial.notify();
      }
    } catch (e) {
      serial.gone = true; // unplugged: a silent line until the next open
    } finally {
      if (serial.reader) { try { serial.reader.releaseLock(); } catch (e) { } }
      serial.reader = null;
      serial.notify();
    }
  };

  serial.notify = function () { if (serial.wakeUp) serial.wakeUp(); };
  serial.available = function () { return serial.received.length; };
  serial.hungUp = function () { return serial.gone; };
  serial.discard = function () { serial.received = []; };

  serial.read = function (pointer, size) {
    const n = Math.min(size, serial.received.length);
    HEAPU8.set(serial.received.splice(0, n), pointer);
    return n;
  };

  serial.write = function (pointer, size) {
    if (!serial.writer || serial.gone) return 0;
    serial.writer.write(HEAPU8.slice(pointer, pointer + size)).catch(function () { serial.gone = true; });
    return size;
  };

  serial.wait = function (timeoutMs) {
    if (serial.received.length || serial.gone) return Promise.resolve();
    return new Promise(function (resolve) {
      const timer = setTimeout(done, timeoutMs);
      function done() { serial.wakeUp = null; clearTimeout(timer); resolve(); }
      serial.wakeUp = done;
    });
  };

  serial.close = function () {
    const port = serial.port, reader = serial.reader, writer = serial.writer;
    serial.writer = null;
    if (!port) return;
    serial.closing = (async function () {
      try { if (reader) await reader.cancel(); } catch (e) { }
      try { if (writer) { writer.releaseLock(); } } catch (e) { }
      try { await port.close(); } catch (e) { }
      serial.closing = null;
    })();
  };

  page.choosePort = async function () {
    if (!navigator.serial) return false;
    try {
      serial.port = await navigator.serial.requestPort();
    } catch (e) {
      say('serial', 'No port chosen: COM1 stays with the simulator in the page.');
      return false;
    } finally {
      $('screen').focus(); // the keys are the program's again
    }
    Module._vel52_use_web_serial(1);
    say('serial', 'COM1 is the chosen serial port from the next operation on (19200 baud, 8N1).');
    return true;
  };

  // A port granted at an earlier visit is found again, unless the page asks for
  // the simulator by name.
  async function findGrantedPort(simulatorAsked) {
    if (!navigator.serial || simulatorAsked) return;
    const ports = await navigator.serial.getPorts();
    if (ports.length) {
      serial.port = ports[0];
      ENV.VEL52_COM1 = 'webserial';
      say('serial', 'COM1 is the serial port granted at an earlier visit.');
    }
  }

  // --- start and end -----------------------------------------------------------
  function settings() {
    const query = new URLSearchParams(window.location.search);
    ENV.HOME = Home;
    ENV.VEL52_COM1 = 'sim';
    ENV.VEL52_COM2 = 'sim'; // COM2 too: the page has no other device to lead it to
    const words = [];
    if (query.get('sim')) words.push('--chip', query.get('sim'));
    if (query.get('simfast') === '1') words.push('--fast');
    ENV.VEL52_SIM_ARGS = words.join(' ');
    addRunDependency('vel52-port');
    findGrantedPort(query.has('sim')).finally(function () { removeRunDependency('vel52-port'); });
  }

  function wirePage() {
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    window.addEventListener('resize', layout);
    // A tab closed within the moment after a change still hands the files over.
    window.addEventListener('pagehide', function () { if (syncTimer !== null) { clearTimeout(syncTimer); settleFiles(); } });
    window.addEventListener('blur', function () { held.clear(); push([7, 0, 0, 0, 0, 0, 0, 0]); });
    window.addEventListener('focus', function () { push([8, 0, 0, 0, 0, 0, 0, 0]); });
    const screen = $('screen');
    screen.addEventListener('mousemove', onMouse);
    screen.addEventListener('mousedown', onMouse);
    window.addEventListener('mouseup', onMouse);
    screen.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    const picker = $('picker');
    picker.addEventListener('change', function () {
      page.bringIn(picker.files).then(function () { picker.value = ''; screen.focus(); });
    });
    $('open').addEventListener('click', function () { picker.click(); });
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length) page.bringIn(e.dataTransfer.files);
    });
    const choose = $('choose');
    if (page.webSerial) choose.addEventListener('click', page.choosePort);
    else {
      choose.disabled = true;
      say('serial', 'This browser has no Web Serial (Chrome, Edge and other Chromium-based browsers have it): ' +
        'COM1 is the programmer simulator in the page.');
    }
  }

  Module.preRun = (Module.preRun || []).concat([wirePage, mountFiles, settings]);
  Module.onExit = function (code) {
    page.ended = code;
    FS.syncfs(false, function () {});
    say('status', 'VEL52 has ended (exit code ' + code + '). Reload the page to start it again.');
  };
  // exit() ends the run by throwing ExitStatus through the browser's callback: the
  // program's normal end, no error.
  window.addEventListener('error', function (e) { if (e.error && e.error.name === 'ExitStatus') e.preventDefault(); });
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };
  return page;
})();
