// The browser edition in Debian's chromium (headless, through puppeteer-core):
// the page served from loopback by web/serve.py, each case in a browser context
// of its own (its own IndexedDB). Run by browser-tests.sh; exit code 77 when the
// browser cannot start. A failing case saves the canvas as web-CASE.png in the
// current directory.
'use strict';
const fs = require('fs');
const path = require('path');
const { options, BoundMs, sleep, startServer, launchBrowser, stopAll, settle, keys } = require('./page-driver.js');

// --- the page ---------------------------------------------------------------------
async function openPage(context, url, ...prepare) {
  const page = await context.newPage();
  page.errors = [];
  // ExitStatus: how exit() ends a run in a page, the program's normal end.
  page.on('pageerror', (e) => { if (!/^ExitStatus/.test(e.message)) page.errors.push(e.message); });
  await page.setViewport({ width: 1000, height: 800 });
  for (const script of prepare) await page.evaluateOnNewDocument(script);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => Module.vel52 && Module.vel52.firstFrameMs > 0, { timeout: BoundMs });
  await settle(page);
  return page;
}

// Until the buffer window's rows show what they showed in `expected`.
async function rowsShow(page, expected) {
  const end = Date.now() + BoundMs;
  while (Date.now() < end) {
    if (differingPixels(await canvasPixels(page, BufferRows), expected) === 0) return true;
    await sleep(200);
  }
  return false;
}

function canvasPixels(page, box) {
  return page.evaluate((b) => {
    const c = document.getElementById('screen');
    const r = b || [0, 0, c.width, c.height];
    return { width: c.width, height: c.height,
      data: Array.from(c.getContext('2d').getImageData(r[0], r[1], r[2], r[3]).data) };
  }, box || null);
}

function pngPixels(page, file) {
  const url = 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
  return page.evaluate(async (u) => {
    const image = new Image();
    image.src = u;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width; c.height = image.height;
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    return { width: c.width, height: c.height, data: Array.from(g.getImageData(0, 0, c.width, c.height).data) };
  }, url);
}

function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4)
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) count++;
  return count;
}

// Keys as the user types them: "Enter", "Alt+KeyF", "=text".
function check(condition, what) {
  if (!condition) throw new Error(what);
}

// A Web Serial port that records what the page does with it and answers as a
// programmer with an AT89C51 holding (address * 3) & FFh; granted before when the
// page's window.grantedBefore is set first.
function FakeSerial() {
  const log = window.fakeSerial = { opened: null, signals: null, written: [], line: '', commands: [] };
  const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');
  const sum = (text) => hex([...text].reduce((a, c) => a + c.charCodeAt(0), 0) & 0xFFFF, 4);
  function answer(command) {
    const text = command.slice(0, -4);
    log.commands.push(text);
    if (text === 'OT') return 'IOVEL10';
    if (text.startsWith('OS')) return 'IS1E51FF';
    if (text.startsWith('OR') && window.unplugAtRead) {
      window.unplugAtRead = false;
      controller.error(new Error('the device has been lost'));
      return null;
    }
    if (text.startsWith('OR')) {
      const address = parseInt(text.slice(4, 8), 16);
      let reply = 'IR' + hex(address, 4);
      for (let j = 0; j < 64; j++) reply += hex(((address + j) * 3) & 255, 2);
      return reply + sum(reply);
    }
    return 'I#00';
  }
  let controller = null;
  const port = {
    async open(settings) {
      log.opened = settings;
      log.opens = (log.opens || 0) + 1;
      port.readable = new ReadableStream({ start(c) { controller = c; } });
    },
    async setSignals(signals) { log.signals = signals; },
    async close() {},
    readable: null,
    writable: new WritableStream({ write(chunk) {
      for (const byte of chunk) {
        log.written.push(byte);
        if (byte === 10) continue;
        if (byte !== 13) { log.line += String.fromCharCode(byte); continue; }
        const reply = answer(log.line);
        log.line = '';
        if (reply !== null) controller.enqueue(new TextEncoder().encode(reply + '\r\n'));
      }
    } }),
  };
  const serial = { async getPorts() { return window.grantedBefore ? [port] : []; }, async requestPort() { return port; } };
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
}

