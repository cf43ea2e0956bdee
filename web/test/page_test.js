// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core. Loads the page from file:// and from a static server on
// 127.0.0.1, cuts the demo image and damaged copies of it, and checks what the
// page shows and offers against what the native d88cut and d88info give on the
// same images; cancels the work on a slow image, and uses the page in both of
// its languages and from the keyboard alone. Run through web/test/run. The
// images are made by test_images.js; page_driver.js holds the steps on the page.
'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { pathToFileURL } = require('url');
const fflate = require('fflate');
const puppeteer = require('puppeteer-core');
const makeImages = require('./test_images');
const {
  notFound, startServer, openPage, upload, textsOf, linkedFiles, zipEntryDates, sameFiles, saveScreenshot,
  clickAndWait, messageOf, dropPaths, pageSet,
} = require('./page_driver');

function option(name) {
  const at = process.argv.indexOf('--' + name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error('missing --' + name);
  return path.resolve(process.argv[at + 1]);
}

const pageDir = option('page');
const nativeDir = option('native');
const outDir = option('out');
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
// --shipped: the page as unpacked from its zip, opened from file:// alone.
const shippedOnly = process.argv.includes('--shipped');
// --also-shipped DIR: after the whole test of --page, DIR's page as shipped, in the same browser.
const alsoShipped = process.argv.includes('--also-shipped') ? option('also-shipped') : null;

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

const {
  work, run, nativeCut, nativeReport, demoImage, demoBytes, DAMAGE, damagedImage, textFile, emptyFile, otherImage,
  dumpImage, dumpFiles, demoDamagedImage, countZeroImage, hostileImage, longReportImage, hugeImage, diskImages,
  setZip, shiftJisNameImage, dumpA1Image, dumpA2Image, mergedFiles, tripleA, demoFiles, damagedFiles, markedImage, folder, setLzh, set7z, nestedZip, shortLzh,
  readmeSetZip, archiveFolder, otherImage2,
} = makeImages(nativeDir);
assert.equal(demoFiles.size, DEMO_FILE_COUNT, 'the native d88cut cuts the demo image');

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
  const dated = zipEntryDates(zip[1]);
  assert.equal(dated.length, DEMO_FILE_COUNT, label + ': zip entries dated');
  for (const date of dated) {
    assert.ok(Math.abs(date - Date.now()) < 10 * 60 * 1000, label + ': a zip entry dated ' + date + ', not at the cut');
  }
  const entries = Object.entries(fflate.unzipSync(new Uint8Array(zip[1])))
    .map(([name, bytes]) => [name, Buffer.from(bytes)]);
  sameFiles(entries, demoFiles, label + ' zip entries');
  const states = await page.$$eval('#maps .cell', (cells) => cells.map((c) => c.dataset.state));
  assert.equal(states.length, 5 * DEMO_TRACKS * SECTORS, label + ': map cells');
  assert.ok(states.every((s) => s === 'present'), label + ': every demo sector present');
  const labels = await page.$$eval('#maps .cell.label', (cells) => cells.map((c) => [c.dataset.track, c.dataset.r]));
  assert.deepEqual(labels, Array(5).fill(['0', '16']), label + ': the label sector marked on each map');
  assert.deepEqual((await messageOf(page)).slice(0, 2), ['All 39 files of the set complete.', 'message ok'],
    label + ': the headline');
  assert.match((await messageOf(page))[2][0], /^39 files cut from/, label + ': the headline\'s first line');
  return ms;
}

async function checkDamaged(page, label) {
  await upload(page, damagedImage);
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES, label + ': damaged lines');
  const warnings = await textsOf(page, '#warnings li');
  assert.ok(warnings.includes('d88cut: MUS101: only 512 of 1024 bytes could be read; the rest is zero-filled'),
    label + ': zero-fill warning, got ' + JSON.stringify(warnings));
  sameFiles(await linkedFiles(page, 'a.file-link'), damagedFiles, label + ' damaged files');
  // The lookups' cells, and the one record no lookup reaches (R 78).
  const cells = await page.$$eval('#maps .map:first-child .cell[data-r]', (nodes) =>
    nodes.map((c) => [Number(c.dataset.track), Number(c.dataset.r), c.dataset.state, c.dataset.file]));
  assert.equal(cells.length, DEMO_TRACKS * SECTORS, label + ': disk 0 cells');
  assert.equal(await page.$$eval('#maps .cell[data-r]', (n) => n.length), 5 * DEMO_TRACKS * SECTORS);
  assert.deepEqual(await page.$$eval('#maps .cell:not([data-r])', (n) => n.map((c) =>
    [c.dataset.track, c.dataset.column, c.dataset.record, c.dataset.state])), [['45', '2', '2', 'unreached']],
    label + ': the renumbered record in its place');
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
  assert.match(hovered, /track 45, C 22 H 1 R 3 N 1: missing: no record has this ID: the lookup ended at record 15, whose record count is 16; file MUS101 \(zero-filled\)$/,
    label + ': hover');
  assert.deepEqual(await messageOf(page), ['1 of the set\'s 39 files incomplete.', 'message warn',
    ['39 files were cut from \u201cdamaged.d88\u201d and are listed below.', 'MUS101 is zero-filled after 512 of 1,024 bytes']],
  label + ': damaged headline');
  const zeroFilledRows = await page.$$eval('td.state.zero-filled', (n) => n.map((c) =>
    [c.parentNode.cells[0].textContent, c.textContent, c.parentNode.nextElementSibling.textContent]));
  // The file's account in d88info's words.
  assert.deepEqual(zeroFilledRows, [['MUS101', 'zero-filled', 'zero-filled after 512 of 1024 bytes: the disk holds ' +
    'no sector C 22 H 1 R 3 N 1 on track 45: no record has this ID; the lookup ended at record 15, whose record ' +
    'count is 16']],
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
  await page.hover('#maps .map:first-child .cell[data-track="0"][data-r="16"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent),
    /^Disk 0, track 0, C 0 H 0 R 16 N 1: present; the label sector; in no file$/, label + ': the label sector named');
}


