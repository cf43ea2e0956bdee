// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core. Loads the page from file:// and from a static server on
// 127.0.0.1, cuts the demo image and damaged copies of it, and checks what the
// page shows and offers against what the native d88cut and d88info give on the
// same images; cancels the work on a slow image, and uses the page in both of
// its languages and from the keyboard alone. Run through web/test/run.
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
  const result = childProcess.spawnSync(program, args, { cwd, encoding: 'buffer', maxBuffer: 1 << 28 });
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

// make_demo_image's damaged copy: disk D's label off, MUS101 zero-filled.
const demoDamagedImage = path.join(work, 'damaged-demo.d88');
run(path.join(nativeDir, 'make_demo_image'), ['--damaged', demoDamagedImage], work);

// The first record of disk A's track 5 claims 0 records: no lookup on the
// track finds anything, though a listing shows all 16 records.
const countZero = Buffer.from(demoBytes);
countZero.writeUInt16LE(0, recordAt(countZero, 5, 1) + 4);
const countZeroImage = path.join(work, 'count-zero.d88');
fs.writeFileSync(countZeroImage, countZero);

// Slow to cut and to describe: 64 overlapping disks whose walks are long.
const hostileImage = path.join(work, 'hostile.d88');
run(path.join(nativeDir, 'bench', 'make_hostile_image'), ['64', hostileImage], work);
// One such disk: quick, but its --sectors report runs past what the page shows.
const longReportImage = path.join(work, 'long-report.d88');
run(path.join(nativeDir, 'bench', 'make_hostile_image'), ['1', longReportImage], work);

// Larger than a browser reads into memory; sparse, so it costs no disk space.
const hugeImage = path.join(work, 'huge.d88');
fs.closeSync(fs.openSync(hugeImage, 'w'));
fs.truncateSync(hugeImage, 3 * 2 ** 30);

// The demo's five disks as five images of one disk each, and as one zip (in a
// folder, beside an entry whose size in the zip's directory passes what a
// browser reads).
const diskImages = [];
for (let at = 0; at < demoBytes.length; at += le32(demoBytes, at + 0x1C)) {
  const file = path.join(work, 'disk-' + 'ABCDE'[diskImages.length] + '.d88');
  fs.writeFileSync(file, demoBytes.subarray(at, at + le32(demoBytes, at + 0x1C)));
  diskImages.push(file);
}
const setZipBytes = Buffer.from(fflate.zipSync(Object.assign(
  { set: Object.fromEntries(diskImages.map((f) => [path.basename(f), fs.readFileSync(f)])) },
  { 'huge.d88': new Uint8Array(4), empty: {} }), { level: 1 }));
// The last "huge.d88" is the name in the central directory, 46 bytes into its entry.
setZipBytes.writeUInt32LE(0xFFFFFFF0, setZipBytes.lastIndexOf('huge.d88') - 46 + 24);  // uncompressed size
const setZip = path.join(work, 'set.zip');
fs.writeFileSync(setZip, setZipBytes);

