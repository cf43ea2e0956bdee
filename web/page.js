// The page around the wasm module: hands the chosen image to the worker that
// runs the module (worker_client.js), then shows what it cut (file_list.js),
// the sector maps it describes (sector_maps.js) and d88info's report
// (report.js), under a headline that says what became of the set. The module
// does all the work on the image; the page only moves bytes and builds itself,
// in the language the reader chose.
/* global D88CUT_STRINGS, d88cutShared, startD88cutWorker, d88cutFolders, d88cutFileList, d88cutSetTable, d88cutMaps, d88cutSectorView, d88cutReport */
'use strict';

(function () {
  const { $, blobUrl, dumpsOf } = d88cutShared;
  const sjis = new TextDecoder('shift_jis');
  const utf8 = new TextDecoder('utf-8', { fatal: true });
  // The module's standard error: d88cut's Shift_JIS lines, and its notes in
  // UTF-8 when the page is in Japanese; each line read as what it is.
  function consoleText(bytes) {
    let text = '';
    for (let start = 0; start < bytes.length;) {
      const newline = bytes.indexOf(10, start);
      const end = newline < 0 ? bytes.length : newline + 1;
      const line = bytes.subarray(start, end);
      try { text += utf8.decode(line); } catch (notUtf8) { text += sjis.decode(line); }
      start = end;
    }
    return text;
  }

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
  let message = { text: () => T.loading, kind: '', details: null };
  const LANGUAGE_KEY = 'd88cut-language';

  // ---- the page's language ----------------------------------------------------

  // The language chosen on an earlier visit, else the browser's.
  function preferredLanguage() {
    try {
      const kept = window.localStorage.getItem(LANGUAGE_KEY);
      if (LANGUAGES.includes(kept)) return kept;
    } catch (noStorage) { /* a page the browser gives no storage */ }
    for (const tag of navigator.languages || [navigator.language || '']) {
      const base = String(tag).toLowerCase().split('-')[0];
      if (LANGUAGES.includes(base)) return base;
    }
    return 'en';
  }

  function setLanguage(code, chosen) {
    language = code;
    if (chosen) {
      try { window.localStorage.setItem(LANGUAGE_KEY, code); } catch (noStorage) { /* kept for this visit only */ }
    }
    T = D88CUT_STRINGS[code];
    document.documentElement.lang = code;
    document.title = T.html.title;
    for (const node of document.querySelectorAll('[data-text]')) node.textContent = T.html[node.dataset.text];
    for (const node of document.querySelectorAll('[data-text-aria-label]')) {
      node.setAttribute('aria-label', T.html[node.dataset.textAriaLabel]);
    }
    const other = LANGUAGES.find((l) => l !== code);
    // The other language's name marked as that language; what the button does, in this one.
    const button = $('lang-button');
    button.replaceChildren(d88cutShared.element('span', { lang: other }, D88CUT_STRINGS[other].langName),
      d88cutShared.element('span', { class: 'visually-hidden' }, ' \u2014 ' + T.switchTo));
    showLoaded();
    showMessage();
    if (!current) return;
    showResults();
    // d88cut's notes and d88info's report are the module's, in the language asked:
    // the image is cut again, and reported again when it was.
    if (!busy && current.language !== code) {
      const again = current.file;
      const reported = Boolean(current.report);
      start(again, reported);
    }
  }

  // ---- the status line ------------------------------------------------------------

  // The status line, and under it, for a result, the lines that tell it in full.
  function say(text, kind, details) {
    message = { text, kind: kind || '', details: details || null };
    showMessage();
  }

  function showMessage() {
    const node = $('message');
    node.textContent = message.text();
    node.className = 'message' + (message.kind ? ' ' + message.kind : '');
    const list = $('verdict-details');
    const lines = message.details ? message.details() : [];
    list.replaceChildren(...lines.map((line) => d88cutShared.element('li', {}, line)));
    list.hidden = lines.length === 0;
  }

  function showLoaded() {
    const loaded = chosen && chosen.folder ? T.loadedFolder : T.loaded;
    $('loaded-name').textContent = chosen ? loaded(chosen.name, T.bytes(chosen.size)) : T.noFile;
  }

  function setBusy(job) {
    busy = job;
    $('cancel-button').hidden = !job || !worker.cancellable;
    $('report-button').disabled = Boolean(job);
    document.body.dataset.state = job ? 'busy' : 'done';
  }

  // ---- the worker ---------------------------------------------------------------

  function restartWorker() {
    $('image-input').disabled = $('folder-input').disabled = true;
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
        $('image-input').disabled = $('folder-input').disabled = false;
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
      case 'sector-done':
        d88cutSectorView.take(data);
        break;
      case 'need-archives':
        if (busy) loadArchives(busy);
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

  // The archive reader, the page's second script, loaded when the worker first
  // meets an archive; the worker is then started again with it, and asked again.
  let archiveScript = null;
  function loadArchives(job) {
    say(() => T.loadingArchives, 'busy');
    archiveScript = archiveScript || new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'd88cut-archive.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('d88cut-archive.js'));
      document.head.append(script);
    });
    archiveScript.then(() => {
      if (busy !== job) return;
      restartWorker();
      worker.post(job.message);
    }, (error) => {
      archiveScript = null;
      if (busy === job) failed({ reason: 'work', message: T.archivesMissing(String(error.message)) });
    });
  }

  // ---- one image, start to end ----------------------------------------------------

  // One file, or several (a folder's, or a zip's entries) as one set: the
  // worker merges it. `choice` is what d88cutFolders makes of a choice or a drop.
  function start(choice, thenReport) {
    if (!choice || !choice.files.length) return;
    const { files } = choice;
    const file = {
      name: choice.name, base: choice.base, size: files.reduce((n, f) => n + f.blob.size, 0), files, folder: choice.folder,
    };
    // The zip of the image before needs no stopping: the next job waits behind it.
    if (busy && busy.kind !== 'zip') cancel();
    chosen = file;
    showLoaded();
    $('results').hidden = true;
    $('skip-link').hidden = true;
    forget();
    // Several files are read up to the worker's bound, the rest left out.
    if (files.length === 1 && file.size > MAX_FILE_BYTES) {
      const gb = (file.size / 2 ** 30).toFixed(1);
      say(() => T.tooLarge(file.name, gb), 'error');
      document.body.dataset.state = 'done';
      return;
    }
    const message = { type: 'cut', files, japanese: language === 'ja' };
    setBusy({ kind: 'cut', file, started: performance.now(), message, language, thenReport });
    say(() => T.reading(file.name), 'busy');
    worker.post(message);
  }

  function cutDone(data) {
    const job = busy;
    say(() => T.drawing, 'busy');
    const written = new Map(data.files);
    current = {
      file: job.file,
      status: data.status,
      stdout: sjis.decode(data.stdout),
      stderr: consoleText(data.stderr),
      description: JSON.parse(data.description),
      set: data.set && JSON.parse(data.set),
      overview: data.overview && JSON.parse(data.overview),
      passedOver: data.passedOver,
      damaged: data.damaged,
      nearMisses: data.nearMisses ? JSON.parse(data.nearMisses) : [],
      setFiles: JSON.parse(data.setFiles),
      language: job.language,
      thenReport: job.thenReport,
      leftOut: { names: data.leftOut, limit: data.readLimit },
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
    if (current.waiting.size !== 0) return;
    setBusy(null);
    // The language was switched while the image was cut: cut again in this one.
    if (current.language !== language) start(current.file, current.thenReport);
    else if (current.thenReport) {
      current.thenReport = false;
      askReport();
    }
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
    d88cutSetTable.show(current, T);
    d88cutMaps.draw(current, T);
    d88cutReport.show(current, T);
    showVerdict(entries);
    if (current.ms !== undefined && current.written.size) $('timing').textContent = T.cutIn(Math.round(current.ms));
  }

  // The headline: one short line, whether every file of the set is complete,
  // and under it what became of each part of the set, as lines.
  function showVerdict(entries) {
    const { description, file } = current;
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
        // Of several dumps, the first is the one described.
        say(() => T.noSetDisk, 'error', () => [T.unrecognised(current.set ? current.set.names[0] : name,
          description.diskCount), ...nearMissLines(), ...passedOverLines()]);
        sections.cut = false;
        break;
      default: {
        const complete = entries.filter((e) => e.file.state === 'complete').length;
        const total = description.setDisks.reduce((n, letter) => n + (current.setFiles[letter] || 0), 0);
        const whole = complete >= total && current.status === 0 && !(current.set && current.set.unwritten);
        const headline = () => (whole ? T.allComplete(total)
          : complete >= total ? T.notAllWritten : T.incomplete(total - complete, total));
        say(headline, whole ? 'ok' : 'warn', () => verdictLines(entries, whole));
      }
    }
    $('cut-section').hidden = !sections.cut;
    $('map-section').hidden = !sections.maps;
    $('skip-link').hidden = !sections.maps;
  }

  // The lines under the headline: what was cut, what is missing and why, where
  // each disk came from, and what was passed over (which counts against the
  // set only when a file of it is missing).
  function verdictLines(entries, whole) {
    const { description, file, status, written, set } = current;
    const lines = [whole ? T.wholeSet(file.name, written.size, description.setDisks.length)
      : T.cutListed(file.name, written.size)];
    const found = new Set(description.disks.map((disk) => disk.disk));
    const lost = description.setDisks.filter((letter) => !found.has(letter));
    if (lost.length) lines.push(T.disksNotFound(lost));
    lines.push(...nearMissLines());
    const zeroFilled = entries.filter((e) => e.file.state === 'zero-filled');
    const listed = zeroFilled.slice(0, 5).map((e) => T.zeroFilledAfter(e.file.name, e.file.read, e.file.wanted));
    if (zeroFilled.length > listed.length) listed.push(T.andMore(zeroFilled.length - listed.length));
    lines.push(...listed);
    // A file with a sector of no good copy is never called complete.
    const marked = entries.filter((e) => e.file.state === 'marked' || e.file.state === 'not-written');
    const markedListed = marked.slice(0, 5).map((e) => T.fileAccount(e.file.name, T.account(e.file)));
    if (marked.length > markedListed.length) markedListed.push(T.andMore(marked.length - markedListed.length));
    lines.push(...markedListed);
    const skipped = entries.filter((e) => e.file.state === 'skipped').map((e) => e.file.name);
    if (skipped.length) {
      lines.push(T.notCut(skipped.length > 5 ? skipped.slice(0, 5).concat(T.andMore(skipped.length - 5)) : skipped));
    }
    if (status !== 0) lines.push(T.notWritten);
    if (set && set.unwritten) lines.push(T.mergeUnwritten);
    lines.push(...repeatedDisks());
    if (set) lines.push(T.setFrom(set.disks.map((d) => [d.disk, dumpsOf(set, d)])));
    lines.push(...passedOverLines());
    return lines;
  }

  // The disks whose labels miss a disk of the set's by a byte or two.
  function nearMissLines() {
    return current.nearMisses.map((m) => (m.at.length === 1 ? T.nearMissOne(m.name, m.disk, m.letter, m.at[0])
      : T.nearMissTwo(m.name, m.disk, m.letter, m.at[0], m.at[1])));
  }

  // A disk of the set the image holds more than once: d88cut cuts every copy in
  // turn, so the files of the last are the ones kept.
  function repeatedDisks() {
    if (current.set) return [];
    const copies = new Map();
    for (const disk of current.description.disks) {
      if (disk.disk === null) continue;
      if (!copies.has(disk.disk)) copies.set(disk.disk, []);
      copies.get(disk.disk).push(disk.index);
    }
    const lines = [];
    for (const [letter, indices] of copies) {
      if (indices.length < 2) continue;
      const shown = indices.slice(0, 5).join(T.listSeparator) +
        (indices.length > 5 ? ' ' + T.andMore(indices.length - 5) : '');
      lines.push(T.foundTimes(letter, indices.length, shown, indices[indices.length - 1]));
    }
    return lines;
  }

  function passedOverLines() {
    const { set, passedOver, damaged, leftOut, file } = current;
    const lines = [];
    if (set && set.unread.length) lines.push(T.dumpsUnread(set.unread.map((i) => set.names[i])));
    if (passedOver.length) {
      // The page's words for why, where it has them; else the archive reader's.
      const described = passedOver.slice(0, 5).map(([entry, problem, why]) => [entry, T.entryProblems[problem] || why]);
      lines.push(T.entriesPassedOver(described, passedOver.length > 5 ? T.andMore(passedOver.length - 5) : ''));
    }
    for (const [archive, why] of damaged) lines.push(T.archiveDamaged(archive, why));
    if (leftOut.names.length) {
      const names = leftOut.names;
      lines.push(T.leftOut(names.slice(0, 5), names.length > 5 ? T.andMore(names.length - 5) : '',
        T.bytes(leftOut.limit)));
    }
    if (set) lines.push(...setPassedOver(set, file.folder));
    return lines;
  }

  // What the set left out: named, for files chosen one by one; counted, for
  // a folder's, where the files that are no disk image are many and expected,
  // as the table of the set and d88info --set count them.
  function setPassedOver(set, folder) {
    if (!folder) return set.unused.length ? [T.dumpsUnused(set.unused.map((i) => set.names[i]))] : [];
    const images = set.unused.filter((i) => !set.noImage.includes(i)).length;
    const noImage = current.overview ? current.overview.counts.noImage : set.noImage.length;
    return [...(images ? [T.imagesUnused(images)] : []), ...(noImage ? [T.noImages(noImage)] : [])];
  }

  // ---- d88info's report ---------------------------------------------------------------

  function askReport() {
    if (!current || busy) return;
    const message = {
      type: 'report', files: current.file.files, sectors: $('sectors-box').checked, japanese: language === 'ja',
    };
    setBusy({ kind: 'report', file: current.file, started: performance.now(), message, language });
    say(() => T.reporting, 'busy');
    worker.post(message);
  }

  function reportDone(data) {
    const busyLanguage = busy.language;
    setBusy(null);
    d88cutReport.forget(current.report);
    current.report = d88cutReport.take(data);
    current.report.language = busyLanguage;
    d88cutReport.show(current, T);
    showVerdict(d88cutFileList.finalFiles(current.description));
    if (busyLanguage !== language) askReport();
  }

  // ---- choosing an image -------------------------------------------------------------

  function listen() {
    const input = $('image-input');
    // Emptied before each choice, so that choosing the same file again counts.
    input.addEventListener('click', () => { input.value = ''; });
    input.addEventListener('change', () => start(d88cutFolders.loose(input.files)));
    const folderInput = $('folder-input');
    folderInput.addEventListener('click', () => { folderInput.value = ''; });
    folderInput.addEventListener('change', () => start(d88cutFolders.picked(folderInput.files)));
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
      if (input.disabled) return;
      const entries = d88cutFolders.droppedEntries(event.dataTransfer);
      if (!entries) {
        start(d88cutFolders.loose(event.dataTransfer.files));
        return;
      }
      const name = entries.map((entry) => entry.name).join(', ');
      say(() => T.reading(name), 'busy');
      d88cutFolders.dropped(entries).then(start, (error) => {
        say(() => T.folderRefused(name, String(error && error.message || error)), 'error');
        document.body.dataset.state = 'done';
      });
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
    $('lang-button').addEventListener('click', () => setLanguage(LANGUAGES.find((l) => l !== language), true));
  }

  document.body.dataset.state = 'loading';
  listen();
  setLanguage(preferredLanguage());
  worker = startD88cutWorker(hear);
  d88cutSectorView.connect((message) => worker.post(message));
})();