// The sector view of the damaged demo's marked (track 30 R 5), deleted (track
// 31 R 6) and renumbered (track 45, R 78) records: each record as the native
// d88info --sectors lists it, its hex and Shift_JIS columns the image's bytes;
// chosen by the mouse and by the keyboard. Leaves screenshots of the view and
// the map in both languages at both sizes in `shots` (a prefix), when given.
async function checkSectorView(page, label, shots) {
  const listing = nativeReport(damagedImage, true, false);
  const image = fs.readFileSync(damagedImage);
  const recordLines = (track) => {
    const at = listing.indexOf('  track ' + track + ', ');
    return listing.slice(at).split('\n').slice(1, 17).map((line) => line.trim());
  };
  const openCell = async (selector, byKeyboard) => {
    if (byKeyboard) {
      await page.focus(selector);
      await page.keyboard.press('Enter');
    } else {
      await page.click(selector);
    }
    await page.waitForSelector('#sector-view table.sector-bytes:not(.pending)', { timeout: 10000 });
  };
  const cases = [
    { selector: '.cell[data-track="30"][data-r="5"]', track: 30, position: 4, words: /^no address mark \(0xE0\)$/ },
    { selector: '.cell[data-track="31"][data-r="6"]', track: 31, position: 5, deleted: true, words: /^normal \(0x00\)$/ },
    { selector: '.cell[data-track="45"][data-column="2"]', track: 45, position: 2, words: /^normal \(0x00\)$/ },
  ];
  for (const [k, c] of cases.entries()) {
    await openCell('#maps .map:first-child ' + c.selector, k === 1);
    const view = await page.$eval('#sector-view', (node) => ({
      fields: Object.fromEntries([...node.querySelectorAll('.sector-fields dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent])),
      hex: [...node.querySelectorAll('td.hex span')].map((n) => n.textContent).join(''),
      ascii: [...node.querySelectorAll('td.ascii span')].map((n) => n.textContent).join(''),
      sjis: [...node.querySelectorAll('td.sjis span')].map((n) => [Number(n.dataset.at), Number(n.dataset.length), n.textContent, 'none' in n.dataset]),
      inFile: node.querySelectorAll('td.hex span.in-file').length,
    }));
    // The record as d88info lists it: C H R N, size and status.
    const line = recordLines(c.track)[c.position];
    const [, chrn, size, status] = line.match(/^C (\d+ H \d+ R \d+ N \d+), (\d+) bytes(?:, status (0x[0-9A-F]+))?/) || [];
    assert.equal(view.fields['C H R N'], chrn.replace(/ [HRN] /g, ' '), label + ' sector ' + k + ': C H R N, as d88info lists it');
    assert.equal(view.fields.Data, size + ' bytes', label + ' sector ' + k + ': size');
    assert.match(view.fields.Status, c.words, label + ' sector ' + k + ': status in words');
    if (status) assert.ok(view.fields.Status.includes(status), label + ' sector ' + k + ': the status d88info gives');
    assert.equal(view.fields['Deleted-data mark'], c.deleted ? 'yes: deleted data (0x10)' : 'none', label + ' sector ' + k + ': deleted mark');
    // The bytes: where the page says the record lies in the image.
    const place = view.fields.Place.match(/record at ([\d,]+) \(0x[0-9A-F]+\) in the image, its data at 0x([0-9A-F]+)/);
    assert.ok(place, label + ' sector ' + k + ': the place, got ' + view.fields.Place);
    const data = Number.parseInt(place[2], 16);
    assert.equal(image[Number(place[1].replace(/,/g, '')) + 2], Number(chrn.split(' R ')[1].split(' ')[0]), label + ': the record header at its place');
    const bytes = image.subarray(data, data + Number(size));
    assert.equal(view.hex, bytes.toString('hex').toUpperCase(), label + ' sector ' + k + ': hex column');
    assert.equal(view.ascii, [...bytes].map((b) => (b >= 0x20 && b < 0x7F ? String.fromCharCode(b) : '.')).join(''));
    // The Shift_JIS column covers every byte once, each character decoded from its own bytes.
    const decoder = new TextDecoder('shift_jis');
    let next = 0;
    for (const [at, length, text, none] of view.sjis) {
      assert.equal(at, next, label + ' sector ' + k + ': Shift_JIS column in order');
      if (!none) assert.equal(text, decoder.decode(bytes.subarray(at, at + length)), label + ' sector ' + k + ': Shift_JIS at ' + at);
      next = at + length;
    }
    assert.equal(next, bytes.length, label + ' sector ' + k + ': Shift_JIS column covers the record');
    assert.equal(view.inFile > 0, view.fields.File.startsWith('file '), label + ' sector ' + k + ': the bytes of its file marked');
  }
  // Kana and kanji in the Shift_JIS column, JIS X 0201 kana included.
  const characters = await page.evaluate(() => d88cutSectorView.shiftJisCharacters(
    Uint8Array.from([0x83, 0x65, 0xB1, 0x41, 0x88, 0x9F, 0x80, 0x82])).map((ch) => [ch.at, ch.length, ch.text]));
  assert.deepEqual(characters, [[0, 2, '\u30C6'], [2, 1, '\uFF71'], [3, 1, 'A'], [4, 2, '\u4E9C'], [6, 1, null], [7, 1, null]],
    label + ': Shift_JIS characters');
  if (!shots) return;
  for (const [width, height] of [[1280, 900], [390, 844]]) {
    await page.setViewport({ width, height });
    for (const language of ['en', 'ja']) {
      if (await page.evaluate(() => document.documentElement.lang) !== language) await page.click('#lang-button');
      await page.waitForFunction((l) => document.documentElement.lang === l, {}, language);
      await page.waitForSelector('#sector-view table.sector-bytes:not(.pending)');
      if (language === 'ja') {
        assert.match(await page.$eval('#sector-view .sector-fields', (n) => n.textContent), /削除データ|正常/, label + ': the view in Japanese');
      }
      // A new width lays the maps out again: the section is measured once it stands.
      await page.waitForFunction(() => document.querySelector('#map-section').getBoundingClientRect().height > 0);
      const top = await page.$eval('#map-section', (n) => n.getBoundingClientRect().top + window.scrollY);
      const bottom = await page.$eval('#map-section', (n) => n.getBoundingClientRect().bottom + window.scrollY);
      const file = shots + '-' + language + '-' + width + '.png';
      await page.screenshot({ path: file, clip: { x: 0, y: top, width, height: Math.min(bottom - top, 2400) }, captureBeyondViewport: true });
      console.log('screenshot: ' + file);
    }
  }
  await page.setViewport({ width: 1280, height: 900 });
  if (await page.evaluate(() => document.documentElement.lang) !== 'en') await page.click('#lang-button');
}

// A disk named in Shift_JIS: its name as written, on the page's map, in the
// page's report and in the native d88info where the locale holds it.
async function checkShiftJisName(page, label) {
  await upload(page, shiftJisNameImage);
  assert.equal(await page.$eval('#maps .map:first-child .disk-name', (n) => n.textContent), '"\u30C6\u30B9\u30C8\u3000\uFF83\uFF9E\uFF68\uFF7D\uFF78\\x80"',
    label + ': the disk name decoded on the map');
  await clickAndWait(page, '#report-button');
  const line = '  name:   "\u30C6\u30B9\u30C8\u3000\uFF83\uFF9E\uFF68\uFF7D\uFF78\\x80"';
  assert.ok((await page.$eval('#report', (n) => n.textContent)).includes(line), label + ': the name in the page\'s report');
  const env = { ...process.env, LC_ALL: 'C.UTF-8' };
  const native = run(path.join(nativeDir, 'd88info'), [path.basename(shiftJisNameImage)], path.dirname(shiftJisNameImage), env).toString('utf8');
  assert.ok(native.includes(line), label + ': the name in d88info, got ' + native.split('\n')[4]);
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
  assert.match((await messageOf(page))[2][0], /^39 files cut from “dropped\.d88”/, label + ': dropped image');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' dropped files');
}

// The five disks chosen, dropped and zipped: one set, cut whole, each disk from its own image.
async function checkSet(page, label) {
  const names = diskImages.map((f) => path.basename(f));
  const headline = new RegExp('^39 files cut from “' + names.join(', ').replace(/\./g, '\\.') +
    '”: all 5 disks of the set found, every file complete\\.\nDisk A from “disk-A\\.d88”; ' +
    'B from “disk-B\\.d88”; C from');
  const told = async () => (await messageOf(page))[2].join('\n');
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(...diskImages);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.deepEqual((await messageOf(page))[1], 'message ok', label + ': the set whole');
  assert.match(await told(), headline, label + ': five chosen');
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
  assert.match(await told(), headline, label + ': five dropped');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' dropped set files');

  await upload(page, setZip);
  // The archive reader trusts no size the zip's directory gives: "huge.d88" is
  // read as the 4 bytes it holds, and holds no disk.
  assert.match(await told(), new RegExp('^39 files cut from “set\\.zip”: all 5 disks of the set ' +
    'found, every file complete\\.\nDisk A from “set/disk-A\\.d88”;.*\n“huge\\.d88” holds no disk of the set and ' +
    'was left out\\.$'), label + ': zip of the set');
  assert.equal((await messageOf(page))[1], 'message ok', label + ': zip of the set, whole');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' zipped set files');
}

