// The page around the wasm module: hands the chosen image to the worker that
// runs the module (worker_client.js), then shows what it cut (file_list.js),
// the sector maps it describes (sector_maps.js) and d88info's report
// (report.js), under a headline that says what became of the set. The module
// does all the work on the image; the page only moves bytes and builds itself,
// in the language the reader chose.
/* global D88CUT_STRINGS, d88cutShared, startD88cutWorker, d88cutFileList, d88cutMaps, d88cutReport */
'use strict';

(function () {
  const { $, blobUrl, dumpsOf } = d88cutShared;
  const sjis = new TextDecoder('shift_jis');

  // The largest file a browser reads into one buffer.
  const MAX_FILE_BYTES = 2 ** 31 - 1;
  const LINKS_AT_ONCE = 8;
  const LANGUAGES = Object.keys(D88CUT_STRINGS);

  let language = 'en';
  let T = D88CUT_STRINGS.en;
  let worker = null;
  let busy = null;     // the job under way: kind, file, started
  let chosen = null;   // the image last chosen
  let current = null;  // the image shown: file, status, output, description, written
  let message = { text: () => T.loading, kind: '' };

  // ---- the page's language ----------------------------------------------------

  function preferredLanguage() {
    for (const tag of navigator.languages || [navigator.language || '']) {
      const base = String(tag).toLowerCase().split('-')[0];
      if (LANGUAGES.includes(base)) return base;
    }
    return 'en';
  }

  function setLanguage(code) {
    language = code;
    T = D88CUT_STRINGS[code];
    document.documentElement.lang = code;
    document.title = T.html.title;
    for (const node of document.querySelectorAll('[data-text]')) node.textContent = T.html[node.dataset.text];
    for (const node of document.querySelectorAll('[data-text-aria-label]')) {
      node.setAttribute('aria-label', T.html[node.dataset.textAriaLabel]);
    }
    const other = LANGUAGES.find((l) => l !== code);
    const button = $('lang-button');
    button.textContent = D88CUT_STRINGS[other].langName;
    button.lang = other;
    button.setAttribute('aria-label', D88CUT_STRINGS[other].langName + ' \u2014 ' + T.switchTo);
    showLoaded();
    showMessage();
    if (current) showResults();
  }

  // ---- the status line ------------------------------------------------------------

  function say(text, kind) {
    message = { text, kind: kind || '' };
    showMessage();
  }

  function showMessage() {
    const node = $('message');
    node.textContent = message.text();
    node.className = 'message' + (message.kind ? ' ' + message.kind : '');
  }

  function showLoaded() {
    $('loaded-name').textContent = chosen ? T.loaded(chosen.name, T.bytes(chosen.size)) : T.noFile;
  }

  function setBusy(job) {
    busy = job;
    $('cancel-button').hidden = !job || !worker.cancellable;
    $('report-button').disabled = Boolean(job);
    document.body.dataset.state = job ? 'busy' : 'done';
  }

  // ---- the worker ---------------------------------------------------------------

  function restartWorker() {
    $('image-input').disabled = true;
    worker.restart();
  }

  function cancel() {
    if (!busy || !worker.cancellable) return;
    const { file, kind } = busy;
    setBusy(null);
    restartWorker();
    say(() => (kind === 'report' ? T.reportCancelled : T.cancelled(file.name)), 'warn');
    document.body.dataset.state = 'cancelled';
  }

  function hear(data) {
    switch (data.type) {
      case 'ready':
        $('image-input').disabled = false;
        if (document.body.dataset.state === 'loading') {
          say(() => T.ready);
          document.body.dataset.state = 'ready';
        }
        break;
      case 'progress':
        if (busy) showProgress(data);
        break;
      case 'cut-done':
        if (busy && busy.kind === 'cut') cutDone(data);
        break;
      case 'zip-done':
        if (busy && busy.kind === 'zip') zipDone(data);
        break;
      case 'report-done':
        if (busy && busy.kind === 'report') reportDone(data);
        break;
      case 'failed':
        if (data.reason !== 'crash' || busy) failed(data);
        break;
    }
  }

  function showProgress(data) {
    switch (data.stage) {
      case 'read': say(() => T.reading(data.name), 'busy'); break;
      case 'merge': say(() => T.merging, 'busy'); break;
      case 'cut': {
        const line = sjis.decode(data.line);
        say(() => T.cutting(line), 'busy');
        break;
      }
      case 'map': say(() => T.mapping(data.disk, data.diskCount, data.track, data.trackCount), 'busy'); break;
      case 'report': say(() => T.reporting, 'busy'); break;
    }
  }

  function failed(data) {
    if (data.reason === 'start') {
      say(() => T.startFailed(data.message), 'error');
      return;
    }
    const name = busy ? busy.file.name : '';
    setBusy(null);
    say(() => (data.reason === 'read' ? T.readFailed(name, data.message) : T.failed(name, data.message)), 'error');
    restartWorker();
  }

  // ---- one image, start to end ----------------------------------------------------

  // One file, or several (or a zip's entries) as one set: the worker merges it.
  function start(list) {
    const files = [...(list || [])];
    if (!files.length) return;
    const file = files.length === 1 ? files[0]
      : { name: files.map((f) => f.name).join(', '), size: files.reduce((n, f) => n + f.size, 0), files };
    // The zip of the image before needs no stopping: the next job waits behind it.
    if (busy && busy.kind !== 'zip') cancel();
    chosen = file;
    showLoaded();
    $('results').hidden = true;
    $('skip-link').hidden = true;
    forget();
    if (file.size > MAX_FILE_BYTES) {
      const gb = (file.size / 2 ** 30).toFixed(1);
      say(() => T.tooLarge(file.name, gb), 'error');
      document.body.dataset.state = 'done';
      return;
    }
    setBusy({ kind: 'cut', file, started: performance.now() });
    say(() => T.reading(file.name), 'busy');
    worker.post({ type: 'cut', files: file.files || [file] });
  }

  function cutDone(data) {
    const job = busy;
    say(() => T.drawing, 'busy');
    const written = new Map(data.files);
    current = {
      file: job.file,
      status: data.status,
      stdout: sjis.decode(data.stdout),
      stderr: sjis.decode(data.stderr),
      description: JSON.parse(data.description),
      set: data.set && JSON.parse(data.set),
      refused: data.refused,
      written,
      urls: new Map(),  // name -> Blob URL, made as the links need them
      zip: null,
      report: null,
      waiting: new Set(['zip', 'links']),
    };
    showResults();
    $('results').hidden = false;
    const elapsed = performance.now() - job.started;
    current.ms = elapsed;
    $('timing').textContent = written.size ? T.cutIn(Math.round(elapsed)) : '';
    $('timing').dataset.ms = elapsed.toFixed(1);
    busy = { kind: 'zip', file: job.file, started: job.started };
    $('cancel-button').hidden = true;
    linkLater(current);
  }

  // What is left once the list is shown: the zip, from the worker, and the
  // links' Blob URLs, a few at a time (each costs the browser a round trip).
  function zipDone(data) {
    if (data.zip) {
      current.zip = { bytes: data.zip.length, url: blobUrl(data.zip, 'application/zip') };
      d88cutFileList.showFiles(current, T, d88cutFileList.finalFiles(current.description));
    }
    finished('zip');
  }

  function linkLater(shown) {
    if (current !== shown) return;
    const links = [...document.querySelectorAll('a.file-link[href="#"]')].slice(0, LINKS_AT_ONCE);
    links.forEach(linkFile);
    if (links.length) setTimeout(() => linkLater(shown), 0);
    else finished('links');
  }

  function finished(part) {
    current.waiting.delete(part);
    if (current.waiting.size === 0) setBusy(null);
  }

  function fileUrl(name) {
    if (!current.urls.has(name)) current.urls.set(name, blobUrl(current.written.get(name)));
    return current.urls.get(name);
  }

  function linkFile(link) {
    if (link.getAttribute('href') === '#') link.href = fileUrl(link.dataset.file);
  }

  // Drops the image shown and the Blob URLs made for it.
  function forget() {
    if (!current) return;
    for (const url of current.urls.values()) URL.revokeObjectURL(url);
    if (current.zip) URL.revokeObjectURL(current.zip.url);
    d88cutReport.forget(current.report);
    current = null;
  }

  function showResults() {
    d88cutFileList.showConsole(current);
    const entries = d88cutFileList.finalFiles(current.description);
    d88cutFileList.showFiles(current, T, entries);
    d88cutMaps.draw(current, T);
    d88cutReport.show(current, T);
    showVerdict(entries);
    if (current.ms !== undefined && current.written.size) $('timing').textContent = T.cutIn(Math.round(current.ms));
  }

  // The headline: the whole set only when every disk was found and every file
  // is complete; otherwise what is missing.
  function showVerdict(entries) {
    const { description, file, status, written, set, refused } = current;
    const name = file.name;
    const sections = { cut: true, maps: true };
    switch (description.verdict) {
      case 'empty':
        say(() => T.empty(name), 'error');
        sections.cut = sections.maps = false;
        break;
      case 'not-d88':
        say(() => T.notD88(name), 'error');
        sections.cut = sections.maps = false;
        break;
      case 'unrecognised':
        say(() => T.unrecognised(name, description.diskCount), 'error');
        sections.cut = false;
        break;
      default: {
        const found = new Set(description.disks.map((disk) => disk.disk));
        const lost = description.setDisks.filter((letter) => !found.has(letter));
        const zeroFilled = entries.filter((e) => e.file.state === 'zero-filled');
        const skipped = entries.filter((e) => e.file.state === 'skipped').map((e) => e.file.name);
        const marked = entries.filter((e) => e.file.state === 'marked' || e.file.state === 'not-written');
        const problems = [];
        if (lost.length) problems.push(T.disksNotFound(lost));
        const listed = zeroFilled.slice(0, 5).map((e) => T.zeroFilledAfter(e.file.name, e.file.read, e.file.wanted));
        if (zeroFilled.length > listed.length) listed.push(T.andMore(zeroFilled.length - listed.length));
        problems.push(...listed);
        // A file with a sector of no good copy is never called complete.
        const markedListed = marked.slice(0, 5).map((e) => T.fileAccount(e.file.name, T.account(e.file)));
        if (marked.length > markedListed.length) markedListed.push(T.andMore(marked.length - markedListed.length));
        problems.push(...markedListed);
        if (skipped.length) {
          problems.push(T.notCut(skipped.length > 5
            ? skipped.slice(0, 5).concat(T.andMore(skipped.length - 5)) : skipped));
        }
        if (status !== 0) problems.push(T.notWritten);
        if (set && set.unread.length) problems.push(T.dumpsUnread(set.unread.map((i) => set.names[i])));
        if (refused.length) problems.push(T.zipRefused(refused));
        let from = '';
        if (set) {
          from = ' ' + T.setFrom(set.disks.map((d) => [d.disk, dumpsOf(set, d)]));
          if (set.unused.length) from += ' ' + T.dumpsUnused(set.unused.map((i) => set.names[i]));
        }
        if (problems.length === 0) say(() => T.wholeSet(name, written.size, description.setDisks.length) + from, 'ok');
        else say(() => T.partSet(name, written.size, problems) + from, 'warn');
      }
    }
    $('cut-section').hidden = !sections.cut;
    $('map-section').hidden = !sections.maps;
    $('skip-link').hidden = !sections.maps;
  }

  // ---- d88info's report ---------------------------------------------------------------

  function askReport() {
    if (!current || busy) return;
    setBusy({ kind: 'report', file: current.file, started: performance.now() });
    say(() => T.reporting, 'busy');
    worker.post({
      type: 'report', files: current.file.files || [current.file], sectors: $('sectors-box').checked,
      japanese: language === 'ja',
    });
  }

  function reportDone(data) {
    setBusy(null);
    d88cutReport.forget(current.report);
    current.report = d88cutReport.take(data);
    d88cutReport.show(current, T);
    showVerdict(d88cutFileList.finalFiles(current.description));
  }

  // ---- choosing an image -------------------------------------------------------------

  function listen() {
    const input = $('image-input');
    // Emptied before each choice, so that choosing the same file again counts.
    input.addEventListener('click', () => { input.value = ''; });
    input.addEventListener('change', () => start(input.files));
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', (event) => {
      if (event.relatedTarget === null) document.body.classList.remove('dragging');
    });
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      if (!input.disabled) start(event.dataTransfer.files);
    });
    $('report-button').addEventListener('click', askReport);
    $('sectors-box').addEventListener('change', () => { if (current && current.report) askReport(); });
    $('cancel-button').addEventListener('click', cancel);
    // A link not yet given its Blob URL gets it before the browser follows it.
    for (const type of ['focusin', 'mouseover', 'pointerdown', 'contextmenu', 'click']) {
      $('file-list').addEventListener(type, (event) => {
        const link = event.target.closest && event.target.closest('a.file-link');
        if (link && current) linkFile(link);
      }, true);
    }
    $('lang-button').addEventListener('click', () => setLanguage(LANGUAGES.find((l) => l !== language)));
  }

  document.body.dataset.state = 'loading';
  listen();
  setLanguage(preferredLanguage());
  worker = startD88cutWorker(hear);
})();