// Disk A dumped twice, each copy lacking sectors the other holds: one missing
// (renumbered) and one marked in the first, one short and one marked, its data
// lost, in the second.
const diskA = fs.readFileSync(diskImages[0]);
const dumpA1 = Buffer.from(diskA);
dumpA1[recordAt(dumpA1, 45, 3) + 2] = 78;
dumpA1[recordAt(dumpA1, 30, 5) + 8] = 0xE0;
const dumpA2 = Buffer.from(diskA);
dumpA2.writeUInt16LE(128, recordAt(dumpA2, 20, 16) + 14);
dumpA2[recordAt(dumpA2, 5, 7) + 8] = 0xE0;
dumpA2.fill(0xE5, recordAt(dumpA2, 5, 7) + 16, recordAt(dumpA2, 5, 8));  // its data lost
const dumpA1Image = path.join(work, 'first-a.d88');
const dumpA2Image = path.join(work, 'second-a.d88');
fs.writeFileSync(dumpA1Image, dumpA1);
fs.writeFileSync(dumpA2Image, dumpA2);
const mergedImage = path.join(work, 'merged-a.d88');
run(path.join(nativeDir, 'd88merge'), ['-o', mergedImage, dumpA1Image, dumpA2Image], work);
const mergedFiles = nativeCut(mergedImage);
for (const dump of [dumpA1Image, dumpA2Image]) {
  const files = nativeCut(dump);
  assert.ok([...mergedFiles].some(([name, bytes]) => Buffer.compare(bytes, files.get(name)) !== 0),
    'the native merge gives what ' + path.basename(dump) + ' alone does not');
}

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
  // A link the page has not yet given its Blob URL gets it as it is reached.
  const relinked = await page.$eval('a.file-link', (link) => {
    const url = link.href;
    link.setAttribute('href', '#');
    link.focus();
    return [url.startsWith('blob:'), link.href === url];
  });
  assert.deepEqual(relinked, [true, true], label + ': a link given its URL on focus');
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
  assert.match(hovered, /track 45, C 22 H 1 R 3 N 1: missing: no record has this ID: the lookup ended at record 15, whose record count is 16; file MUS101$/,
    label + ': hover');
  assert.equal(await page.$eval('#message', (n) => n.textContent),
    'Not all of the set: MUS101 is zero-filled after 512 of 1,024 bytes. 39 files were cut from \u201cdamaged.d88\u201d and are listed below.',
    label + ': damaged headline');
  const zeroFilledRows = await page.$$eval('td.state.zero-filled', (n) => n.map((c) =>
    [c.parentNode.cells[0].textContent, c.textContent, c.parentNode.nextElementSibling.textContent]));
  assert.deepEqual(zeroFilledRows, [['MUS101', 'zero-filled', 'after 512 of 1,024 bytes: the rest is zeros']],
    label + ': the zero-fill beside the file');
  assert.ok(await page.$eval('#zero-fill-explain', (n) => !n.hidden && n.offsetParent !== null),
    label + ': the zero-fill explained in text');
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

// The five disks chosen, dropped and zipped: one set, cut whole, each disk from its own image.
async function checkSet(page, label) {
  const names = diskImages.map((f) => path.basename(f));
  const headline = new RegExp('^39 files cut from “' + names.join(', ').replace(/\./g, '\\.') +
    '”: all 5 disks of the set found, every file complete\\. Disk A from “disk-A\\.d88”; ' +
    'B from “disk-B\\.d88”; C from');
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(...diskImages);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.deepEqual((await messageOf(page))[1], 'message ok', label + ': the set whole');
  assert.match((await messageOf(page))[0], headline, label + ': five chosen');
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES, label + ': set recognition lines');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' set files');
  const [zip] = await linkedFiles(page, '#zip-link');
  assert.equal(zip[0], 'set-files.zip', label + ': set zip name');
  sameFiles(Object.entries(fflate.unzipSync(new Uint8Array(zip[1]))).map(([n, b]) => [n, Buffer.from(b)]),
    demoFiles, label + ' set zip entries');
  assert.deepEqual(await textsOf(page, '#file-list .dumps'), names.map((n) => 'from “' + n + '”'),
    label + ': each disk\'s dump');

  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const [name, base64] of files) {
      transfer.items.add(new File([Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0))], name));
    }
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, diskImages.map((f) => [path.basename(f), fs.readFileSync(f).toString('base64')]));
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.match((await messageOf(page))[0], headline, label + ': five dropped');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' dropped set files');

  await upload(page, setZip);
  assert.match((await messageOf(page))[0], new RegExp('^Not all of the set: “huge\\.d88” in the zip was left ' +
    'out as too large\\. 39 files were cut from “set\\.zip” and are listed below\\. Disk A from ' +
    '“set/disk-A\\.d88”;'), label + ': zip of the set');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' zipped set files');
}