// Two damaged dumps of disk A: the disk cut from their merge, as d88merge then
// d88cut give it, and its map telling each sector's dump (in `screenshot`, when given).
async function checkMerged(page, label, screenshot) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(dumpA1Image, dumpA2Image);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  sameFiles(await linkedFiles(page, 'a.file-link'), mergedFiles, label + ' merged files');
  // The files first, in the first screen; where each disk was found, under them.
  assert.ok(await page.$eval('#file-list table.files tbody tr', (n) => n.getBoundingClientRect().bottom < 900),
    label + ': the merged files in the first screen');
  assert.ok((await messageOf(page))[2].includes('Disk A merged from “first-a.d88” and “second-a.d88”.'),
    label + ': merged headline');
  const cells = await page.$$eval('#maps .map:first-child .cell[data-r]', (nodes) =>
    nodes.map((c) => [Number(c.dataset.track), Number(c.dataset.r), c.dataset.dump, c.classList.contains('d1')]));
  assert.equal(cells.length, DEMO_TRACKS * SECTORS, label + ': merged cells');
  const fromSecond = cells.filter(([, , dump]) => dump === 'second-a.d88');
  assert.deepEqual(fromSecond.map(([t, r, , marked]) => [t, r, marked]).sort(), [[30, 5, true], [45, 3, true]],
    label + ': the sectors taken from the second dump');
  assert.ok(cells.every(([, , dump]) => dump === 'first-a.d88' || dump === 'second-a.d88'), label + ': every dump named');
  await page.hover('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /: present; file MUS101; from dump “second-a\.d88”$/,
    label + ': a sector\'s dump');
  // The sector view names every copy, and the one kept.
  await page.click('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  // The view is whole, its bytes too, before another cell is chosen: until
  // then the maps below it may still move.
  await page.waitForSelector('#sector-view .sector-copies');
  await page.waitForSelector('#sector-view table.sector-bytes:not(.pending)');
  assert.deepEqual(await textsOf(page, '#sector-view .sector-copies li'),
    ['second-a.d88: kept, the first good copy'], label + ': the copies of a merged sector');
  await page.click('#maps .map:first-child .cell[data-track="30"][data-r="5"]');
  await page.waitForSelector('#sector-view .sector-copies');
  await page.waitForSelector('#sector-view table.sector-bytes:not(.pending)');
  const copies = await textsOf(page, '#sector-view .sector-copies li');
  assert.ok(copies.includes('second-a.d88: kept, the first good copy') && copies.length === 2 &&
    copies.some((c) => c.startsWith('first-a.d88: ')), label + ': both copies of a sector, got ' + JSON.stringify(copies));
  await checkSetTable(page, label + ' two dumps', [path.basename(dumpA1Image), path.basename(dumpA2Image)],
    path.dirname(dumpA1Image), true);
  if (screenshot) await saveScreenshot(page, screenshot);

  // A damaged disk found in one dump only is cut as from that dump alone.
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(dumpA1Image, diskImages[1]);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  sameFiles(await linkedFiles(page, 'a.file-link'), new Map([...nativeCut(dumpA1Image), ...nativeCut(diskImages[1])]),
    label + ' one dump a disk');
  assert.match((await messageOf(page))[2].join('\n'), /is zero-filled after 512 of 1,024 bytes\nDisk A from “first-a\.d88”; B from “disk-B\.d88”\.$/,
    label + ': one dump a disk, headline');
  await page.hover('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /: missing: .*; file MUS101 \(zero-filled\)$/,
    label + ': a sector no dump holds');
}

// A dump holding disk A three times, disk B and a text file as one set: each
// dump named once, with its disks counted, and the text file named as left out.
async function checkSetNaming(page, label) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(tripleA, diskImages[1], textFile);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.deepEqual(await messageOf(page), ['11 of the set\'s 39 files incomplete.', 'message warn', [
    '28 files were cut from “triple-a.d88, disk-B.d88, notes.txt” and are listed below.', 'disks C, D and E were not found',
    'Disk A merged from 3 disks of “triple-a.d88”; B from “disk-B.d88”.', '“notes.txt” holds no disk of the set and was left out.']],
  label + ': the set named');
  assert.deepEqual(await textsOf(page, '#file-list .dumps'), ['merged from 3 disks of “triple-a.d88”', 'from “disk-B.d88”'],
    label + ': each disk\'s dumps, each once');
  assert.deepEqual(await textsOf(page, '#maps .map:first-child .dump-key > span'), ['from dump “triple-a.d88”'],
    label + ': the map\'s key names the dump once');
  const cells = await page.$$eval('#maps .map:first-child .cell[data-r]', (n) => n.map((c) => c.dataset.dump));
  assert.ok(cells.every((dump) => dump === 'triple-a.d88'), label + ': every sector of disk A from its dump');
}


// What d88info --set prints of `args` (run in `cwd`): for each disk found, its
// places [name, disk, words], the index of the best and what a merge gives
// [file, length, words]; the d88merge command; the line of counts.
function nativeSet(args, cwd) {
  const result = childProcess.spawnSync(path.join(nativeDir, 'd88info'), ['--set', ...args],
    { cwd, encoding: 'utf8', env: Object.assign({}, process.env, { LC_ALL: 'C', LANG: 'C' }) });
  const table = { disks: {}, command: null, counts: null };
  let disk = null;
  let merged = false;
  let best = null;
  for (const line of result.stdout.split('\n')) {
    let m;
    if ((m = /^Disk ([A-E]): (found|not found)/.exec(line))) {
      disk = table.disks[m[1]] = { places: [], best: -1, merged: [] };
      merged = false;
    } else if ((m = /^  best copy: (.*), disk (\d+)$/.exec(line))) {
      best = [m[1], Number(m[2])];
      disk.best = disk.places.findIndex(([name, index]) => name === best[0] && index === best[1]);
    } else if (/^  a merge of every copy gives:$/.test(line)) {
      merged = true;
    } else if (!merged && disk && (m = /^  (.*), disk (\d+): (.*)$/.exec(line))) {
      disk.places.push([m[1], Number(m[2]), m[3]]);
    } else if (merged && (m = /^    (\S+)\s+(\d+) bytes  (.*)$/.exec(line))) {
      disk.merged.push([m[1], Number(m[2]), m[3]]);
    } else if (line.startsWith('  d88merge ')) {
      table.command = line.trim();
    } else if (line.startsWith('Files read:')) {
      table.counts = line;
    }
  }
  return table;
}

