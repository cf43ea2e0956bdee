// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core. Loads the page from file:// and from a static server on
// 127.0.0.1, cuts the demo image and a damaged copy of it, and checks what the
// page shows and offers against what the native d88cut and d88info give on the
// same images. Run through web/test/run.
'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const fflate = require('fflate');
const puppeteer = require('puppeteer-core');

function option(name) {
  const at = process.argv.indexOf('--' + name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error('missing --' + name);
  return path.resolve(process.argv[at + 1]);
}

const pageDir = option('page');
const nativeDir = option('native');
const outDir = option('out');
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';

const RECOGNITION_LINES = [
  'Disk A (オープニングディスク)を認識しました.',
  'Disk B (シナリオディスク1)を認識しました.',
  'Disk C (シナリオディスク2)を認識しました.',
  'Disk D (メイキングディスク)を認識しました.',
  'Disk E (ユーザーディスク)を認識しました.',
];
const DEMO_FILE_COUNT = 39;
const DEMO_TRACKS = 80;
const SECTORS = 16;

// ---- the images and what the native programs make of them -------------------

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'd88cut-page-test-'));

function run(program, args, cwd) {
  const result = childProcess.spawnSync(program, args, { cwd, encoding: 'buffer' });
  if (result.status !== 0) {
    throw new Error(program + ' ' + args.join(' ') + ' failed: ' + result.stderr.toString());
  }
  return result.stdout;
}

// The files d88cut writes from `image`, name -> bytes.
function nativeCut(image) {
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  run(path.join(nativeDir, 'd88cut'), [image], folder);
  const files = new Map();
  for (const name of fs.readdirSync(folder)) files.set(name, fs.readFileSync(path.join(folder, name)));
  return files;
}

// d88info's report, with the image named by its file name as the page names it.
function nativeReport(image, sectors) {
  const args = sectors ? ['--sectors', path.basename(image)] : [path.basename(image)];
  return run(path.join(nativeDir, 'd88info'), args, path.dirname(image)).toString('latin1');
}

const le32 = (b, at) => b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (b[at + 3] << 24 >>> 0);
// Where record R of `track` of the disk at offset 0 starts: the demo lays out
// each track as 16 records of a 16-byte header and 256 data bytes, in R order.
function recordAt(image, track, r) {
  return le32(image, 0x20 + 4 * track) + (r - 1) * (16 + 256);
}

const demoImage = path.join(work, 'demo.d88');
run(path.join(nativeDir, 'make_demo_image'), [demoImage], work);
const demoBytes = fs.readFileSync(demoImage);

// Disk A with one sector missing (renumbered), one short and two marked.
const DAMAGE = [
  { track: 45, r: 3, state: 'missing', file: 'MUS101' },
  { track: 20, r: 16, state: 'short' },
  { track: 30, r: 5, state: 'marked' },
  { track: 31, r: 6, state: 'marked' },
];
const damaged = Buffer.from(demoBytes);
damaged[recordAt(damaged, 45, 3) + 2] = 78;           // R 3 recorded as R 78
const shortRecord = recordAt(damaged, 20, 16);          // last of its track
damaged[shortRecord + 14] = 128;                        // data size 128, le16
damaged[shortRecord + 15] = 0;
damaged[recordAt(damaged, 30, 5) + 8] = 0xE0;          // read status
damaged[recordAt(damaged, 31, 6) + 7] = 0x10;          // deleted-data mark
const damagedImage = path.join(work, 'damaged.d88');
fs.writeFileSync(damagedImage, damaged);

const textFile = path.join(work, 'notes.txt');
fs.writeFileSync(textFile, 'These are notes about a disk, not a disk image.\n'.repeat(60));
const emptyFile = path.join(work, 'empty.d88');
fs.writeFileSync(emptyFile, Buffer.alloc(0));
// Disk A alone, one byte of its label changed: a D88 image with no disk of the set.
const otherBytes = Buffer.from(demoBytes.subarray(0, le32(demoBytes, 0x1C)));
otherBytes[recordAt(otherBytes, 0, 16) + 16 + 3] ^= 0x01;
const otherImage = path.join(work, 'other.d88');
fs.writeFileSync(otherImage, otherBytes);