// Two damaged dumps of disk A: the disk cut from their merge, as d88merge then
// d88cut give it, and its map telling each sector's dump (in `screenshot`, when given).
async function checkMerged(page, label, screenshot) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(dumpA1Image, dumpA2Image);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  sameFiles(await linkedFiles(page, 'a.file-link'), mergedFiles, label + ' merged files');
  assert.match((await messageOf(page))[0], /Disk A merged from “first-a\.d88” and “second-a\.d88”\.$/,
    label + ': merged headline');
  const cells = await page.$$eval('#maps .map:first-child .cell', (nodes) =>
    nodes.map((c) => [Number(c.dataset.track), Number(c.dataset.r), c.dataset.dump, c.classList.contains('d1')]));
  assert.equal(cells.length, DEMO_TRACKS * SECTORS, label + ': merged cells');
  const fromSecond = cells.filter(([, , dump]) => dump === 'second-a.d88');
  assert.deepEqual(fromSecond.map(([t, r, , marked]) => [t, r, marked]).sort(), [[30, 5, true], [45, 3, true]],
    label + ': the sectors taken from the second dump');
  assert.ok(cells.every(([, , dump]) => dump === 'first-a.d88' || dump === 'second-a.d88'), label + ': every dump named');
  await page.hover('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /: present; file MUS101; from dump “second-a\.d88”$/,
    label + ': a sector\'s dump');
  if (screenshot) await saveScreenshot(page, screenshot);

  // A damaged disk found in one dump only is cut as from that dump alone.
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(dumpA1Image, diskImages[1]);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  sameFiles(await linkedFiles(page, 'a.file-link'), new Map([...nativeCut(dumpA1Image), ...nativeCut(diskImages[1])]),
    label + ' one dump a disk');
  assert.match((await messageOf(page))[0], /is zero-filled after 512 of 1,024 bytes.*Disk A from “first-a\.d88”; B from “disk-B\.d88”\.$/,
    label + ': one dump a disk, headline');
  await page.hover('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /: missing: .*; file MUS101$/,
    label + ': a sector no dump holds');
}

// Clicks `selector` and waits for the work it starts to end.
async function clickAndWait(page, selector) {
  await page.click(selector);
  await page.waitForSelector('body[data-state="done"]', { timeout: 60000 });
}

async function checkReport(page, label) {
  await clickAndWait(page, '#report-button');
  assert.equal(await page.$eval('#report', (n) => n.textContent), nativeReport(demoImage, false),
    label + ': report');
  await clickAndWait(page, '#sectors-box');
  assert.equal(await page.$eval('#report', (n) => n.textContent), nativeReport(demoImage, true),
    label + ': report with --sectors');
  assert.ok(await page.$eval('#report-cut', (n) => n.hidden), label + ': a short report is shown whole');
  await clickAndWait(page, '#sectors-box');
}

// A --sectors report past the page's cap: its first lines shown, the rest
// counted and offered whole as a download.
async function checkLongReport(page, label) {
  await upload(page, longReportImage);
  await clickAndWait(page, '#report-button');
  await clickAndWait(page, '#sectors-box');
  const whole = nativeReport(longReportImage, true);
  const shown = await page.$eval('#report', (n) => n.textContent);
  assert.ok(whole.length > (1 << 20) && shown.length <= (1 << 20) && shown.length > (1 << 19),
    label + ': the report shown is capped, ' + shown.length + ' of ' + whole.length + ' characters');
  assert.ok(whole.startsWith(shown) && shown.endsWith('\n'), label + ': the report shown is its first lines');
  const left = whole.slice(shown.length).split('\n').length - 1;
  const note = await page.$eval('#report-cut', (n) => (n.hidden ? '' : n.textContent));
  assert.match(note, new RegExp('and ' + left.toLocaleString('en-US') + ' more lines, not shown'), label);
  const [[name, bytes]] = await linkedFiles(page, '#report-download');
  assert.equal(name, 'long-report-d88info.txt', label + ': report download name');
  assert.equal(bytes.toString('latin1'), whole, label + ': the download is the whole report');
  await clickAndWait(page, '#sectors-box');
}