// The page's table of where each disk was found against d88info --set's.
async function checkSetTable(page, label, args, cwd, withCounts) {
  const native = nativeSet(args, cwd);
  assert.deepEqual(Object.keys(native.disks), ['A', 'B', 'C', 'D', 'E'], label + ': d88info --set read');
  assert.ok(native.disks.A.places.length && native.command, label + ': d88info --set found disk A');
  const shown = await pageSet(page);
  assert.deepEqual(shown.disks, native.disks, label + ': where each disk was found, as d88info --set');
  assert.equal(shown.command, native.command, label + ': the d88merge command, as d88info --set');
  if (withCounts) assert.equal(shown.counts, native.counts, label + ': the counts, as d88info --set');
}

// A folder, picked and dropped: its tree read whole, each file named by its
// path in it, the text file counted, not named, and the image past the
// page's bound named as left out.
async function checkFolder(page, label, base) {
  // Every file of the set complete: what was passed over or left out is told, not counted against it.
  const headline = ['All 39 files of the set complete.', 'message ok', [
    '39 files cut from “collection/”: all 5 disks of the set found, every file complete.',
    'Disk A from “collection/set/disk-A.d88”; B from “collection/set/disk-B.d88”; ' +
    'C from “collection/set/more/disk-C.d88”; D from “collection/set/more/disk-D.d88”; ' +
    'E from “collection/set/more/deeper/disk-E.d88”.',
    'left out, past the 1,073,741,824 bytes the page reads at once: “collection/zz/huge.d88”',
    'Files passed over as no disk image: 1.']];
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#folder-input')).uploadFile(folder);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.deepEqual(await messageOf(page), headline, label + ': folder picked');
  const folderBytes = (dir) => fs.readdirSync(dir, { withFileTypes: true }).reduce((n, entry) =>
    n + (entry.isDirectory() ? folderBytes(path.join(dir, entry.name)) : fs.statSync(path.join(dir, entry.name)).size), 0);
  assert.equal(await page.$eval('#loaded-name', (n) => n.textContent),
    'Folder: “collection/” (' + folderBytes(folder).toLocaleString('en-US') + ' bytes)', label + ': the folder named');
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES, label + ': folder recognition lines');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' folder files');
  await checkSetTable(page, label + ' folder', [path.basename(folder)], path.dirname(folder), false);
  // The files passed over: as many in the headline as in the table, and as in
  // d88info --set but for huge.d88, which the page leaves out and d88info reads.
  const passed = (text) => Number(/(?:passed over as no disk image|passed over, no disk image): (\d+)/.exec(text)[1]);
  const counted = [passed(headline[2].join('\n')), passed((await pageSet(page)).counts),
    passed(nativeSet([path.basename(folder)], path.dirname(folder)).counts) - 1];
  assert.deepEqual(counted, [1, 1, 1], label + ': files passed over, counted alike');

  await dropPaths(page, [folder]);
  if (base.startsWith('file:')) {
    // A page opened from a file may not read a dropped folder: it says so.
    assert.match((await messageOf(page))[0], /^The browser did not let the page read the folder “collection” \(.+\); .* folder button/,
      label + ': folder dropped');
    return;
  }
  assert.deepEqual(await messageOf(page), headline, label + ': folder dropped');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' dropped folder files');
  await dropPaths(page, [path.join(folder, 'set'), path.join(folder, 'notes.txt')]);
  assert.match((await messageOf(page))[2].join('\n'), /^39 files cut from “set\/, notes\.txt”: all 5 disks of the set found, every file complete\.\nDisk A from “set\/disk-A\.d88”;.*\nFiles passed over as no disk image: 1\.$/,
    label + ': a folder and a file dropped');
  assert.equal((await messageOf(page))[1], 'message ok', label + ': the set whole from a folder');
}

// The five disks in an lzh (chosen) and in a 7z (dropped): each read by the
// archive reader, loaded then, and cut whole, each disk named by its entry.
async function checkArchives(page, label) {
  const headline = (name) => new RegExp('^39 files cut from “' + name.replace(/\./g, '\\.') + '”: all 5 disks ' +
    'of the set found, every file complete\\.\nDisk A from “disk-A\\.d88”; B from “disk-B\\.d88”; C from');
  const told = async () => (await messageOf(page))[2].join('\n');
  await upload(page, setLzh);
  assert.equal((await messageOf(page))[1], 'message ok', label + ': lzh whole');
  assert.match(await told(), headline('set.lzh'), label + ': lzh');
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES, label + ': lzh recognition lines');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' lzh files');
  await dropPaths(page, [set7z]);
  assert.match(await told(), headline('set.7z'), label + ': 7z');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' 7z files');
  // An archive inside an archive is named and passed over; an archive cut
  // short gives what was read before its end, and says so.
  await upload(page, nestedZip);
  assert.match(await told(), /passed over in the archive: “set\.lzh” \(an archive inside the archive; unpack it first\)/,
    label + ': an archive inside');
  sameFiles(await linkedFiles(page, 'a.file-link'), nativeCut(diskImages[0]), label + ' nested zip files');
  await upload(page, shortLzh);
  const [, shortKind, shortLines] = await messageOf(page);
  const shortLine = shortLines.join('\n');
  assert.match(shortLine, /“short\.lzh” could not be read to its end \(.+\); what was read before is used/, label + ': lzh cut short');
  assert.equal(shortKind, 'message warn', label + ': lzh cut short, a warning');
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
    [otherImage, /^No disk of the set\.\n“other\.d88” holds 1 disk, which is not a disk of the set, so nothing was cut\./],
  ];
  for (const [file, message] of cases) {
    await upload(page, file);
    const [text, , lines] = await messageOf(page);
    assert.match([text, ...lines].join('\n'), message, label + ': ' + file);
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
assert.ok(streamFiles.length >= 79, 'make_capture writes a stream file a track: ' + streamFiles.length);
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
  // Chosen file by file, the set is named by its first and last files, its zip by their common name.
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(...streamFiles);
  await page.waitForSelector('body[data-state="done"]', { timeout: 60000 });
  const [first, last] = [streamFiles[0], streamFiles[streamFiles.length - 1]].map((f) => path.basename(f));
  assert.match(await page.$eval('#loaded-name', (n) => n.textContent), new RegExp('^Image: “' +
    (first + ' \u2026 ' + last).replace(/\./g, '\\.') + '” \\('), label + ': the stream set named short');
  assert.match((await messageOf(page))[2][0], new RegExp('cut from “' + first.replace(/\./g, '\\.') + ' \u2026 '),
    label + ': the stream set named short in the headline');
  const [[zipName]] = await linkedFiles(page, '#zip-link');
  assert.equal(zipName, first.replace(/\d\d\.[01]\.raw$/i, '').replace(/[._-]+$/, '') + '-files.zip',
    label + ': the stream set\'s zip named short');
  assert.ok(zipName.length < 40, label + ': a short zip name: ' + zipName);
}

// Two captures of one worn disk A: a sector that neither gives back alone,
// rebuilt from the readings of both, in its own colour, its copies saying so.
const wornDir = path.join(work, 'worn');
fs.mkdirSync(wornDir);
const wornCaptures = ['a.scp', 'b.scp'].map((name, pass) => {
  run(path.join(nativeDir, 'make_capture'),
    ['--worn', 'scattered:3', '--seed', '2', '--pass', String(pass), name, 'A'], wornDir);
  return path.join(wornDir, name);
});
const wornMerge = run(path.join(nativeDir, 'd88merge'), ['-o', 'merged.d88', 'a.scp', 'b.scp'], wornDir).toString();
const pooledLine = /\n {4}C \d+ H \d R (\d+) N 1 on track (\d+): in a\.scp, b\.scp together, /.exec(wornMerge);
assert.ok(pooledLine, 'd88merge rebuilds a sector from both worn captures: ' + wornMerge);

