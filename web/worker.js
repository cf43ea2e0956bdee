// The work on one image, beside the wasm module. The build wraps this file,
// after the module's script, in function d88cutWorker(port), which runs in a
// Web Worker (or on the page's own thread where no worker can be made) and
// talks to the page through port.post(message, transfer) and port.receive.
//
// The page asks:  {type: 'cut', files}       cut the image (several files, or a
//                                            zip's entries: the merge of the set)
//                 {type: 'report', files, sectors, japanese}  d88info's report on it, in
//                                                    Japanese or English
// and hears:      {type: 'ready'} | {type: 'failed', reason, message}
//                 {type: 'progress', stage: 'read' | 'merge' | 'cut' | 'map' | 'report', ...}
//                 {type: 'cut-done', status, stdout, stderr, description, files,
//                  set (page_merge's JSON, or null), refused (zip entries not read)}
//                 then {type: 'zip-done', zip} (null when no file was cut)
//                 {type: 'report-done', done, report, errors}
/* global createD88cutModule, fflate, kModuleWasm */
(function () {
  'use strict';
  const PROGRESS_EVERY_MS = 100;
  const MAX_ENTRY_BYTES = 2 ** 31 - 1;  // the most a browser holds in one buffer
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

  // The dumps of one choice, name -> bytes: each file, and the entries of each
  // .zip in place of the zip (folders left out; those too large to read, named
  // in `refused`).
  async function expand(files, refused) {
    const dumps = [];
    for (const file of files) {
      progress({ stage: 'read', name: file.name }, true);
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!/\.zip$/i.test(file.name)) { dumps.push([file.name, bytes]); continue; }
      const entries = fflate.unzipSync(bytes, { filter: (entry) => {
        if (entry.name.endsWith('/')) return false;
        if (entry.originalSize <= MAX_ENTRY_BYTES) return true;
        refused.push(entry.name);
        return false;
      } });
      dumps.push(...Object.entries(entries));
    }
    return dumps;
  }

  // Writes the dumps into the module's file system: one as the image, several
  // as a set, whose merge becomes the image. The set's description, or null.
  async function load(files, refused) {
    const dumps = await expand(files, refused);
    const first = dumps.length ? dumps[0][0] : files[0].name;
    const path = module.ccall('page_begin', 'string', ['string'], [first]);
    // KryoFlux stream files, chosen together or in one zip: one capture, its
    // files side by side as the programs read them.
    if (dumps.length > 1 && dumps.every(([name]) => STREAM_FILE.test(name))) {
      for (const [name, bytes] of dumps) {
        module.FS.writeFile(module.ccall('page_beside', 'string', ['string'], [name]), bytes);
      }
      return null;
    }
    if (dumps.length < 2) {
      module.FS.writeFile(path, dumps.length ? dumps[0][1] : new Uint8Array(0));
      return null;
    }
    for (const [name, bytes] of dumps) module.FS.writeFile(module.ccall('page_add', 'string', ['string'], [name]), bytes);
    dumps.length = 0;
    progress({ stage: 'merge' }, true);
    await breathe();
    return module.ccall('page_merge', 'string', [], []);
  }

  async function cut(chosen) {
    const refused = [];
    const set = await load(chosen, refused);
    takeOutput();
    progress({ stage: 'cut', line: new Uint8Array(0) }, true);
    await breathe();
    // The zip's entries are dated with the time of the cut.
    const cutAt = new Date();
    const status = module.ccall('page_cut', 'number', [], []);
    const output = takeOutput();
    progress({ stage: 'map', disk: 0, diskCount: 0, track: 0, trackCount: 0 }, true);
    await breathe();
    const description = module.ccall('page_describe', 'string', [], []);
    const outputDir = module.ccall('page_output_dir', 'string', [], []);
    const files = [];
    for (const name of module.FS.readdir(outputDir)) {
      if (name !== '.' && name !== '..') files.push([name, module.FS.readFile(outputDir + '/' + name)]);
    }
    // The page shows the list while the zip of the files is made here.
    port.post({ type: 'cut-done', status, stdout: output.stdout, stderr: output.stderr, description, files, set, refused },
      [output.stdout.buffer, output.stderr.buffer]);
    await breathe();
    const zip = files.length
      ? fflate.zipSync(Object.fromEntries(files), { level: 6, mtime: cutAt }) : null;
    port.post({ type: 'zip-done', zip }, zip ? [zip.buffer] : []);
  }

  async function report(files, sectors, japanese) {
    await load(files, []);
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

  port.receive = (message) => {
    ready.then(() => (message.type === 'cut' ? cut(message.files) : report(message.files, message.sectors, message.japanese)))
      .catch((error) => {
        const reason = error && error.name === 'NotReadableError' ? 'read' : 'work';
        port.post({ type: 'failed', reason, message: String(error && error.message || error) });
      });
  };
})();
