// The work on one image, beside the wasm module. The build wraps this file,
// after the module's script, in function d88cutWorker(port), which runs in a
// Web Worker (or on the page's own thread where no worker can be made) and
// talks to the page through port.post(message, transfer) and port.receive.
//
// The page asks:  {type: 'cut', files, japanese} cut the image (several files, or a
//                                            zip's entries: the merge of the set);
//                                            files: [{name, blob}]
//                 {type: 'report', files, sectors, japanese}  d88info's report on it, in
//                                                    Japanese or English
//                 {type: 'sector', id, offset, size}  the bytes of a record of the
//                                                    image described
// and hears:      {type: 'ready'} | {type: 'failed', reason, message}
//                 {type: 'progress', stage: 'read' | 'merge' | 'cut' | 'map' | 'report', ...}
//                 {type: 'cut-done', status, stdout, stderr, description, files,
//                  set (page_merge's JSON, or null), overview (page_set's,
//                  for a set, or null), passedOver ([name, problem, why] of
//                  archive entries not read), damaged ([archive, why] of archives
//                  that could not be read to their end), leftOut (files and
//                  entries past readLimit, not read), readLimit, nearMisses
//                  (page_near_misses' JSON), setFiles (page_set_files')}
//                 {type: 'need-archives'} when an archive was chosen before the
//                  archive reader was loaded: the page loads it, starts a worker
//                  with it and asks again
//                 then {type: 'zip-done', zip} (null when no file was cut)
//                 {type: 'report-done', done, report, errors}
//                 {type: 'sector-done', id, hex}
/* global createD88cutModule, fflate, kModuleWasm, d88cutArchiveModule */
(function () {
  'use strict';
  const PROGRESS_EVERY_MS = 100;
  // The most a choice of several files (or an archive's entries) reads in all, one
  // file alone aside. The worker holds every dump it read at once, in the
  // module's file system, until the merge has opened them all; a GiB is a
  // collection of about a thousand 2HD images and stays well within the memory
  // a browser gives one tab.
  const MAX_READ_BYTES = 2 ** 30;
  // The name a KryoFlux stream file ends in: cylinder, head and .raw.
  const STREAM_FILE = /\d\d\.[01]\.raw$/i;
  let stdoutBytes = [];
  let stderrBytes = [];
  let lastProgress = 0;
  let module = null;

  function progress(message, always) {
    const now = Date.now();
    if (!always && now - lastProgress < PROGRESS_EVERY_MS) return;
    lastProgress = now;
    port.post(Object.assign({ type: 'progress' }, message));
  }

  function takeOutput() {
    const out = { stdout: Uint8Array.from(stdoutBytes), stderr: Uint8Array.from(stderrBytes) };
    stdoutBytes = [];
    stderrBytes = [];
    return out;
  }

  // The bytes of the last line d88cut printed, as the cut's progress.
  function onStdout(byte) {
    if (byte === null) return;
    stdoutBytes.push(byte & 0xFF);
    if (byte !== 10) return;
    const start = stdoutBytes.lastIndexOf(10, stdoutBytes.length - 2) + 1;
    progress({ stage: 'cut', line: Uint8Array.from(stdoutBytes.slice(start, -1)) });
  }

  // Lets a waiting progress message out where the work shares the page's thread.
  const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));

  // What one choice may read in all.
  const readLimit = (files) => (files.length === 1 ? Math.max(MAX_READ_BYTES, files[0].blob.size) : MAX_READ_BYTES);

  // The signatures of the archives the archive module reads: zip, lzh, 7z,
  // cab, rar, gzip, bzip2, xz, tar and ISO 9660. Only a file that bears one is
  // handed to it, which then decides.
  const at = (bytes, offset, text) => [...text].every((c, i) => bytes[offset + i] === c.charCodeAt(0));
  function looksLikeArchive(b) {
    return (at(b, 0, 'PK') && [3, 5, 7].includes(b[2]) && b[3] === b[2] + 1) ||
      (at(b, 2, '-l') && b[6] === 0x2D) || at(b, 0, '7z\xBC\xAF\x27\x1C') || at(b, 0, 'MSCF') ||
      at(b, 0, 'Rar!') || at(b, 0, '\x1F\x8B') || at(b, 0, 'BZh') || at(b, 0, '\xFD7zXZ\x00') ||
      at(b, 257, 'ustar') || at(b, 0x8001, 'CD001');
  }

  // The archive reader (d88cutArchiveModule, the page's second script, which
  // the page puts in this worker's source once an archive was chosen).
  let archiveReader = null;
  class NeedArchives extends Error {}
  function archives() {
    if (typeof d88cutArchiveModule !== 'function') throw new NeedArchives('no archive reader');
    if (!archiveReader) archiveReader = d88cutArchiveModule(fflate.inflateSync);
    return archiveReader;
  }

  // The dumps of one choice, name -> bytes: each file, and the entries of each
  // archive in place of the archive (those passed over, named with why in
  // `found.passedOver`; an archive that cannot be read to its end, with why in
  // `found.damaged`). An archive's entry is named ARCHIVE:ENTRY, or ENTRY
  // when the archive was chosen alone. In the order given, until what is read
  // would pass the choice's limit: that file or entry and every file after it
  // are named in `found.leftOut`.
  async function expand(files, found) {
    const dumps = [];
    let left = readLimit(files);
    for (const [index, { name, blob }] of files.entries()) {
      if (found.leftOut.length || blob.size > left) {
        found.leftOut.push(...files.slice(index).map((file) => file.name));
        break;
      }
      left -= blob.size;
      progress({ stage: 'read', name }, true);
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const archive = looksLikeArchive(bytes) ? (await archives()).read(name.split('/').pop(), bytes, left) : null;
      if (!archive) {
        dumps.push([name, bytes, name]);
        continue;
      }
      const entryName = (entry) => (files.length === 1 ? entry : name + ':' + entry);
      for (const [entry, entryBytes] of archive.entries) {
        left -= entryBytes.length;
        dumps.push([entryName(entry), entryBytes, name]);
      }
      found.passedOver.push(...archive.passedOver.map(([entry, problem, why]) => [entryName(entry), problem, why]));
      if (archive.damaged !== null) found.damaged.push([name, archive.damaged]);
      if (archive.leftOut !== null) found.leftOut.push(entryName(archive.leftOut));
    }
    return dumps;
  }

  // Writes the dumps into the module's file system: one as the image, several
  // as a set, whose merge becomes the image. The set's description, or null.
  async function load(files, found) {
    const dumps = await expand(files, found);
    const first = dumps.length ? dumps[0][0] : files[0].name;
    const path = module.ccall('page_begin', 'string', ['string'], [first]);
    // KryoFlux stream files, chosen together or in one zip: one capture, its
    // files side by side as the programs read them.
    if (dumps.length > 1 && dumps.every(([name]) => STREAM_FILE.test(name))) {
      for (const [name, bytes] of dumps) {
        module.FS.writeFile(module.ccall('page_beside', 'string', ['string'], [name]), bytes, { canOwn: true });
      }
      return null;
    }
    if (dumps.length < 2) {
      module.FS.writeFile(path, dumps.length ? dumps[0][1] : new Uint8Array(0));
      return null;
    }
    // The file system keeps each dump's own buffer: no second copy of the set.
    for (const [name, bytes, file] of dumps) {
      module.FS.writeFile(module.ccall('page_add', 'string', ['string', 'string'], [name, file]), bytes,
        { canOwn: true });
    }
    dumps.length = 0;
    progress({ stage: 'merge' }, true);
    await breathe();
    return module.ccall('page_merge', 'string', [], []);
  }

  async function cut(chosen, japanese) {
    const found = { passedOver: [], damaged: [], leftOut: [] };
    const set = await load(chosen, found);
    takeOutput();
    progress({ stage: 'cut', line: new Uint8Array(0) }, true);
    await breathe();
    // The zip's entries are dated with the time of the cut.
    const cutAt = new Date();
    const status = module.ccall('page_cut', 'number', ['number'], [japanese ? 1 : 0]);
    const output = takeOutput();
    progress({ stage: 'map', disk: 0, diskCount: 0, track: 0, trackCount: 0 }, true);
    await breathe();
    const description = module.ccall('page_describe', 'string', [], []);
    // For a set, where each of its disks was found: every dump read once more.
    const overview = set ? module.ccall('page_set', 'string', [], []) : null;
    const nearMisses = module.ccall('page_near_misses', 'string', [], []);
    const setFiles = module.ccall('page_set_files', 'string', [], []);
    const outputDir = module.ccall('page_output_dir', 'string', [], []);
    const files = [];
    for (const name of module.FS.readdir(outputDir)) {
      if (name !== '.' && name !== '..') files.push([name, module.FS.readFile(outputDir + '/' + name)]);
    }
    // The page shows the list while the zip of the files is made here.
    port.post({ type: 'cut-done', status, stdout: output.stdout, stderr: output.stderr, description, files, set,
      overview, nearMisses, setFiles, ...found, readLimit: readLimit(chosen) },
      [output.stdout.buffer, output.stderr.buffer]);
    await breathe();
    const zip = files.length
      ? fflate.zipSync(Object.fromEntries(files), { level: 6, mtime: cutAt }) : null;
    port.post({ type: 'zip-done', zip }, zip ? [zip.buffer] : []);
  }

  async function report(files, sectors, japanese) {
    await load(files, { passedOver: [], damaged: [], leftOut: [] });
    takeOutput();
    progress({ stage: 'report' }, true);
    await breathe();
    const done = module.ccall('page_report', 'number', ['number', 'number'],
      [sectors ? 1 : 0, japanese ? 1 : 0]) !== 0;
    const errors = takeOutput().stderr;
    const path = module.ccall('page_report_path', 'string', [], []);
    const text = done ? module.FS.readFile(path) : new Uint8Array(0);
    if (done) module.FS.unlink(path);
    port.post({ type: 'report-done', done, report: text, errors }, [text.buffer, errors.buffer]);
  }

  // The wasm stands in this script, deflated, so that nothing is fetched.
  const wasmBinary = fflate.inflateSync(Uint8Array.from(atob(kModuleWasm), (c) => c.charCodeAt(0)));
  const ready = createD88cutModule({
    wasmBinary,
    stdout: onStdout,
    stderr: (byte) => { if (byte !== null) stderrBytes.push(byte & 0xFF); },
    onDescribeProgress: (disk, diskCount, track, trackCount) =>
      progress({ stage: 'map', disk, diskCount, track, trackCount }),
  }).then((instance) => {
    module = instance;
    port.post({ type: 'ready' });
  }, (error) => {
    port.post({ type: 'failed', reason: 'start', message: String(error) });
  });

  // The bytes of one record of the image described, as hexadecimal.
  function sector(message) {
    const hex = module.ccall('page_sector', 'string', ['number', 'number'], [message.offset, message.size]);
    port.post({ type: 'sector-done', id: message.id, hex });
  }

  port.receive = (message) => {
    const work = { cut: () => cut(message.files, message.japanese), sector: () => sector(message),
      report: () => report(message.files, message.sectors, message.japanese) };
    ready.then(work[message.type] || work.report)
      .catch((error) => {
        if (error instanceof NeedArchives) {
          port.post({ type: 'need-archives' });
          return;
        }
        const reason = error && error.name === 'NotReadableError' ? 'read' : 'work';
        port.post({ type: 'failed', reason, message: String(error && error.message || error) });
      });
  };
})();