async function checkPooled(page, label, screenshot) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(...wornCaptures);
  await page.waitForSelector('body[data-state="done"]', { timeout: 60000 });
  const cell = '#maps .map:first-child .cell[data-track="' + pooledLine[2] + '"][data-r="' + pooledLine[1] + '"]';
  assert.ok(await page.$eval(cell, (n) => n.classList.contains('s-rebuilt')), label + ': the pooled sector in the rebuilt colour');
  await page.click(cell);
  await page.waitForSelector('#sector-view .sector-copies');
  await page.waitForSelector('#sector-view table.sector-bytes:not(.pending)');
  assert.deepEqual(await textsOf(page, '#sector-view .sector-copies li'), [
    'a.scp: kept, no dump read it right: rebuilt from the readings of several captures together, its CRC holding',
    'b.scp: no good copy; its readings went into the rebuild'], label + ': the copies of a pooled sector');
  if (screenshot) await saveScreenshot(page, screenshot);
}

// make_demo_image --damaged: the headline says what is missing, in the
// warning colour, and never that the set was cut whole.
async function checkTruthfulHeadline(page, label) {
  await upload(page, demoDamagedImage);
  const [text, kind, lines] = await messageOf(page);
  assert.equal(text, '3 of the set\'s 39 files incomplete.', label + ': truthful headline');
  // Disk D's copy is named where disk D is missing: its label one byte off.
  assert.deepEqual(lines, ['37 files were cut from \u201cdamaged-demo.d88\u201d and are listed below.', 'disk D was not found',
    'disk 3 of \u201cdamaged-demo.d88\u201d has a label one byte off disk D\'s, at byte 20; it was not cut',
    'MUS101 is zero-filled after 512 of 1,024 bytes'], label + ': truthful headline, its lines');
  assert.equal(kind, 'message warn', label + ': headline in the warning colour');
  // d88info --set and d88merge name the same disk, under disk D and at the end of the report.
  const nearMiss = 'disk 3 has a label one byte off disk D\'s, at byte 20; not merged\n';
  const setText = run(path.join(nativeDir, 'd88info'), ['--set', 'damaged-demo.d88'], work).toString();
  assert.ok(setText.includes('Disk D: not found\n  damaged-demo.d88: ' + nearMiss), label + ': d88info --set: ' + setText);
  const mergeDir = fs.mkdtempSync(path.join(work, 'near-'));
  const mergeText = run(path.join(nativeDir, 'd88merge'), ['-o', 'merged.d88', demoDamagedImage], mergeDir).toString();
  assert.ok(mergeText.includes(demoDamagedImage + ': ' + nearMiss), label + ': d88merge: ' + mergeText);
  const colour = await page.$eval('#message', (n) => getComputedStyle(n).color);
  assert.equal(colour, 'rgb(138, 75, 0)', label + ': the warning colour');
  sameFiles(await linkedFiles(page, 'a.file-link'), nativeCut(demoDamagedImage), label + ' damaged demo files');
  assert.match(await page.$eval('#loaded-name', (n) => n.textContent), /^Image: \u201cdamaged-demo\.d88\u201d \(/,
    label + ': the loaded file named after the cut');
}

// A file read whole but for a sector of no good copy: never called complete,
// in the table or the headline, and told in d88info's words.
async function checkMarked(page, label) {
  await upload(page, markedImage);
  const account = 'complete, but 1 sector has no good copy (a read-error mark): track 31 R 7';
  const [text, kind, lines] = await messageOf(page);
  assert.equal(text, '1 of the set\'s 39 files incomplete.', label + ': marked headline');
  assert.equal(lines[1], 'ADPCM is ' + account, label + ': marked headline: ' + lines);
  assert.equal(kind, 'message warn', label + ': marked headline in the warning colour');
  const rows = await page.$$eval('td.state.marked', (n) => n.map((c) =>
    [c.parentNode.cells[0].textContent, c.textContent, c.parentNode.nextElementSibling.textContent]));
  assert.deepEqual(rows, [['ADPCM', 'complete, but marked', account]], label + ': the marked file');
  await page.hover('#maps .map:first-child .cell[data-track="31"][data-r="7"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent),
    /: marked by the dumper: read status 0xE0; file ADPCM \(complete, but marked\)$/, label + ': the marked file on the map');
  const report = nativeReport(markedImage);
  assert.ok(report.includes('    ADPCM    57344 bytes  ' + account + '\n'), label + ': d88info says the same');
}

// The cells follow the lookup: a first record that claims 0 records hides the
// whole track from the cutter, so every cell of it is missing.
async function checkCountZero(page, label) {
  await upload(page, countZeroImage);
  // Its 16 records, which no lookup reaches past the count of 0, and then the
  // 16 lookups that found nothing.
  const track5 = await page.$$eval('#maps .map:first-child .cell[data-track="5"]', (n) => n.map((c) => c.dataset.state));
  assert.deepEqual(track5, Array(16).fill('unreached').concat(Array(16).fill('missing')), label + ': track 5 with a count of 0');
  const track6 = await page.$$eval('#maps .map:first-child .cell[data-track="6"]', (n) => n.map((c) => c.dataset.state));
  assert.deepEqual(track6, Array(16).fill('present'), label + ': track 6');
  await page.hover('#maps .map:first-child .cell[data-track="5"][data-r="9"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent),
    /track 5, C 2 H 1 R 9 N 1: missing: the lookup ended at record 0, whose record count is 0; file /, label);
  sameFiles(await linkedFiles(page, 'a.file-link'), nativeCut(countZeroImage), label + ' count-zero files');
  assert.match((await messageOf(page))[2].join('\n'), /\n.*DRIVER.* not cut \(the first sector is missing or short\)/, label + ': headline');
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
  assert.match((await messageOf(page))[2][0], /^39 files cut from “demo\.d88”/, label + ': after Cancel');
}

// The whole set in a zip beside a README and a README.zip: every file complete,
// in the colour of a whole set; what was passed over named, not counted against it.
async function checkReadmeZip(page, label) {
  await upload(page, readmeSetZip);
  const [text, kind, lines] = await messageOf(page);
  assert.deepEqual([text, kind], ['All 39 files of the set complete.', 'message ok'], label + ': readme zip headline');
  assert.equal(lines[0], '39 files cut from “readme-set.zip”: all 5 disks of the set found, every file complete.',
    label + ': readme zip, its first line');
  assert.ok(lines.includes('passed over in the archive: “README.zip” (an archive inside the archive; unpack it first)'),
    label + ': the README.zip named: ' + lines.join(' | '));
  assert.ok(lines.includes('“README.txt” holds no disk of the set and was left out.'), label + ': the README named');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, label + ' readme zip files');
}