// Chooses the port, reads the chip through it (`answers`: the keys for what the
// read asks on the way), saves it as chip.bin and checks the download.
async function readChipThroughPort(page, answers) {
  await page.click('#choose'); // the chooser needs a user's gesture
  await page.waitForFunction(() => /chosen serial port/.test(document.getElementById('serial').textContent),
    { timeout: BoundMs });
  await keys(page, FirstStartKeys);
  // Processor > Read & write > Read, then File > Save > Binary as chip.bin.
  await keys(page, ['Alt+KeyP', 'KeyR', 'KeyR', 'Enter', ...answers, 'Escape']);
  await keys(page, ['Alt+KeyF', 'KeyS', 'KeyB', '=chip.bin', 'Enter', 'Enter']);
  await page.waitForFunction(() => Module.vel52.downloads.some((d) => d.name === 'chip.bin'), { timeout: BoundMs });
  const saved = await page.evaluate(async () => {
    const d = Module.vel52.downloads.find((x) => x.name === 'chip.bin');
    return Array.from(new Uint8Array(await (await fetch(d.url)).arrayBuffer()));
  });
  const chip = Array.from({ length: 4096 }, (_, i) => (i * 3) & 255);
  check(JSON.stringify(saved) === JSON.stringify(chip), `the chip read through the port is not the port's (${saved.length} bytes)`);
}

// --- the cases --------------------------------------------------------------------
// The first start: the warning that VEL52.CFG was made, over the desktop.
const FirstStartKeys = ['Enter', 'ArrowUp', 'Enter']; // the warning, then COM1 in the serial line dialog
// The buffer window's rows of bytes.
const BufferRows = [8, 160, 460, 270];

