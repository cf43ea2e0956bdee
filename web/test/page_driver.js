// Driving the page in the browser test: a static server for its folder, and
// the steps a test takes on the page (open it, upload, read what it shows and
// offers for download).
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
};
// What the server was asked for and does not hold.
const notFound = [];

function startServer(pageDir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(pageDir, path.normalize(name));
    if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      notFound.push(request.url);
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- driving the page -------------------------------------------------------------

async function openPage(browser, base, languages) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument((list) => {
    Object.defineProperty(navigator, 'languages', { get: () => list });
  }, languages || ['en-US', 'en']);
  await page.setViewport({ width: 1280, height: 900 });
  const log = { foreign: [], afterLoad: [], errors: [], loaded: false };
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    const own = url.startsWith(base) || url.startsWith('data:') || url.startsWith('blob:');
    if (!own) log.foreign.push(url);
    // A worker started again after Cancel reads its module from a data: URL.
    if (log.loaded && !url.startsWith('blob:') && !url.startsWith('data:')) log.afterLoad.push(url);
    if (own) request.continue(); else request.abort();
  });
  page.on('pageerror', (error) => log.errors.push(error.message));
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  await page.waitForSelector('body[data-state="ready"]', { timeout: 20000 });
  log.loaded = true;
  return { page, log };
}

// Uploads `file` and waits for the page to finish with it; returns the time
// from the upload to the page's answer, in milliseconds.
async function upload(page, file, timeout) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  const input = await page.$('#image-input');
  const started = Date.now();
  await input.uploadFile(file);
  await page.waitForSelector('body[data-state="done"]', { timeout: timeout || 30000 });
  return Date.now() - started;
}

async function textsOf(page, selector) {
  return page.$$eval(selector, (nodes) => nodes.map((n) => n.textContent));
}

// Every file link's download name and bytes, read back through its Blob URL.
async function linkedFiles(page, selector) {
  const entries = await page.$$eval(selector, async (links) => {
    const out = [];
    for (const link of links) {
      const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
      out.push([link.getAttribute('download'), btoa(binary)]);
    }
    return out;
  });
  return entries.map(([name, base64]) => [name, Buffer.from(base64, 'base64')]);
}

// The time of each entry of a zip, from its local headers (MS-DOS date and
// time, local time, to two seconds).
function zipEntryDates(bytes) {
  const dates = [];
  for (let at = 0; bytes.readUInt32LE(at) === 0x04034B50;) {
    const time = bytes.readUInt16LE(at + 10);
    const date = bytes.readUInt16LE(at + 12);
    dates.push(new Date((date >> 9) + 1980, (date >> 5 & 15) - 1, date & 31, time >> 11, time >> 5 & 63, (time & 31) * 2));
    at += 30 + bytes.readUInt16LE(at + 26) + bytes.readUInt16LE(at + 28) + bytes.readUInt32LE(at + 18);
  }
  return dates;
}

function sameFiles(actual, expected, what) {
  assert.deepEqual(actual.map(([name]) => name).sort(), [...expected.keys()].sort(), what + ': names');
  for (const [name, bytes] of actual) {
    assert.ok(Buffer.compare(bytes, expected.get(name)) === 0, what + ': the bytes of ' + name);
  }
}

// The page after cutting the damaged copy, its missing sector pointed at: the
// file list with the zero-filled file and the maps.
async function saveScreenshot(page, file) {
  await page.evaluate(() => document.activeElement.blur());
  await page.hover('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  const bottom = await page.$eval('#map-section', (n) => n.getBoundingClientRect().bottom + window.scrollY);
  const width = await page.evaluate(() => document.documentElement.clientWidth);
  await page.screenshot({ path: file, clip: { x: 0, y: 0, width, height: Math.ceil(bottom) + 16 },
                          captureBeyondViewport: true });
  console.log('screenshot: ' + file);
}

// Drops the files or folders at `paths` on the page as the desktop drops them
// (a synthetic DataTransfer cannot hold a folder), and waits for the page.
async function dropPaths(page, paths) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  const session = await page.createCDPSession();
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent', { type, x: 200, y: 200, data });
  }
  await session.detach();
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
}

// The page's table of where each disk was found, in the shape of
// d88info --set's (see nativeSet in page_test.js).
async function pageSet(page) {
  return page.evaluate(() => {
    const disks = {};
    for (const card of document.querySelectorAll('#set-table .set-disk')) {
      const [places, merged] = card.querySelectorAll('table');
      const rows = (table) => (table ? [...table.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent)) : []);
      const best = places ? [...places.tBodies[0].rows].findIndex((r) => r.cells[0].classList.contains('best')) : -1;
      disks[card.dataset.disk] = {
        places: rows(places).map(([name, disk, words]) => [name.replace(/ \u2014 best copy$/, ''), Number(disk), words]),
        best,
        merged: rows(merged).map(([name, length, words]) => [name, Number(length.replace(/,/g, '')), words]),
      };
    }
    const command = document.querySelector('#set-table .set-command');
    return { disks, command: command && command.textContent, counts: document.querySelector('#set-table .set-counts').textContent };
  });
}

// Clicks `selector` and waits for the work it starts to end.
async function clickAndWait(page, selector) {
  await page.click(selector);
  await page.waitForSelector('body[data-state="done"]', { timeout: 60000 });
}

// The headline: its one short line, its class, and the lines under it.
async function messageOf(page) {
  return page.evaluate(() => {
    const n = document.getElementById('message');
    const details = document.getElementById('verdict-details');
    return [n.textContent, n.className, details.hidden ? [] : [...details.children].map((li) => li.textContent)];
  });
}

module.exports = {
  notFound, startServer, openPage, upload, textsOf, linkedFiles, zipEntryDates, sameFiles, saveScreenshot,
  clickAndWait, messageOf, dropPaths, pageSet,
};