// A folder holding an lzh: the d88merge command the page gives names the lzh,
// as d88info --set does, and run through sh it builds the set.
async function checkArchiveFolder(page, label) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#folder-input')).uploadFile(archiveFolder);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  const { command } = await pageSet(page);
  // A table's name is its aria-label or its caption.
  assert.equal(await page.$$eval('table', (n) => n.filter((t) =>
    !t.getAttribute('aria-label') && !t.querySelector(':scope > caption')).length), 0, label + ': every table named');
  assert.equal(command, 'd88merge -o merged.d88 dumps/demo.lzh dumps/disk-A.d88', label + ': the merge command');
  assert.equal(command, nativeSet(['dumps'], work).command, label + ': the merge command, as d88info --set');
  const cwd = fs.mkdtempSync(path.join(work, 'merge-'));
  fs.cpSync(archiveFolder, path.join(cwd, 'dumps'), { recursive: true });
  const ran = childProcess.spawnSync('sh', ['-c', command], {
    cwd, encoding: 'utf8', env: Object.assign({}, process.env, { PATH: nativeDir + ':' + process.env.PATH }),
  });
  assert.equal(ran.status, 0, label + ': the command run through sh: ' + ran.stderr);
  sameFiles([...nativeCut(path.join(cwd, 'merged.d88'))], demoFiles, label + ' the merge the command built');
}

// Two dumps, neither of them holding a disk of the set: no disk of the set,
// the near misses named, and d88info's report on both, as d88info gives it.
async function checkTwoOthers(page, label) {
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#image-input')).uploadFile(otherImage, otherImage2);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  const [text, kind, lines] = await messageOf(page);
  assert.deepEqual([text, kind], ['No disk of the set.', 'message error'], label + ': two others');
  assert.match(lines[0], /^“other\.d88” holds 1 disk, which is not a disk of the set/, label + ': the dump described');
  assert.deepEqual(lines.slice(1, 3), ['disk 0 of “other.d88” has a label one byte off disk A\'s, at byte 0; it was not cut',
    'disk 0 of “other-b.d88” has a label one byte off disk A\'s, at byte 0; it was not cut'], label + ': two others, near misses');
  await clickAndWait(page, '#report-button');
  // Each dump's report as d88info gives it, one after the other.
  const expected = nativeReport(otherImage, false) + '\n' + nativeReport(otherImage2, false);
  const shown = await page.$eval('#report', (n) => n.textContent);
  let at = 0;
  while (at < expected.length && shown[at] === expected[at]) at += 1;
  assert.equal(shown, expected, label + ': the report of two others, from ' + JSON.stringify(shown.slice(at - 40, at + 80)));
}