const cases = {
  async FirstScreenIsTheNativeProgramsPixelForPixel(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51');
    const shown = await canvasPixels(page);
    const native = await pngPixels(page, path.join(options.references, 'first-screen.png'));
    const differing = differingPixels(shown, native);
    check(differing === 0, `${differing} pixels differ from the native first screen (${shown.width}x${shown.height})`);
    return page;
  },

  async ProgramsVerifiesAndReadsBackADroppedFileAndSavesItAsADownload(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51&simfast=1');
    const image = Array.from({ length: 4096 }, (_, i) => (i * 13 + 5) & 255);
    await page.evaluate(async (bytes) => {
      const drop = new DataTransfer();
      drop.items.add(new File([new Uint8Array(bytes)], 'image.bin'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: drop, bubbles: true, cancelable: true }));
      while (!FS.analyzePath('/home/vel52/image.bin').exists) await new Promise((r) => setTimeout(r, 20));
    }, image);
    await keys(page, FirstStartKeys);
    // File > Open > Binary, the dropped file from the list, at address 0000.
    await keys(page, ['Alt+KeyF', 'KeyO', 'KeyB', 'ArrowDown', 'Enter', 'Enter']);
    const loaded = await canvasPixels(page, BufferRows);
    // Processor > Read & write: Program, Verify; the verify's answer closed.
    await keys(page, ['Alt+KeyP', 'KeyR', 'KeyP', 'Enter', 'KeyV', 'Enter', 'Enter', 'Escape']);
    // Buffer > Fill with 00, then Read: the rows show the chip's bytes again.
    await keys(page, ['Alt+KeyB', 'KeyF', 'Enter']);
    const filled = await canvasPixels(page, BufferRows);
    check(differingPixels(filled, loaded) > 0, 'the buffer did not change when filled');
    await keys(page, ['Alt+KeyP', 'KeyR', 'KeyR', 'Enter', 'Escape']);
    check(await rowsShow(page, loaded), 'the buffer window does not show the programmed bytes after the read');
    // File > Save > Binary as out.bin, the whole range.
    await keys(page, ['Alt+KeyF', 'KeyS', 'KeyB', '=out.bin', 'Enter', 'Enter']);
    await page.waitForFunction(() => Module.vel52.downloads.some((d) => d.name === 'out.bin'), { timeout: BoundMs });
    const saved = await page.evaluate(async () => {
      const d = Module.vel52.downloads.find((x) => x.name === 'out.bin');
      return Array.from(new Uint8Array(await (await fetch(d.url)).arrayBuffer()));
    });
    check(JSON.stringify(saved) === JSON.stringify(image), `the download out.bin holds other bytes (${saved.length})`);
    const offered = await page.evaluate(() => Module.vel52.downloads.map((d) => d.name));
    check(!offered.includes('image.bin') && !offered.includes('VEL52.CFG'), 'offered: ' + offered.join(' '));
    return page;
  },

  // F1, an Alt letter and the keypad's keys give the native program's codes.
  async KeysGiveTheNativeCodesTheHelpAndTheMenuAsNative(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51');
    await keys(page, [...FirstStartKeys, 'F1']);
    let differing = differingPixels(await canvasPixels(page), await pngPixels(page, path.join(options.references, 'help.png')));
    check(differing === 0, `after F1 ${differing} pixels differ from the native program's help`);
    await keys(page, ['Escape', 'Alt+KeyF', 'Numpad2']);
    differing = differingPixels(await canvasPixels(page), await pngPixels(page, path.join(options.references, 'menu.png')));
    check(differing === 0, `after Alt-F and the keypad's Down ${differing} pixels differ from the native program's menu`);
    return page;
  },

  async AClickLandsWhereItLandsInTheNativeProgram(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51');
    await keys(page, FirstStartKeys);
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { left: r.left, top: r.top, scale: r.width / 640 };
    });
    check(box.scale >= 1 && Number.isInteger(box.scale), 'the canvas is shown at a scale of ' + box.scale);
    // The middle of framebuffer pixel (150, 10).
    await page.mouse.click(box.left + (150.5 * box.scale), box.top + (10.5 * box.scale));
    await settle(page);
    const differing = differingPixels(await canvasPixels(page), await pngPixels(page, path.join(options.references, 'click.png')));
    check(differing === 0, `after the click ${differing} pixels differ from the native program's`);
    return page;
  },

  // The picker copies into the working directory; a name that would lead out of it
  // or hide the file is refused with a line saying so.
  async ThePickerBringsFilesInAndRefusesHiddenNames(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51');
    const plain = path.join(require('os').tmpdir(), 'picked.hex');
    const hidden = path.join(require('os').tmpdir(), '.hidden.bin');
    fs.writeFileSync(plain, ':00000001FF\n');
    fs.writeFileSync(hidden, 'x');
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: BoundMs }), page.click('#open')]);
    await chooser.accept([plain, hidden]);
    await page.waitForFunction(() => document.getElementById('files').textContent !== '', { timeout: BoundMs });
    const seen = await page.evaluate(() => ({
      line: document.getElementById('files').textContent,
      copied: new TextDecoder().decode(FS.readFile('/home/vel52/picked.hex')),
      hidden: FS.analyzePath('/home/vel52/.hidden.bin').exists }));
    check(seen.line === 'Copied into the working directory: picked.hex. Not copied: ".hidden.bin" (no plain file name).',
      'the page says: ' + seen.line);
    check(seen.copied === ':00000001FF\n', 'picked.hex holds ' + JSON.stringify(seen.copied));
    check(!seen.hidden, 'the hidden name was copied');
    fs.unlinkSync(plain);
    fs.unlinkSync(hidden);
    return page;
  },

  async SettingsSurviveAReload(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51');
    await keys(page, FirstStartKeys);
    await page.waitForFunction(() => FS.analyzePath('/home/vel52/VEL52.CFG').exists, { timeout: BoundMs });
    await sleep(600); // the page hands the files to IndexedDB 300 ms after the last change
    const before = await page.evaluate(() => Array.from(FS.readFile('/home/vel52/VEL52.CFG')));
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => Module.vel52 && Module.vel52.firstFrameMs > 0, { timeout: BoundMs });
    await settle(page);
    const after = await page.evaluate(() => Array.from(FS.readFile('/home/vel52/VEL52.CFG')));
    check(JSON.stringify(after) === JSON.stringify(before), 'VEL52.CFG changed over the reload');
    const shown = await canvasPixels(page);
    const firstStart = await pngPixels(page, path.join(options.references, 'first-screen.png'));
    check(differingPixels(shown, firstStart) > 0, 'the reloaded page started as a first start again');
    return page;
  },

  async WithoutWebSerialThePageSaysSoAndTheSimulatorAnswers(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51&simfast=1',
      () => { delete Navigator.prototype.serial; });
    const line = await page.evaluate(() => document.getElementById('serial').textContent);
    check(/no Web Serial/.test(line), 'the page says: ' + line);
    check(await page.evaluate(() => document.getElementById('choose').disabled), 'the port button is enabled');
    return page;
  },

  async AChosenPortIsOpenedAtTheLinesSettingsAndTheChipIsReadThroughIt(context, url) {
    const page = await openPage(context, url, FakeSerial);
    await readChipThroughPort(page, []);
    const seen = await page.evaluate(() => ({ opened: fakeSerial.opened, signals: fakeSerial.signals }));
    check(JSON.stringify(seen.opened) === JSON.stringify({ baudRate: 19200, dataBits: 8, stopBits: 1,
      parity: 'none', flowControl: 'none' }), 'opened with ' + JSON.stringify(seen.opened));
    check(seen.signals && seen.signals.dataTerminalReady && seen.signals.requestToSend, 'DTR and RTS are not raised');
    return page;
  },

  // The adapter pulled out during a read: a silent line, "No communication. Try
  // again ?", and Try again opens the port afresh and reads the chip whole.
  async AnUnpluggedPortIsASilentLineAndTryAgainOpensItAfresh(context, url) {
    const page = await openPage(context, url, () => { window.unplugAtRead = true; }, FakeSerial);
    await readChipThroughPort(page, ['Enter']);
    const seen = await page.evaluate(() => ({ opens: fakeSerial.opens,
      reads: fakeSerial.commands.filter((c) => c.startsWith('OR')).length }));
    // The first block's command went out as the adapter went; then 64 blocks whole.
    check(seen.opens === 2 && seen.reads === 65, `opened ${seen.opens} times, ${seen.reads} blocks asked for`);
    return page;
  },

  async APortGrantedAtAnEarlierVisitIsFoundAgain(context, url) {
    const page = await openPage(context, url, () => { window.grantedBefore = true; }, FakeSerial);
    const line = await page.evaluate(() => document.getElementById('serial').textContent);
    check(/earlier visit/.test(line), 'the page says: ' + line);
    return page;
  },

  async TheShellSaysItCannotRunAndExitEndsThePageSayingHowToStartAgain(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51');
    await keys(page, FirstStartKeys);
    const desktop = await canvasPixels(page);
    await keys(page, ['Alt+KeyF', 'KeyD']); // File > DOS shell: a message box, the program goes on
    check(differingPixels(await canvasPixels(page), desktop) > 0, 'File > DOS shell showed nothing');
    check(await page.evaluate(() => Module.vel52.ended === null), 'the program ended at the shell');
    await keys(page, ['Enter']);
    await page.keyboard.down('Alt'); await page.keyboard.press('KeyX'); await page.keyboard.up('Alt');
    await settle(page);
    await page.keyboard.press('Enter'); // "Are you sure to exit ?" Yes
    await page.waitForFunction(() => Module.vel52.ended !== null, { timeout: BoundMs });
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    check(/Reload the page/.test(status), 'the page says: ' + status);
    return page;
  },

  async AnIdlePageUsesNoCpu(context, url) {
    const page = await openPage(context, url + '?sim=AT89C51');
    await keys(page, FirstStartKeys);
    const before = await page.metrics();
    const start = Date.now();
    await sleep(10000);
    const after = await page.metrics();
    const share = (after.TaskDuration - before.TaskDuration) / ((Date.now() - start) / 1000);
    console.log(`  idle page: ${(share * 100).toFixed(2)} % of a core`);
    check(share < 0.02, `the idle page used ${(share * 100).toFixed(1)} % of a core`);
    return page;
  },
};

// --- the run ----------------------------------------------------------------------
async function main() {
  const url = await startServer();
  let browser;
  try {
    browser = await launchBrowser();
  } catch (e) {
    console.log('SKIPPED: the browser cannot start: ' + e.message.split('\n')[0]);
    return 77;
  }
  const only = options.only ? new RegExp(options.only) : null;
  let failed = 0;
  for (const [name, run] of Object.entries(cases)) {
    if (only && !only.test(name)) continue;
    const context = await browser.createBrowserContext();
    let page = null;
    try {
      page = await run(context, url);
      check(page.errors.length === 0, 'errors in the page: ' + page.errors.join('; '));
      console.log('PASSED ' + name);
    } catch (e) {
      failed++;
      console.log('FAILED ' + name + ': ' + e.message);
      const pages = await context.pages();
      if (pages.length) await pages[0].screenshot({ path: path.join(process.cwd(), 'web-' + name + '.png') }).catch(() => {});
    } finally {
      await context.close();
    }
  }
  return failed ? 1 : 0;
}

main().then(async (code) => { await stopAll(); process.exit(code); },
  async (e) => { console.log('FAILED: ' + e.message); await stopAll(); process.exit(1); });