async function checkRefused(page, label) {
  const cases = [
    [textFile, /“notes\.txt” is no disk image this page reads/],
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

// A KryoFlux stream set of disk B, damaged, chosen file by file and as a zip,
// is cut as the native d88cut cuts it from one of its files.
const streamDir = path.join(work, 'streams-b');
fs.mkdirSync(streamDir);
run(path.join(nativeDir, 'make_capture'), ['--kryoflux', '--damaged', streamDir, 'B'], work);
const streamFiles = fs.readdirSync(streamDir).sort().map((name) => path.join(streamDir, name));
const streamCut = nativeCut(streamFiles[0]);
assert.ok(streamCut.size > 0, 'the native d88cut cuts disk B from its stream set');
const streamZip = path.join(work, 'streams-b.zip');
fs.writeFileSync(streamZip, Buffer.from(fflate.zipSync(Object.fromEntries(streamFiles.map(
  (file) => ['streams-b/' + path.basename(file), new Uint8Array(fs.readFileSync(file))])))));

async function checkStreams(page, label) {
  for (const chosen of [streamFiles, [streamZip]]) {
    await page.evaluate(() => { document.body.dataset.state = 'busy'; });
    await (await page.$('#image-input')).uploadFile(...chosen);
    await page.waitForSelector('body[data-state="done"]', { timeout: 60000 });
    sameFiles(await linkedFiles(page, 'a.file-link'), streamCut,
      label + ': stream set ' + (chosen.length > 1 ? 'files' : 'zip'));
  }
}

async function messageOf(page) {
  return page.$eval('#message', (n) => [n.textContent, n.className]);
}

// make_demo_image --damaged: the headline says what is missing, in the
// warning colour, and never that the set was cut whole.
async function checkTruthfulHeadline(page, label) {
  await upload(page, demoDamagedImage);
  const [text, kind] = await messageOf(page);
  assert.equal(text, 'Not all of the set: disk D was not found; MUS101 is zero-filled after 512 of 1,024 bytes. ' +
    '37 files were cut from \u201cdamaged-demo.d88\u201d and are listed below.', label + ': truthful headline');
  assert.equal(kind, 'message warn', label + ': headline in the warning colour');
  const colour = await page.$eval('#message', (n) => getComputedStyle(n).color);
  assert.equal(colour, 'rgb(138, 75, 0)', label + ': the warning colour');
  sameFiles(await linkedFiles(page, 'a.file-link'), nativeCut(demoDamagedImage), label + ' damaged demo files');
  assert.match(await page.$eval('#loaded-name', (n) => n.textContent), /^Image: \u201cdamaged-demo\.d88\u201d \(/,
    label + ': the loaded file named after the cut');
}

// The cells follow the lookup: a first record that claims 0 records hides the
// whole track from the cutter, so every cell of it is missing.
async function checkCountZero(page, label) {
  await upload(page, countZeroImage);
  const track5 = await page.$$eval('#maps .map:first-child .cell[data-track="5"]', (n) => n.map((c) => c.dataset.state));
  assert.deepEqual(track5, Array(16).fill('missing'), label + ': track 5 with a count of 0');
  const track6 = await page.$$eval('#maps .map:first-child .cell[data-track="6"]', (n) => n.map((c) => c.dataset.state));
  assert.deepEqual(track6, Array(16).fill('present'), label + ': track 6');
  await page.hover('#maps .map:first-child .cell[data-track="5"][data-r="9"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent),
    /track 5, C 2 H 1 R 9 N 1: missing: the lookup ended at record 0, whose record count is 0; file /, label);
  sameFiles(await linkedFiles(page, 'a.file-link'), nativeCut(countZeroImage), label + ' count-zero files');
  assert.match((await messageOf(page))[0], /^Not all of the set: .*DRIVER.* not cut \(the first sector is missing or short\)/, label + ': headline');
}

async function checkTooLarge(page, label) {
  await upload(page, hugeImage);
  assert.equal((await messageOf(page))[0],
    '\u201chuge.d88\u201d is too large for this browser (3.0 GB; at most 2 GB). Nothing was cut.', label);
}

// The slow image: progress moves, the page answers, Cancel stops the work and
// the next image is cut as usual.
async function checkCancel(page, label) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(hostileImage);
  await page.waitForFunction(() => /^Drawing the maps: disk \d+ of 64/.test(document.getElementById('message').textContent),
    { timeout: 60000 });
  const first = (await messageOf(page))[0];
  const asked = Date.now();
  await page.waitForFunction((before) => document.getElementById('message').textContent !== before,
    { timeout: 10000 }, first);
  const answered = Date.now() - asked;
  assert.ok(answered < 2000, label + ': progress moves (' + answered + ' ms)');
  assert.equal(await page.$eval('#cancel-button', (n) => n.hidden), false, label + ': Cancel shown');
  await page.click('#cancel-button');
  await page.waitForSelector('body[data-state="cancelled"]', { timeout: 5000 });
  const [text, kind] = await messageOf(page);
  assert.equal(text, 'Cancelled: \u201chostile.d88\u201d was not finished. Choose an image to start again.', label);
  assert.equal(kind, 'message warn', label + ': cancelled');
  assert.ok(await page.$eval('#cancel-button', (n) => n.hidden), label + ': Cancel gone');
  await page.waitForSelector('#image-input:not([disabled])', { timeout: 20000 });
  await upload(page, demoImage);
  assert.match((await messageOf(page))[0], /^39 files cut from “demo\.d88”/, label + ': after Cancel');
}

// Every key of one table in the other, and each of them the same kind of value.
function sameShape(a, b, where) {
  assert.deepEqual(Object.keys(a).sort(), Object.keys(b).sort(), 'strings: the keys of ' + where);
  for (const key of Object.keys(a)) {
    assert.equal(typeof a[key], typeof b[key], 'strings: ' + where + '.' + key);
    if (typeof a[key] === 'object') sameShape(a[key], b[key], where + '.' + key);
  }
}

async function checkLanguages(browser, base) {
  const { page, log } = await openPage(browser, base, ['ja-JP', 'ja', 'en']);
  const tables = await page.evaluate(() => {
    const shape = (t) => Object.fromEntries(Object.entries(t).map(([k, v]) =>
      [k, typeof v === 'object' ? shape(v) : typeof v === 'function' ? 'function' : 'string']));
    return [shape(D88CUT_STRINGS.en), shape(D88CUT_STRINGS.ja)];
  });
  sameShape(tables[0], tables[1], 'en and ja');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja', 'ja: lang from navigator.languages');
  assert.equal(await page.$eval('#message', (n) => n.textContent), '準備ができました。イメージを選んでください。');
  await upload(page, demoImage);
  assert.equal((await messageOf(page))[0],
    '「demo.d88」から 39 個のファイルを切り出しました。セットの 5 枚すべてが見つかり、すべてのファイルが完全です。');
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES, 'ja: recognition lines decoded');
  await upload(page, damagedImage);
  assert.equal((await messageOf(page))[0], 'セットはそろっていません: MUS101 は 1,024 バイト中 512 バイトより後がゼロで埋まっています。' +
    '「damaged.d88」から切り出せた 39 個のファイルを下に示します。');
  const empty = await page.$$eval('[data-text]', (n) => n.filter((e) => !e.textContent.trim()).map((e) => e.dataset.text));
  assert.deepEqual(empty, [], 'ja: every text filled');
  await page.hover('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /トラック 45、C 22 H 1 R 3 N 1: なし/);
  await saveScreenshot(page, path.join(outDir, 'screenshot-ja.png'));

  // The switch: the same results, in English.
  await page.click('#lang-button');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en', 'switch: lang');
  assert.equal((await messageOf(page))[0],
    'Not all of the set: MUS101 is zero-filled after 512 of 1,024 bytes. 39 files were cut from \u201cdamaged.d88\u201d and are listed below.');
  assert.equal(await page.$eval('#map-heading', (n) => n.textContent), 'Sector maps');
  assert.equal(await page.$eval('#lang-button', (n) => n.textContent), '日本語');
  await page.click('#lang-button');
  assert.equal(await page.$eval('#map-heading', (n) => n.textContent), 'セクターマップ');
  assert.deepEqual(log.errors, [], 'ja: errors in the page');
  await page.close();
}

// Keyboard alone: Tab to the chooser, Enter opens it; after the cut, the skip
// link is the first stop and leads to the maps.
async function checkKeyboard(browser, base) {
  const { page, log } = await openPage(browser, base);
  await page.bringToFront();
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'lang-button', 'keyboard: first stop');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'image-input', 'keyboard: second stop');
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  const choosing = page.waitForFileChooser({ timeout: 5000 });
  // A round trip, so that the browser intercepts the chooser before Enter opens it.
  await page.evaluate(() => 0);
  await page.keyboard.press('Enter');
  const chooser = await choosing;
  await chooser.accept([demoImage]);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.match((await messageOf(page))[0], /^39 files cut from “demo\.d88”/, 'keyboard: cut');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const skip = await page.evaluate(() => {
    const node = document.activeElement;
    const box = node.getBoundingClientRect();
    return [node.id, node.textContent, box.top >= 0 && box.height > 0];
  });
  assert.deepEqual(skip, ['skip-link', 'Skip to the sector maps', true], 'keyboard: the skip link, shown on focus');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'map-heading', 'keyboard: at the maps');
  await page.keyboard.press('Tab');
  const cell = await page.evaluate(() => [document.activeElement.closest('.map') === document.querySelector('#maps .map'),
    document.activeElement.dataset.track, document.activeElement.dataset.r]);
  assert.deepEqual(cell, [true, '0', '1'], 'keyboard: the first cell of the first map');
  await page.keyboard.press('ArrowDown');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /track 1, C 0 H 1 R 1 N 1: present/);
  assert.deepEqual(log.errors, [], 'keyboard: errors in the page');
  await page.close();
}

