// The work on one image, beside the wasm module. The build wraps this file,
// after the module's script, in function d88cutWorker(port), which runs in a
// Web Worker (or on the page's own thread where no worker can be made) and
// talks to the page through port.post(message, transfer) and port.receive.
//
// The page asks:  {type: 'cut', file}        cut the image, describe its disks
//                 {type: 'report', file, sectors}  d88info's report on it
// and hears:      {type: 'ready'} | {type: 'failed', reason, message}
//                 {type: 'progress', stage: 'read' | 'cut' | 'map' | 'report', ...}
//                 {type: 'cut-done', status, stdout, stderr, description, files}
//                 then {type: 'zip-done', zip} (null when no file was cut)
//                 {type: 'report-done', done, report, errors}
/* global createD88cutModule, fflate */
(function () {
  'use strict';
  const PROGRESS_EVERY_MS = 100;
  let stdoutBytes = [];
  let stderrBytes = [];
  let lastProgress = 0;
  let loaded = null;  // the File whose bytes the module's file system holds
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

  async function load(file) {
    if (loaded === file) return;
    progress({ stage: 'read', name: file.name }, true);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const path = module.ccall('page_begin', 'string', ['string'], [file.name]);
    module.FS.writeFile(path, bytes);
    loaded = file;
  }

  async function cut(file) {
    loaded = null;
    await load(file);
    takeOutput();
    progress({ stage: 'cut', line: new Uint8Array(0) }, true);
    await breathe();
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
    port.post({ type: 'cut-done', status, stdout: output.stdout, stderr: output.stderr, description, files },
      [output.stdout.buffer, output.stderr.buffer]);
    await breathe();
    const zip = files.length
      ? fflate.zipSync(Object.fromEntries(files), { level: 6, mtime: new Date(1980, 0, 1) }) : null;
    port.post({ type: 'zip-done', zip }, zip ? [zip.buffer] : []);
  }

  async function report(file, sectors) {
    await load(file);
    takeOutput();
    progress({ stage: 'report' }, true);
    await breathe();
    const done = module.ccall('page_report', 'number', ['number'], [sectors ? 1 : 0]) !== 0;
    const errors = takeOutput().stderr;
    const path = module.ccall('page_report_path', 'string', [], []);
    const text = done ? module.FS.readFile(path) : new Uint8Array(0);
    if (done) module.FS.unlink(path);
    port.post({ type: 'report-done', done, report: text, errors }, [text.buffer, errors.buffer]);
  }

  const ready = createD88cutModule({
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
    ready.then(() => (message.type === 'cut' ? cut(message.file) : report(message.file, message.sectors)))
      .catch((error) => {
        loaded = null;
        const reason = error && error.name === 'NotReadableError' ? 'read' : 'work';
        port.post({ type: 'failed', reason, message: String(error && error.message || error) });
      });
  };
})();
