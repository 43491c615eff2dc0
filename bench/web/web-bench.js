// The browser edition's figures, for the page served from loopback (web/serve.py,
// compressed as a web server would) in Debian's chromium, headless:
//   first frame   navigation start to the first complete frame the program waits on (median of 5)
//   download      what the page transfers, compressed, and uncompressed
//   idle CPU      main-thread task time over 10 s of the desktop at rest, as % of a core
//   cursor CPU    the same with the buffer editor's cursor blinking
//   8 KB read     an AT89C52 read from the in-page simulator at 19200 baud: the
//                 wall time from the key to the end, over the time its characters
//                 take on the line
// Goals: first frame < 1 s, download < 2 MB, idle CPU < 1 %, read <= 1.02.
'use strict';
const { options, BoundMs, sleep, startServer, launchBrowser, stopAll, settle, keys } = require('../../tests/web/page-driver.js');

async function load(context, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 1300, height: 1000 });
  const client = await page.createCDPSession();
  await client.send('Network.enable');
  await client.send('Network.setCacheDisabled', { cacheDisabled: true });
  const transfer = { compressed: 0, plain: 0 };
  client.on('Network.dataReceived', (e) => { transfer.plain += e.dataLength; });
  client.on('Network.loadingFinished', (e) => { transfer.compressed += e.encodedDataLength; });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => Module.vel52 && Module.vel52.firstFrameMs > 0, { timeout: BoundMs });
  page.transfer = transfer;
  return page;
}

async function cpuShare(page, ms) {
  const before = await page.metrics();
  const start = Date.now();
  await sleep(ms);
  const after = await page.metrics();
  return (after.TaskDuration - before.TaskDuration) / ((Date.now() - start) / 1000);
}

// The characters of an 8 KB read on the line: OT and OS, then 128 blocks of
// "ORppaaaa" + sum + CR LF out and 138 characters + CR LF back.
const ReadLineChars = (6 + 2) + 9 + (8 + 2) + 10 + 128 * ((12 + 2) + (138 + 2));
const LineMsPerChar = 10 * 1000 / 19200;

async function main() {
  const url = await startServer();
  const browser = await launchBrowser();
  const firsts = [];
  let page = null, transfer = null;
  for (let i = 0; i < 5; i++) {
    const context = await browser.createBrowserContext();
    page = await load(context, url + '?sim=AT89C52');
    firsts.push(await page.evaluate(() => Module.vel52.firstFrameMs));
    transfer = page.transfer;
    if (i < 4) await context.close();
  }
  firsts.sort((a, b) => a - b);
  await settle(page);
  await keys(page, ['Enter', 'ArrowUp', 'Enter']);
  const idle = await cpuShare(page, 10000);
  // Processor > Type AT89C52, then Processor > Read & write > Read.
  await keys(page, ['Alt+KeyP', 'KeyT', 'ArrowDown', 'Enter', 'Alt+KeyP', 'KeyR', 'KeyR']);
  await page.keyboard.press('Enter');
  await settle(page);
  const read = await page.evaluate(() => {
    const v = Module.vel52;
    return { key: v.lastKeyAt, waits: v.waitStarts.filter((t) => t > v.lastKeyAt) };
  });
  const lineMs = ReadLineChars * LineMsPerChar;
  const readMs = read.waits[0] - read.key;
  await keys(page, ['Escape', 'Alt+KeyB', 'KeyE']);
  const cursor = await cpuShare(page, 10000);
  const mb = (n) => (n / 1048576).toFixed(2) + ' MB';
  console.log(`first frame:  ${firsts[2].toFixed(0)} ms (median of 5; ${firsts.map((t) => t.toFixed(0)).join(', ')})`);
  console.log(`download:     ${mb(transfer.compressed)} compressed (${mb(transfer.plain)} uncompressed)`);
  console.log(`idle CPU:     ${(idle * 100).toFixed(2)} % of a core`);
  console.log(`cursor CPU:   ${(cursor * 100).toFixed(2)} % of a core (buffer editor, cursor blinking)`);
  console.log(`8 KB read:    ${(readMs / 1000).toFixed(2)} s over ${(lineMs / 1000).toFixed(2)} s of line time = ${(readMs / lineMs).toFixed(3)}`);
  console.log(`              (the program's waits after the key: ${read.waits.length})`);
}

main().then(() => stopAll(), async (e) => { console.log('FAILED: ' + e.message); await stopAll(); process.exitCode = 1; });