// Where no worker can be made, the module runs on the page's thread, without Cancel.
async function checkWithoutWorker(browser, base) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.evaluateOnNewDocument(() => {
    window.Worker = function () { throw new DOMException('no workers here', 'SecurityError'); };
  });
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  await page.waitForSelector('body[data-state="ready"]', { timeout: 20000 });
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(demoImage);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.match((await messageOf(page))[0], /^39 files cut from “demo\.d88”/, 'no worker: cut');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, 'no worker: files');
  assert.ok(await page.$eval('#cancel-button', (n) => n.hidden), 'no worker: no Cancel');
  await clickAndWait(page, '#report-button');
  assert.equal(await page.$eval('#report', (n) => n.textContent), nativeReport(demoImage, false), 'no worker: report');
  assert.deepEqual(errors, [], 'no worker: errors in the page');
  await page.close();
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
      await checkTruthfulHeadline(page, label);
      await checkCountZero(page, label);
      await checkCancel(page, label);
      await checkRefused(page, label);
      await checkTooLarge(page, label);
      await checkDrop(page, label);
      await checkDump(page, label);
      await checkStreams(page, label);
      await checkSet(page, label);
      await checkMerged(page, label, base.startsWith('http') && path.join(outDir, 'screenshot-merged.png'));
      await checkDemo(page, label + ' (again, without reload)');
      assert.deepEqual(log.foreign, [], label + ': requests to other addresses');
      assert.deepEqual(log.afterLoad, [], label + ': requests after load');
      assert.deepEqual(log.errors, [], label + ': errors in the page');
      console.log(label + ': all checks passed');
      await page.close();
    }
    const base = origins[1][1];
    const { page: reportPage } = await openPage(browser, base);
    await checkLongReport(reportPage, 'long report');
    await reportPage.close();
    await checkLanguages(browser, base);
    await checkKeyboard(browser, origins[0][1]);
    await checkWithoutWorker(browser, origins[0][1]);
    console.log('the long report, languages, keyboard, no worker: all checks passed');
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
