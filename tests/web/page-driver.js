// What the browser tests and the web benchmark share: their switches, the page's
// server (web/serve.py on loopback, on a port of its own), Debian's chromium
// (headless), ending both on every way out, and driving the program by keys.
'use strict';
const childProcess = require('child_process');
const puppeteer = require('puppeteer-core');

// --name value pairs of the command line.
const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];

const BoundMs = 60000; // every wait ends by this at the latest
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let server = null;
let browser = null;

// The page's address once options.server serves options.page.
function startServer() {
  return new Promise((resolve, reject) => {
    server = childProcess.spawn('python3', [options.server, options.page, '--port', '0'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    const timer = setTimeout(() => reject(new Error('the server did not start')), 10000);
    server.stdout.on('data', (data) => {
      const found = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(data));
      if (found) { clearTimeout(timer); resolve(found[0]); }
    });
    server.on('exit', (code) => reject(new Error('the server ended: ' + code)));
  });
}

async function launchBrowser() {
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--mute-audio'] });
  return browser;
}

async function stopAll() {
  if (browser) { try { await browser.close(); } catch (e) { /* gone already */ } browser = null; }
  if (server) { server.kill('SIGTERM'); server = null; }
}
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => { stopAll().finally(() => process.exit(1)); });

// Until the program has taken its input and waits for more at two looks in a row
// (a blinking cursor draws while it waits; an operation's waits are no input waits).
async function settle(page) {
  const end = Date.now() + BoundMs;
  let restingBefore = false;
  while (Date.now() < end) {
    const resting = !(await page.evaluate(() => Module.vel52.busy()));
    if (resting && restingBefore) return;
    restingBefore = resting;
    await sleep(150);
  }
  throw new Error('the program did not come to rest');
}

// Keys in order, each taken before the next: "Enter", "Alt+KeyP", or "=text" typed.
async function keys(page, sequence) {
  for (const step of sequence) {
    if (step.startsWith('=')) await page.keyboard.type(step.slice(1), { delay: 10 });
    else if (step.includes('+')) {
      const [modifier, key] = step.split('+');
      await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      await page.keyboard.up(modifier);
    } else await page.keyboard.press(step);
    await settle(page);
  }
}

module.exports = { options, BoundMs, sleep, startServer, launchBrowser, stopAll, settle, keys };