// A phone's screen: the headline and the first files within it, the map's
// cells big enough for a finger, and every table named.
async function checkPhone(page, label) {
  const shown = await page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect();
    const cell = box('#maps .cell');
    return {
      message: box('#message').bottom, fileRow: box('#file-list table.files tbody tr').bottom,
      cell: [cell.width, cell.height], width: document.documentElement.scrollWidth,
      unnamed: [...document.querySelectorAll('table')].filter((t) => !t.getAttribute('aria-label')).length,
    };
  });
  assert.ok(shown.message < 844 && shown.fileRow < 844, label + ': the verdict and the files in the first screen: ' +
    JSON.stringify(shown));
  assert.ok(shown.cell[0] >= 20 && shown.cell[1] >= 16, label + ': map cells to touch: ' + shown.cell);
  assert.ok(shown.width <= 390, label + ': nothing wider than the phone: ' + shown.width);
  assert.equal(shown.unnamed, 0, label + ': every table named');
  await page.evaluate(() => window.scrollTo(0, 0));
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
  // As a first visit: no language chosen before (the checks above switch it,
  // and the page keeps the choice for its address).
  await page.evaluate(() => window.localStorage.clear());
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('body[data-state="ready"]', { timeout: 20000 });
  const tables = await page.evaluate(() => {
    const shape = (t) => Object.fromEntries(Object.entries(t).map(([k, v]) =>
      [k, typeof v === 'object' ? shape(v) : typeof v === 'function' ? 'function' : 'string']));
    return [shape(D88CUT_STRINGS.en), shape(D88CUT_STRINGS.ja)];
  });
  sameShape(tables[0], tables[1], 'en and ja');
  // Counts in their grammar, in both languages.
  const counted = await page.evaluate(() => {
    const { en, ja } = D88CUT_STRINGS;
    const sixtyFour = [{ name: 'h.d88', disks: 64 }, { name: 'b.d88', disks: 1 }];
    return [
      [1, 2, 3].map((n) => en.unrecognised('x', n).split(', so')[0]),
      [1, 2, 3].map((n) => ja.unrecognised('x', n).split('ため')[0]),
      [en.downloadAll(1, 'z.zip'), en.downloadAll(2, 'z.zip'), en.reportCut(1, '9 bytes').split(',')[0]],
      [en.fromDumps(sixtyFour), ja.fromDumps(sixtyFour), en.fromDumps([{ name: 'a.d88', disks: 1 }])],
    ];
  });
  assert.deepEqual(counted, [
    ['\u201cx\u201d holds 1 disk, which is not a disk of the set', '\u201cx\u201d holds 2 disks, neither of them a disk of the set',
     '\u201cx\u201d holds 3 disks, none of them a disk of the set'],
    ['「x」には 1 枚のディスクがありますが、このセットのディスクではない', '「x」には 2 枚のディスクがありますが、どちらもこのセットのディスクではない',
     '「x」には 3 枚のディスクがありますが、どれもこのセットのディスクではない'],
    ['Download the 1 file as z.zip', 'Download all 2 files as z.zip', '\u2026 and 1 more line'],
    ['merged from 64 disks of \u201ch.d88\u201d and \u201cb.d88\u201d', '「h.d88」の 64 枚と「b.d88」を統合', 'from \u201ca.d88\u201d'],
  ], 'strings: counts in their grammar');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja', 'ja: lang from navigator.languages');
  assert.equal(await page.$eval('#message', (n) => n.textContent), '準備ができました。イメージを選んでください。');
  await upload(page, demoImage);
  assert.deepEqual(await messageOf(page), ['セットの 39 個のファイルすべてが完全です。', 'message ok',
    ['「demo.d88」から 39 個のファイルを切り出しました。セットの 5 枚すべてが見つかり、すべてのファイルが完全です。']]);
  assert.deepEqual(await textsOf(page, '#recognition li'), RECOGNITION_LINES, 'ja: recognition lines decoded');
  await upload(page, damagedImage);
  assert.deepEqual(await messageOf(page), ['セットの 39 個のファイルのうち 1 個が不完全です。', 'message warn',
    ['「damaged.d88」から切り出せた 39 個のファイルを下に示します。', 'MUS101 は 1,024 バイト中 512 バイトより後をゼロで埋めました']]);
  await upload(page, demoDamagedImage);
  assert.deepEqual((await messageOf(page))[2].slice(1, 3), ['ディスク D が見つかりませんでした',
    '「damaged-demo.d88」のイメージのディスク 3 はラベルがディスク D のラベルと 1 バイト違う（ラベルのバイト 20）ため、切り出していません'],
  'ja: the near miss where disk D is missing');
  await upload(page, otherImage);
  assert.equal((await messageOf(page))[0], 'セットのディスクはありません。', 'ja: no disk of the set');
  assert.match((await messageOf(page))[2][0], /^「other\.d88」には 1 枚のディスクがありますが、このセットのディスクではないため、/,
    'ja: one disk, not of the set');
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  await (await page.$('#folder-input')).uploadFile(folder);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.equal((await messageOf(page))[0], 'セットの 39 個のファイルすべてが完全です。', 'ja: a folder, whole');
  assert.match((await messageOf(page))[2].join('\n'), new RegExp('^「collection/」から 39 個.*\nディスク A は「collection/set/disk-A\\.d88」から、.*' +
    '\n一度に読める 1,073,741,824 バイトを超えるため読まなかったもの: 「collection/zz/huge\\.d88」\n' +
    'ディスクイメージではないため読み飛ばしたファイル: 1 個。$'), 'ja: a folder');
  assert.match(await page.$eval('#loaded-name', (n) => n.textContent), /^フォルダー:「collection\/」（[\d,]+ バイト）$/,
    'ja: the folder named');
  // A file of a marked sector: its verdict in Japanese, in the table and the headline.
  await upload(page, markedImage);
  const markedAccount = '完全。ただし 1 セクターに正常なコピーがありません（読み取りエラーの印）: トラック 31 R 7';
  assert.ok((await messageOf(page))[2].includes('ADPCM: ' + markedAccount), 'ja: marked headline');
  assert.deepEqual(await page.$$eval('td.state.marked', (n) => n.map((c) =>
    [c.parentNode.cells[0].textContent, c.textContent, c.parentNode.nextElementSibling.textContent])),
  [['ADPCM', '完全。ただしエラー印あり', markedAccount]], 'ja: the marked file');
  await upload(page, damagedImage);
  // d88cut's note follows the page's language, as the programs' follow the locale.
  assert.deepEqual(await textsOf(page, '#warnings li'),
    ['d88cut: MUS101: 読めない部分があるため、1024 バイト中 512 バイトより後をゼロで埋めます'], 'ja: the zero-fill note');
  // A copy short of many files: its 不足 line wraps inside its card.
  const overflow = await page.evaluate(() => {
    const short = ['DRIVER', 'ADPCM', ...Array.from({ length: 14 }, (_, i) => 'MUS1' + String(i).padStart(2, '0'))];
    const place = { dump: 0, name: 'collection/dumps/first-a-with-a-long-name.d88', disk: 0, complete: 0, files: 16, short, marked: [], rebuilt: [] };
    const disks = ['A', 'B', 'C', 'D', 'E'].map((disk) => ({ disk, places: disk === 'A' ? [place] : [], best: 0, merged: [] }));
    const counts = { files: 1, images: 1, others: 0, noImage: 0, unreadable: 0 };
    d88cutSetTable.show({ overview: { disks, command: '', counts } }, D88CUT_STRINGS.ja);
    document.getElementById('set-section').hidden = false;
    const card = document.querySelector('#set-table .set-disk');
    const text = card.querySelector('td:last-child').textContent;
    const over = card.scrollWidth > card.clientWidth || card.getBoundingClientRect().right > document.documentElement.clientWidth;
    document.getElementById('set-section').hidden = true;
    return [text.startsWith('0 / 16 ファイルが完全。不足: DRIVER、ADPCM、MUS100'), over];
  });
  assert.deepEqual(overflow, [true, false], 'ja: a long 不足 line wraps in its card');
  // A copy's complete files with rebuilt sectors, and the merge's sectors only rebuilt copies hold.
  const rebuiltWords = await page.evaluate(() => {
    const place = { dump: 0, name: 'worn.scp', disk: 0, complete: 16, files: 16, short: [], marked: [], rebuilt: ['DRIVER', 'MUS103'] };
    const merged = [{ name: 'DRIVER', length: 3072, sectors: 12, withoutGoodCopy: 0, disagreeing: 0, rebuilt: 1 },
      { name: 'ADPCM', length: 57344, sectors: 224, withoutGoodCopy: 2, disagreeing: 0, rebuilt: 21 },
      { name: 'MUS100', length: 1280, sectors: 5, withoutGoodCopy: 0, disagreeing: 0, rebuilt: 0 }];
    const disks = ['A', 'B', 'C', 'D', 'E'].map((disk) => ({ disk, places: disk === 'A' ? [place] : [], best: 0, merged: disk === 'A' ? merged : [] }));
    const counts = { files: 1, images: 1, others: 0, noImage: 0, unreadable: 0 };
    d88cutSetTable.show({ overview: { disks, command: '', counts } }, D88CUT_STRINGS.ja);
    const texts = [...document.querySelectorAll('#set-table .set-disk td:last-child')].map((n) => n.textContent);
    document.getElementById('set-section').hidden = true;
    return texts;
  });
  assert.deepEqual(rebuiltWords, ['完全。再構成あり: DRIVER、MUS103', '完全。1 / 12 セクターを再構成',
    '2 / 224 セクターに正常なコピーがありません。21 / 224 セクターを再構成', '完全'], 'ja: the rebuilt files and sectors of the set');
  const empty = await page.$$eval('[data-text]', (n) => n.filter((e) => !e.textContent.trim()).map((e) => e.dataset.text));
  assert.deepEqual(empty, [], 'ja: every text filled');
  await page.hover('#maps .map:first-child .cell[data-track="45"][data-r="3"]');
  assert.match(await page.$eval('#cell-info', (n) => n.textContent), /トラック 45、C 22 H 1 R 3 N 1: なし/);
  await saveScreenshot(page, path.join(outDir, 'screenshot-ja.png'));
  // d88info's report in the page's language, as d88info gives it in a Japanese locale.
  await clickAndWait(page, '#report-button');
  const japaneseReport = await page.$eval('#report', (n) => n.textContent);
  assert.ok(japaneseReport.includes('    MUS101    1024 バイト  1024 バイト中 512 バイトより後をゼロで埋めます: '),
    'ja: the report in Japanese: ' + japaneseReport.slice(0, 400));
  assert.equal(japaneseReport, nativeReport(damagedImage, false, true), 'ja: the report is d88info\'s');

  assert.equal(await page.$eval('#report', (n) => n.lang), 'ja', 'ja: the report marked Japanese');
  await page.setViewport({ width: 390, height: 844 });
  await checkPhone(page, 'ja');
  await page.screenshot({ path: path.join(outDir, 'screenshot-ja-phone.png') });
  await page.setViewport({ width: 1280, height: 900 });

  // The switch: the same results, in English, d88cut's note and d88info's report too.
  await clickAndWait(page, '#lang-button');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en', 'switch: lang');
  assert.deepEqual((await messageOf(page)).slice(0, 2), ['1 of the set\'s 39 files incomplete.', 'message warn'], 'switch: headline');
  assert.deepEqual(await textsOf(page, '#warnings li'),
    ['d88cut: MUS101: only 512 of 1024 bytes could be read; the rest is zero-filled'], 'switch: the note in English');
  assert.equal(await page.$eval('#report', (n) => n.textContent), nativeReport(damagedImage, false), 'switch: the report in English');
  assert.equal(await page.$eval('#report', (n) => n.lang), 'en', 'switch: the report marked English');
  assert.equal(await page.$eval('#map-heading', (n) => n.textContent), 'Sector maps');
  assert.deepEqual(await page.$eval('#lang-button', (n) => [n.children[0].textContent, n.children[0].lang, n.lang]),
    ['日本語', 'ja', ''], 'switch: the button\'s Japanese half marked Japanese');
  // The language chosen is the page's on the next visit, whatever the browser prefers.
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('body[data-state="ready"]', { timeout: 20000 });
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en', 'reload: the language kept');
  await page.click('#lang-button');
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('body[data-state="ready"]', { timeout: 20000 });
  assert.equal(await page.$eval('#map-heading', (n) => n.textContent), 'セクターマップ', 'reload: Japanese kept');
  await page.evaluate(() => window.localStorage.clear());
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
  const accepted = (await page.$eval('#image-input', (n) => n.accept)).split(',');
  for (const ending of ['.d88', '.zip', '.lzh', '.7z', '.gz', '.raw', '.td0', '.imd']) {
    assert.ok(accepted.includes(ending), 'keyboard: the chooser takes ' + ending);
  }
  await page.evaluate(() => { document.body.dataset.state = 'busy'; });
  const choosing = page.waitForFileChooser({ timeout: 5000 });
  // A round trip, so that the browser intercepts the chooser before Enter opens it.
  await page.evaluate(() => 0);
  await page.keyboard.press('Enter');
  const chooser = await choosing;
  await chooser.accept([demoImage]);
  await page.waitForSelector('body[data-state="done"]', { timeout: 30000 });
  assert.match((await messageOf(page))[2][0], /^39 files cut from “demo\.d88”/, 'keyboard: cut');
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
  // The maps can be passed by at once, to the report.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'skip-maps', 'keyboard: the way past the maps');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'report-heading', 'keyboard: past the maps');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'report-button', 'keyboard: the report\'s button');
  await page.focus('#skip-maps');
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
  assert.match((await messageOf(page))[2][0], /^39 files cut from “demo\.d88”/, 'no worker: cut');
  sameFiles(await linkedFiles(page, 'a.file-link'), demoFiles, 'no worker: files');
  assert.ok(await page.$eval('#cancel-button', (n) => n.hidden), 'no worker: no Cancel');
  await clickAndWait(page, '#report-button');
  assert.equal(await page.$eval('#report', (n) => n.textContent), nativeReport(demoImage, false), 'no worker: report');
  assert.deepEqual(errors, [], 'no worker: errors in the page');
  await page.close();
}

