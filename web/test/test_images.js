// The images the page's browser test cuts, made in a new temporary folder by
// the native build's programs, and what the native d88cut and d88info make of
// them: makeImages(NATIVE_BUILD) returns them by name.
'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const fflate = require('fflate');

module.exports = function makeImages(nativeDir) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'd88cut-page-test-'));

  function run(program, args, cwd, env) {
    const result = childProcess.spawnSync(program, args, { cwd, env, encoding: 'buffer', maxBuffer: 1 << 28 });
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
  // d88info's report on `image`, in English (latin1, as the page compares it)
  // or, with `japanese`, in a UTF-8 Japanese locale, decoded.
  function nativeReport(image, sectors, japanese) {
    const args = sectors ? ['--sectors', path.basename(image)] : [path.basename(image)];
    if (!japanese) return run(path.join(nativeDir, 'd88info'), args, path.dirname(image)).toString('latin1');
    const env = { ...process.env, LANG: 'ja_JP.UTF-8' };
    for (const name of ['LC_ALL', 'LC_MESSAGES', 'LC_CTYPE', 'LANGUAGE']) delete env[name];
    return run(path.join(nativeDir, 'd88info'), args, path.dirname(image), env).toString('utf8');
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

  // The demo with its first disk named in Shift_JIS: kanji, kana of JIS X
  // 0201 and a byte that is no Shift_JIS.
  const shiftJisName = Buffer.from(demoBytes);
  Buffer.from([0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0x81, 0x40, 0xC3, 0xDE, 0xA8, 0xBD, 0xB8, 0x80, 0, 0]).copy(shiftJisName, 0);
  const shiftJisNameImage = path.join(work, 'sjis-name.d88');
  fs.writeFileSync(shiftJisNameImage, shiftJisName);

  // Disk A with a read-error mark on a sector of ADPCM: every byte read, but
  // one sector has no good copy.
  const marked = Buffer.from(demoBytes);
  marked[recordAt(marked, 31, 7) + 8] = 0xE0;
  const markedImage = path.join(work, 'marked.d88');
  fs.writeFileSync(markedImage, marked);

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

  // The five disks in an lzh written by jlha and in a 7z written by 7z.
  const archived = path.join(work, 'archived');
  fs.mkdirSync(archived);
  for (const file of diskImages) fs.copyFileSync(file, path.join(archived, path.basename(file)));
  const diskNames = diskImages.map((f) => path.basename(f));
  const setLzh = path.join(work, 'set.lzh');
  const set7z = path.join(work, 'set.7z');
  run('jlha', ['a', setLzh, ...diskNames], archived);
  run('7z', ['a', '-bd', set7z, ...diskNames], archived);
  // Disk A beside the lzh in a zip (an archive inside an archive), and the lzh
  // cut short.
  const nestedZip = path.join(work, 'nested.zip');
  run('zip', ['-q', '-j', nestedZip, path.join(archived, 'disk-A.d88'), setLzh], work);
  const shortLzh = path.join(work, 'short.lzh');
  const lzhBytes = fs.readFileSync(setLzh);
  fs.writeFileSync(shortLzh, lzhBytes.subarray(0, Math.floor(lzhBytes.length * 0.6)));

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

  // Disk A three times in one image, for a set beside disk B and a text file.
  const tripleA = path.join(work, 'triple-a.d88');
  fs.writeFileSync(tripleA, Buffer.concat([diskA, diskA, diskA]));

  // A folder as a collector keeps one: the five disks in nested folders beside
  // a text file, and last in name order an image past what the page reads of a
  // folder (sparse, never read).
  const folder = path.join(work, 'collection');
  const folderFiles = [['set/disk-A.d88', diskImages[0]], ['set/disk-B.d88', diskImages[1]],
    ['set/more/disk-C.d88', diskImages[2]], ['set/more/disk-D.d88', diskImages[3]],
    ['set/more/deeper/disk-E.d88', diskImages[4]], ['notes.txt', textFile]];
  for (const [name, from] of folderFiles) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.copyFileSync(from, path.join(folder, name));
  }
  fs.mkdirSync(path.join(folder, 'zz'));
  fs.closeSync(fs.openSync(path.join(folder, 'zz', 'huge.d88'), 'w'));
  fs.truncateSync(path.join(folder, 'zz', 'huge.d88'), 2 ** 30 + 1);

  // The whole set in a zip beside a README and a README.zip holding only text:
  // entries that can hold no disk of the set.
  const readme = Buffer.from('Read me first: the five disks of the set.\n');
  const readmeSetZip = path.join(work, 'readme-set.zip');
  fs.writeFileSync(readmeSetZip, Buffer.from(fflate.zipSync(Object.assign(
    Object.fromEntries(diskImages.map((f) => [path.basename(f), new Uint8Array(fs.readFileSync(f))])),
    { 'README.zip': fflate.zipSync({ 'README.txt': new Uint8Array(readme) }), 'README.txt': new Uint8Array(readme) }))));
  // A folder of dumps holding an lzh of the demo image and disk A again.
  const archiveFolder = path.join(work, 'dumps');
  fs.mkdirSync(archiveFolder);
  run('jlha', ['a', path.join(archiveFolder, 'demo.lzh'), path.basename(demoImage)], path.dirname(demoImage));
  fs.copyFileSync(diskImages[0], path.join(archiveFolder, 'disk-A.d88'));
  // Two dumps, neither of them holding a disk of the set.
  const otherImage2 = path.join(work, 'other-b.d88');
  fs.writeFileSync(otherImage2, otherBytes);

  const demoFiles = nativeCut(demoImage);
  const damagedFiles = nativeCut(damagedImage);

  return {
    work, run, nativeCut, nativeReport, demoImage, demoBytes, DAMAGE, damagedImage, textFile,
    emptyFile, otherImage, dumpImage, dumpFiles, demoDamagedImage, countZeroImage, hostileImage,
    longReportImage, hugeImage, diskImages, setZip, shiftJisNameImage, dumpA1Image, dumpA2Image, mergedFiles, tripleA,
    demoFiles, damagedFiles, markedImage, folder, setLzh, set7z, nestedZip, shortLzh, readmeSetZip, archiveFolder,
    otherImage2,
  };
};