// Disk A as a TeleDisk image with advanced compression.
const dumpImage = path.join(work, 'disk-a.td0');
run(path.join(nativeDir, 'make_dump'), ['td0-advanced', dumpImage, 'A'], work);
const dumpFiles = nativeCut(dumpImage);
assert.equal(dumpFiles.size, 16, 'the native d88cut cuts disk A from its TeleDisk image');

const demoFiles = nativeCut(demoImage);
const damagedFiles = nativeCut(damagedImage);
assert.equal(demoFiles.size, DEMO_FILE_COUNT, 'the native d88cut cuts the demo image');

// ---- a static server for the page ---------------------------------------------

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

function startServer() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(pageDir, path.normalize(name));
    if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- driving the page -------------------------------------------------------------

async function openPage(browser, base) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const log = { foreign: [], afterLoad: [], errors: [], loaded: false };
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    const own = url.startsWith(base) || url.startsWith('data:') || url.startsWith('blob:');
    if (!own) log.foreign.push(url);
    if (log.loaded && !url.startsWith('blob:')) log.afterLoad.push(url);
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
async function upload(page, file) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  const input = await page.$('#image-input');
  const started = Date.now();
  await input.uploadFile(file);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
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

function sameFiles(actual, expected, what) {
  assert.deepEqual(actual.map(([name]) => name).sort(), [...expected.keys()].sort(), what + ': names');
  for (const [name, bytes] of actual) {
    assert.ok(Buffer.compare(bytes, expected.get(name)) === 0, what + ': the bytes of ' + name);
  }
}

async function checkDemo(page, label) {
  const ms = await upload(page, demoImage);
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES, label + ': recognition lines');
  assert.deepEqual(await textsOf(page, '#warnings li'), [], label + ': no warnings');
  const files = await linkedFiles(page, 'a.file-link');
  assert.equal(files.length, DEMO_FILE_COUNT, label + ': file links');
  sameFiles(files, demoFiles, label + ' demo files');
  const [zip] = await linkedFiles(page, '#zip-link');
  assert.match(zip[0], /^demo-files\.zip$/, label + ': zip name');
  const entries = Object.entries(fflate.unzipSync(new Uint8Array(zip[1])))
    .map(([name, bytes]) => [name, Buffer.from(bytes)]);
  sameFiles(entries, demoFiles, label + ' zip entries');
  const states = await page.$$eval('#maps .cell', (cells) => cells.map((c) => c.dataset.state));
  assert.equal(states.length, 5 * DEMO_TRACKS * SECTORS, label + ': map cells');
  assert.ok(states.every((s) => s === 'present'), label + ': every demo sector present');
  assert.match(await page.$eval('#message', (n) => n.textContent), /^39 files cut from/);
  return ms;
}