// The 64-disk hostile image, from the upload to the page's last answer (the
// cut, the maps and the zip), beside the native d88info's report on it: a
// figure to read, not a timed assertion.
async function benchmarkHostile(browser, base) {
  const started = Date.now();
  run(path.join(nativeDir, 'd88info'), [path.basename(hostileImage)], work);
  const nativeMs = Date.now() - started;
  const { page, log } = await openPage(browser, base);
  const pageMs = await upload(page, hostileImage, 180000);
  const [hostileLine, , hostileLines] = await messageOf(page);
  assert.match(hostileLines[0], /cut from “hostile\.d88”/, 'hostile: cut');
  console.log('the 64-disk hostile image\'s headline: ' + [hostileLine, ...hostileLines].join(' | '));
  // A disk found many times is said so, with the copy whose files are kept;
  // its recognition line is shown once, and the files stay in the first screen.
  const repeated = hostileLines.find((line) => /^disk A is in the image \d+ times \(disks 0, /.test(line));
  assert.ok(repeated && /, 4 and \d+ more\): its files are those of the last, disk \d+$/.test(repeated),
    'hostile: the repeated disk said: ' + hostileLines.join(' | '));
  const chips = await textsOf(page, '#recognition li');
  assert.ok(chips.length < 5 && chips.every((chip) => /^Disk [A-E] .*×\d+$|^Disk [A-E] /.test(chip)), 'hostile: chips ' + chips);
  assert.ok(await page.$eval('#file-list table.files tbody tr', (n) => n.getBoundingClientRect().bottom < 900),
    'hostile: the files in the first screen');
  assert.equal(await page.$$eval('#maps .map', (n) => n.length), 64, 'hostile: a map a disk');
  assert.deepEqual(log.errors, [], 'hostile: errors in the page');
  console.log('the 64-disk hostile image: ' + pageMs + ' ms in the page (cut, maps and zip), ' +
              nativeMs + ' ms for the native d88info (' + (pageMs / nativeMs).toFixed(2) + ' times)');
  await page.close();
}

// The page's icon stands in its folder: no request of the page is left unanswered.
async function checkFavicon(browser, base) {
  const { page } = await openPage(browser, base);
  const href = await page.$eval('link[rel="icon"]', (n) => n.href);
  const status = await new Promise((resolve, reject) => http.get(href, (response) => {
    response.resume();
    resolve(response.statusCode);
  }).on('error', reject));
  assert.equal(status, 200, 'favicon: served from the page\'s folder');
  assert.deepEqual(notFound, [], 'no request answered 404');
  await page.close();
}

// The page as shipped: from file://, the demo cut and reported as natively.
async function checkShipped(browser, shippedDir) {
  const { page, log } = await openPage(browser, pathToFileURL(shippedDir).href + '/');
  const ms = await checkDemo(page, 'shipped');
  await checkReport(page, 'shipped');
  assert.deepEqual(log.foreign, [], 'shipped: requests to other addresses');
  assert.deepEqual(log.errors, [], 'shipped: errors in the page');
  console.log('the page in ' + shippedDir + ', from file://: the demo cut in ' + ms + ' ms, its files, zip and ' +
              'report as the native programs give them');
  await page.close();
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    args: ['--no-sandbox', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-default-apps'],
  });
  if (shippedOnly) {
    try {
      await checkShipped(browser, pageDir);
    } finally {
      await browser.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
    return;
  }
  const server = await startServer(pageDir);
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
      if (base.startsWith('http')) {
        await saveScreenshot(page, path.join(outDir, 'screenshot.png'));
        await page.setViewport({ width: 390, height: 844 });
        await checkPhone(page, label + ' phone');
        await page.screenshot({ path: path.join(outDir, 'screenshot-phone.png') });
        await page.setViewport({ width: 1280, height: 900 });
      }
      await checkSectorView(page, label, base.startsWith('http') ? path.join(outDir, 'screenshot-sector') : null);
      await checkShiftJisName(page, label);
      await checkTruthfulHeadline(page, label);
      await checkCountZero(page, label);
      await checkMarked(page, label);
      await checkCancel(page, label);
      await checkRefused(page, label);
      await checkTooLarge(page, label);
      await checkDrop(page, label);
      await checkDump(page, label);
      assert.deepEqual(log.afterLoad, [], label + ': no request after load before an archive is chosen');
      await checkStreams(page, label);
      await checkArchives(page, label);
      await checkSet(page, label);
      await checkMerged(page, label, base.startsWith('http') && path.join(outDir, 'screenshot-merged.png'));
      await checkPooled(page, label, base.startsWith('http') && path.join(outDir, 'screenshot-pooled.png'));
      await checkSetNaming(page, label);
      await checkFolder(page, label, base);
      await checkReadmeZip(page, label);
      await checkArchiveFolder(page, label);
      await checkTwoOthers(page, label);
      await checkDemo(page, label + ' (again, without reload)');
      assert.deepEqual(log.foreign, [], label + ': requests to other addresses');
      assert.deepEqual(log.afterLoad, [base + 'd88cut-archive.js'], label + ': requests after load: the archive reader, once');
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
    await checkFavicon(browser, base);
    await benchmarkHostile(browser, base);
    console.log('the long report, languages, keyboard, no worker: all checks passed');
    if (alsoShipped) await checkShipped(browser, alsoShipped);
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