async function checkDamaged(page, label) {
  await upload(page, damagedImage);
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES, label + ': damaged lines');
  const warnings = await textsOf(page, '#warnings li');
  assert.ok(warnings.includes('d88cut: MUS101: only 512 of 1024 bytes could be read; the rest is zero-filled'),
    label + ': zero-fill warning, got ' + JSON.stringify(warnings));
  sameFiles(await linkedFiles(page, 'a.file-link'), damagedFiles, label + ' damaged files');
  const cells = await page.$$eval('#maps .map:first-child .cell', (nodes) =>
    nodes.map((c) => [Number(c.dataset.track), Number(c.dataset.r), c.dataset.state, c.dataset.file]));
  assert.equal(cells.length, DEMO_TRACKS * SECTORS, label + ': disk 0 cells');
  assert.equal(await page.$$eval('#maps .cell', (n) => n.length), 5 * DEMO_TRACKS * SECTORS);
  const odd = cells.filter(([, , state]) => state !== 'present');
  assert.deepEqual(odd.map(([t, r, s]) => [t, r, s]).sort(),
    DAMAGE.map((d) => [d.track, d.r, d.state]).sort(), label + ': damaged cells');
  const missing = cells.find(([t, r]) => t === 45 && r === 3);
  assert.equal(missing[3], 'MUS101', label + ': the missing sector belongs to MUS101');
  const zeroFilled = await page.$$eval('td.state.zero-filled', (n) => n.map((c) => c.parentNode.textContent));
  assert.ok(zeroFilled.some((t) => t.startsWith('MUS101')), label + ': MUS101 shown zero-filled');

  // Hovering names the sector; the keyboard moves through the map.
  await page.hover('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  const hovered = await page.$eval('#cell-info', (n) => n.textContent);
  assert.match(hovered, /track 45, C 22 H 1 R 3 N 1: missing; file MUS101/, label + ': hover');
  await page.focus('#maps .map:first-child .cell[data-track="0"][data-r="1"]');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowRight', 'PageDown']) await page.keyboard.press(key);
  const focused = await page.evaluate(() => [document.activeElement.dataset.track, document.activeElement.dataset.r]);
  assert.deepEqual(focused, ['12', '2'], label + ': arrow keys');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /track 12, C 6 H 0 R 2 N 1: present/);
  await page.hover('#maps .map:first-child .cell[data-track="30"][data-r="5"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /marked by the dumper: read status 0xE0/);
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

// Drops the demo image on the page, as a file dragged from the desktop.
async function checkDrop(page, label) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await page.evaluate((base64) => {
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'dropped.d88'));
    document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, demoBytes.toString('base64'));
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.match(await page.$eval('#message', (n) => n.textContent), /^39 files cut from “dropped\.d88”/,
    label + ': dropped image');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' dropped files');
}

async function checkReport(page, label) {
  await page.click('#report-button');
  assert.equal(await page.$eval('#report', (n) => n.textContent), nativeReport(demoImage, false),
    label + ': report');
  await page.click('#sectors-box');
  assert.equal(await page.$eval('#report', (n) => n.textContent), nativeReport(demoImage, true),
    label + ': report with --sectors');
  await page.click('#sectors-box');
}

async function checkRefused(page, label) {
  const cases = [
    [textFile, /“notes\.txt” is not a D88 image/],
    [emptyFile, /“empty\.d88” is empty/],
    [otherImage, /“other\.d88” holds 1 disk, none of them a disk of the set/],
  ];
  for (const [file, message] of cases) {
    await upload(page, file);
    assert.match(await page.$eval('#message', (n) => n.textContent), message, label + ': ' + file);
    assert.equal(await page.$$eval('a.file-link', (n) => n.filter((a) => a.offsetParent).length), 0,
      label + ': no file links for ' + file);
  }
}

// A dump of another format is cut as the native d88cut cuts it.
async function checkDump(page, label) {
  await upload(page, dumpImage);
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES.slice(0, 1),
    label + ': the TeleDisk image\'s recognition line');
  sameFiles(await linkedFiles(page, 'a.file-link'), dumpFiles, label + ' TeleDisk image files');
}

async function main() {
  const server = await startServer();
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    args: ['--no-sandbox', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-default-apps'],
  });
  const origins = [
    ['file://', pathToFileURL(pageDir).href + '/'],
    ['http://127.0.0.1', 'http://127.0.0.1:' + server.address().port + '/'],
  ];
  try {
    for (const [label, base] of origins) {
      const { page, log } = await openPage(browser, base);
      const ms = await checkDemo(page, label);
      const ownMs = await page.$eval('#timing', (n) => n.dataset.ms);
      console.log(label + ': upload to file list on the demo image: ' + ms + ' ms ' +
                  '(the page\'s own measure: ' + ownMs + ' ms)');
      await checkReport(page, label);
      await checkDamaged(page, label);
      if (base.startsWith('http')) await saveScreenshot(page, path.join(outDir, 'screenshot.png'));
      await checkRefused(page, label);
      await checkDrop(page, label);
      await checkDump(page, label);
      await checkDemo(page, label + ' (again, without reload)');
      assert.deepEqual(log.foreign, [], label + ': requests to other addresses');
      assert.deepEqual(log.afterLoad, [], label + ': requests after load');
      assert.deepEqual(log.errors, [], label + ': errors in the page');
      console.log(label + ': all checks passed');
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
