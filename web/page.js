// The page around the wasm module: hands the image to the worker that runs the
// module, shows what it cut and reports, and draws the sector maps it
// describes. The module does all the work on the image; this script only moves
// bytes and builds the page, in the language the reader chose.
/* global D88CUT_STRINGS, d88cutWorker */
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const sjis = new TextDecoder('shift_jis');
  const utf8 = new TextDecoder('utf-8');

  // The largest file a browser reads into one buffer, and the most of a report
  // the page puts into its <pre>; the whole report stays a download.
  const MAX_FILE_BYTES = 2 ** 31 - 1;
  const REPORT_SHOWN_BYTES = 1 << 20;
  const FILE_COLOURS = 6;
  const DUMP_MARKS = 4;
  const LINKS_AT_ONCE = 8;
  const HEX = 16;
  const LANGUAGES = Object.keys(D88CUT_STRINGS);

  let language = 'en';
  let T = D88CUT_STRINGS.en;
  let runner = null;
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
    const other = D88CUT_STRINGS[LANGUAGES.find((l) => l !== code)];
    const button = $('lang-button');
    button.textContent = other.langName;
    button.lang = LANGUAGES.find((l) => l !== code);
    button.setAttribute('aria-label', other.langName + ' \u2014 ' + T.switchTo);
    showLoaded();
    showMessage();
    if (current) showResults();
  }

  // ---- small helpers ----------------------------------------------------------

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

  function element(tag, attributes, text) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (key === 'class') node.className = value;
      else node.setAttribute(key, value);
    }
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // Text the tool printed: English lines marked as such inside a Japanese page.
  const textLanguage = (text) => (/^[\x20-\x7e]*$/.test(text) ? 'en' : 'ja');

  function lines(text) {
    return text.split('\n').filter((line) => line.length > 0);
  }

  function blobUrl(bytes, type) {
    return URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
  }

  function setBusy(job) {
    busy = job;
    $('cancel-button').hidden = !job || !runner.cancellable;
    $('report-button').disabled = Boolean(job);
    document.body.dataset.state = job ? 'busy' : 'done';
  }

  // ---- the worker ---------------------------------------------------------------

  // The module runs in a worker made from d88cutWorker's source text, which
  // works from file:// as from a server; where no worker can be made, on this
  // thread, without Cancel.
  function startRunner() {
    const pending = [];
    let ready = false;
    let worker = null;
    const self = {
      cancellable: true,
      post(job) { if (ready) worker.postMessage(job); else pending.push(job); },
      stop() { worker.terminate(); },
    };
    const receive = (data) => {
      if (data.type === 'ready') {
        ready = true;
        pending.splice(0).forEach((job) => self.post(job));
      }
      if (runner === self) hear(data);
    };
    try {
      const source = '(' + d88cutWorker.toString() + ')({ post: (m, t) => postMessage(m, t || []), ' +
        'set receive(f) { onmessage = (e) => f(e.data); } });';
      const url = blobUrl(source, 'text/javascript');
      worker = new Worker(url);
      worker.onmessage = (event) => {
        if (event.data.type === 'ready') URL.revokeObjectURL(url);
        receive(event.data);
      };
      worker.onerror = (event) => {
        event.preventDefault();
        if (runner !== self) return;
        if (!ready) runner = startOnThisThread(pending);
        else if (busy) failed({ type: 'failed', reason: 'work', message: event.message });
      };
      return self;
    } catch (error) {
      return startOnThisThread(pending);
    }
  }

  function startOnThisThread(pending) {
    const port = { post: (data) => setTimeout(() => { if (runner === self) hear(data); }, 0), receive: null };
    const self = {
      cancellable: false,
      post(job) { port.receive(job); },
      stop() {},
    };
    d88cutWorker(port);
    pending.forEach((job) => self.post(job));
    return self;
  }

  function restartRunner() {
    runner.stop();
    $('image-input').disabled = true;
    runner = startRunner();
  }

  function cancel() {
    if (!busy || !runner.cancellable) return;
    const { file, kind } = busy;
    setBusy(null);
    restartRunner();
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
        failed(data);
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
      if (runner.cancellable) runner = startOnThisThread([]);
      else say(() => T.startFailed(data.message), 'error');
      return;
    }
    const name = busy ? busy.file.name : '';
    setBusy(null);
    say(() => (data.reason === 'read' ? T.readFailed(name, data.message) : T.failed(name, data.message)), 'error');
    restartRunner();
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
    runner.post({ type: 'cut', files: file.files || [file] });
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
      showFiles(finalFiles(current.description));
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
    if (current.report && current.report.url) URL.revokeObjectURL(current.report.url);
    current = null;
  }

  function showResults() {
    showConsole();
    const entries = finalFiles(current.description);
    showFiles(entries);
    drawMaps(current.description);
    showReport();
    showVerdict(entries);
    if (current.ms !== undefined && current.written.size) $('timing').textContent = T.cutIn(Math.round(current.ms));
  }

  // The files of each recognised disk, in cutting order; a name cut again from
  // a later disk is the file the folder holds.
  function finalFiles(description) {
    const shown = new Map();
    description.disks.forEach((disk) => {
      if (disk.disk === null) return;
      disk.files.forEach((file, i) => shown.set(file.name, { disk, file, colour: i % FILE_COLOURS }));
    });
    return [...shown.values()];
  }

  // The headline: the whole set only when every disk was found and every file
  // is complete; otherwise what is missing.
  function showVerdict(entries) {
    const { description, file, status, written } = current;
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
        const problems = [];
        if (lost.length) problems.push(T.disksNotFound(lost));
        const listed = zeroFilled.slice(0, 5).map((e) => T.zeroFilledAfter(e.file.name, e.file.read, e.file.wanted));
        if (zeroFilled.length > listed.length) listed.push(T.andMore(zeroFilled.length - listed.length));
        problems.push(...listed);
        if (skipped.length) {
          problems.push(T.notCut(skipped.length > 5
            ? skipped.slice(0, 5).concat(T.andMore(skipped.length - 5)) : skipped));
        }
        if (status !== 0) problems.push(T.notWritten);
        const { set, refused } = current;
        if (set && set.unread.length) problems.push(T.dumpsUnread(set.unread.map((i) => set.names[i])));
        if (refused.length) problems.push(T.zipRefused(refused));
        const from = set ? ' ' + T.setFrom(set.disks.map((d) => [d.disk, dumpNames(d)])) : '';
        if (problems.length === 0) say(() => T.wholeSet(name, written.size, description.setDisks.length) + from, 'ok');
        else say(() => T.partSet(name, written.size, problems) + from, 'warn');
      }
    }
    $('cut-section').hidden = !sections.cut;
    $('map-section').hidden = !sections.maps;
    $('skip-link').hidden = !sections.maps;
  }

  // For a set: what page_merge says of the merged disk `letter`, and its dumps.
  const setDisk = (letter) => current.set && current.set.disks.find((d) => d.disk === letter);
  const dumpNames = (merged) => merged.inputs.map((i) => current.set.names[i]);

  // ---- what d88cut printed and wrote ------------------------------------------------

  function showConsole() {
    $('console').textContent = current.stdout + current.stderr;
    const recognition = $('recognition');
    recognition.replaceChildren();
    for (const line of lines(current.stdout)) {
      if (!line.startsWith('cutting ... ')) recognition.append(element('li', { lang: textLanguage(line) }, line));
    }
    const warnings = $('warnings');
    warnings.replaceChildren();
    for (const line of lines(current.stderr)) warnings.append(element('li', { lang: textLanguage(line) }, line));
  }

  function showFiles(entries) {
    const list = $('file-list');
    list.replaceChildren();
    const { description, written, urls } = current;
    const byDisk = new Map();
    for (const entry of entries) {
      if (!byDisk.has(entry.disk)) byDisk.set(entry.disk, []);
      byDisk.get(entry.disk).push(entry);
    }
    let zeroFilled = false;
    description.disks.forEach((disk) => {
      if (disk.disk === null) return;
      const card = element('section', { class: 'disk-card', 'aria-label': T.diskFiles(disk.disk) });
      const heading = element('h3', {}, T.diskTitle(disk.disk));
      heading.append(element('span', { class: 'muted' }, T.imageDisk(disk.index)));
      card.append(heading);
      const merged = setDisk(disk.disk);
      if (merged) card.append(element('p', { class: 'muted dumps' }, T.fromDumps(dumpNames(merged))));
      const mine = byDisk.get(disk) || [];
      if (mine.length === 0) card.append(element('p', { class: 'muted' }, disk.files.length ? T.cutLater : T.noFiles));
      const table = element('table', { class: 'files' });
      const head = table.createTHead().insertRow();
      for (const [text, cls] of [[T.columnFile, ''], [T.columnBytes, 'size'], [T.columnState, '']]) {
        head.append(element('th', { scope: 'col', class: cls }, text));
      }
      const body = table.createTBody();
      for (const { file, colour } of mine) {
        const row = body.insertRow();
        const nameCell = row.insertCell();
        nameCell.append(element('span', { class: 'swatch f' + colour, 'aria-hidden': 'true' }));
        const bytes = written.get(file.name);
        if (bytes) {
          nameCell.append(element('a', {
            href: urls.get(file.name) || '#', download: file.name, class: 'file-link', 'data-file': file.name,
          }, file.name));
        } else {
          nameCell.append(element('span', { class: 'not-cut' }, file.name));
        }
        const size = row.insertCell();
        size.className = 'size';
        size.textContent = T.number(bytes ? bytes.length : file.length);
        const state = row.insertCell();
        state.className = 'state ' + file.state;
        state.textContent = file.state === 'complete' ? T.complete
          : file.state === 'zero-filled' ? T.zeroFilledState : T.skippedState;
        // What went wrong, in a line of its own under the file.
        if (file.state !== 'complete') {
          const detail = body.insertRow().insertCell();
          detail.colSpan = 3;
          detail.className = 'detail ' + file.state;
          detail.textContent = file.state === 'zero-filled' ? T.zeroFilledDetail(file.read, file.wanted) : T.skippedDetail;
        }
        zeroFilled = zeroFilled || file.state === 'zero-filled';
      }
      if (mine.length) card.append(table);
      list.append(card);
    });
    $('zero-fill-explain').hidden = !zeroFilled;
    $('zip-line').hidden = !current.zip;
    if (current.zip) {
      const zipName = (current.set ? 'set' : current.file.name.replace(/\.[^.]*$/, '')) + '-files.zip';
      const link = $('zip-link');
      link.href = current.zip.url;
      link.download = zipName;
      link.textContent = T.downloadAll(written.size, zipName);
      $('zip-size').textContent = T.zipSize(T.bytes(current.zip.bytes));
    }
  }

  // ---- sector maps ------------------------------------------------------------------

  const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
  const escapeHtml = (text) => String(text).replace(/[&<>"]/g, (ch) => HTML_ESCAPES[ch]);

  function hex(value) {
    return '0x' + value.toString(HEX).toUpperCase().padStart(2, '0');
  }

  // What the map says of one cell, from the module's names for its states.
  function describeCell(cells, disk, track, column) {
    const perRow = cells.lastSector - cells.firstSector + 1;
    const at = track * perRow + column;
    const state = cells.states[disk.states[at]];
    let text = T.cell(disk.index, track, track >> 1, track & 1, cells.firstSector + column, cells.n) + ': ' +
      T.states[state];
    if (state === 'short') text += ' (' + T.shortBytes(disk.bytes[at], cells.bytes) + ')';
    const end = T.ends[cells.ends[disk.ends[at]]];
    if (state === 'missing' && end) text += ': ' + end(disk.positions[at]);
    const parts = [];
    if (disk.statuses[at]) parts.push(T.readStatus(hex(disk.statuses[at])));
    if (disk.deleted[at]) parts.push(T.deletedMark(hex(disk.deleted[at])));
    if (parts.length) text += (state === 'marked' ? ': ' : ', ' + T.marked + ': ') + parts.join(', ');
    const owner = disk.owners[at];
    text += '; ' + (owner >= 0 ? T.inFile(disk.files[owner].name) : T.inNoFile);
    const merged = setDisk(disk.disk);
    if (merged && merged.cells[at] >= 0) text += '; ' + T.fromDump(current.set.names[merged.cells[at]]);
    return text;
  }

  function drawMaps(description) {
    const cells = description.cells;
    const perRow = cells.lastSector - cells.firstSector + 1;
    const maps = $('maps');
    maps.replaceChildren();
    $('cell-info').textContent = T.html.cellInfo;
    description.disks.forEach((disk) => {
      const figure = element('figure', { class: 'map' });
      const title = T.mapTitle(disk.index, disk.disk);
      const caption = element('figcaption', {}, title);
      if (disk.name) caption.append(element('span', { class: 'disk-name', lang: 'en' }, '"' + disk.name + '"'));
      // The sectors of a merged disk are marked by the dump they came from.
      const merged = setDisk(disk.disk);
      if (merged) {
        const key = element('span', { class: 'dump-key' });
        merged.inputs.forEach((input, k) => {
          const item = element('span', {}, T.fromDump(current.set.names[input]));
          item.prepend(element('span', { class: 'mark d' + (k % DUMP_MARKS) }));
          key.append(item);
        });
        caption.append(key);
      }
      figure.append(caption);
      if (!disk.tracks) {
        figure.append(element('p', { class: 'muted' }, T.noTracks));
        maps.append(figure);
        return;
      }
      const frame = element('div', { class: 'map-frame' });
      const ruler = element('div', { class: 'track-ruler', 'aria-hidden': 'true' });
      for (let t = 0; t < disk.tracks; t += 10) {
        const mark = element('span', {}, String(t));
        mark.style.gridRow = String(t + 1);
        ruler.append(mark);
      }
      const grid = element('div', {
        class: 'grid', role: 'grid', 'aria-label': T.gridLabel(title, disk.tracks, perRow),
        'aria-rowcount': String(disk.tracks), 'aria-colcount': String(perRow),
      });
      grid.style.gridTemplateRows = 'repeat(' + disk.tracks + ', var(--cell-h))';
      grid.style.setProperty('--columns', String(perRow));
      // Thousands of cells: written as one piece of markup, which the browser
      // builds far faster than element by element.
      const rows = [];
      for (let t = 0; t < disk.tracks; ++t) {
        rows.push('<div role="row" class="grid-row" aria-rowindex="' + (t + 1) + '">');
        for (let c = 0; c < perRow; ++c) {
          const at = t * perRow + c;
          const state = cells.states[disk.states[at]];
          const owner = disk.owners[at];
          let cls = 'cell s-' + state;
          if (state === 'present') cls += owner >= 0 ? ' f' + (owner % FILE_COLOURS) : ' s-free';
          const dump = merged ? merged.cells[at] : -1;
          if (dump >= 0) cls += ' d' + (merged.inputs.indexOf(dump) % DUMP_MARKS);
          rows.push('<div role="gridcell" tabindex="-1" class="' + cls + '" data-track="' + t + '" data-r="' +
            (cells.firstSector + c) + '" data-state="' + escapeHtml(state) + '" data-file="' +
            (owner >= 0 ? escapeHtml(disk.files[owner].name) : '') +
            (dump >= 0 ? '" data-dump="' + escapeHtml(current.set.names[dump]) : '') + '" aria-label="' +
            escapeHtml(describeCell(cells, disk, t, c)) + '"></div>');
        }
        rows.push('</div>');
      }
      grid.innerHTML = rows.join('');
      grid.firstChild.firstChild.tabIndex = 0;
      grid.addEventListener('keydown', (event) => moveInGrid(event, grid, disk.tracks, perRow, cells.firstSector));
      const show = (event) => {
        const cell = event.target.closest('.cell');
        if (cell) $('cell-info').textContent = cell.getAttribute('aria-label');
      };
      grid.addEventListener('mouseover', show);
      grid.addEventListener('focusin', show);
      const header = element('div', { class: 'r-ruler', 'aria-hidden': 'true' });
      header.append(element('span', {}, 'R ' + cells.firstSector), element('span', {}, String(cells.lastSector)));
      frame.append(element('span'), header, ruler, grid);
      figure.append(frame);
      maps.append(figure);
    });
  }

  function moveInGrid(event, grid, tracks, perRow, firstSector) {
    const cell = event.target.closest('.cell');
    if (!cell) return;
    let t = Number(cell.dataset.track);
    let c = Number(cell.dataset.r) - firstSector;
    switch (event.key) {
      case 'ArrowUp': t -= 1; break;
      case 'ArrowDown': t += 1; break;
      case 'ArrowLeft': c -= 1; break;
      case 'ArrowRight': c += 1; break;
      case 'PageUp': t -= 10; break;
      case 'PageDown': t += 10; break;
      case 'Home': c = 0; if (event.ctrlKey) t = 0; break;
      case 'End': c = perRow - 1; if (event.ctrlKey) t = tracks - 1; break;
      default: return;
    }
    event.preventDefault();
    t = Math.max(0, Math.min(tracks - 1, t));
    c = Math.max(0, Math.min(perRow - 1, c));
    const next = grid.children[t].children[c];
    cell.tabIndex = -1;
    next.tabIndex = 0;
    next.focus();
  }

  // ---- d88info's report ---------------------------------------------------------------

  function askReport() {
    if (!current || busy) return;
    setBusy({ kind: 'report', file: current.file, started: performance.now() });
    say(() => T.reporting, 'busy');
    runner.post({ type: 'report', files: current.file.files || [current.file], sectors: $('sectors-box').checked });
  }

  // The first REPORT_SHOWN_BYTES of the report, cut after a whole line, and
  // how many lines are left out.
  function reportDone(data) {
    setBusy(null);
    const bytes = data.report;
    let shown = bytes;
    let more = 0;
    if (bytes.length > REPORT_SHOWN_BYTES) {
      const end = bytes.lastIndexOf(10, REPORT_SHOWN_BYTES - 1) + 1;
      shown = bytes.subarray(0, end);
      for (let i = end; i < bytes.length; ++i) if (bytes[i] === 10) more += 1;
    }
    if (current.report && current.report.url) URL.revokeObjectURL(current.report.url);
    current.report = {
      done: data.done,
      text: data.done ? utf8.decode(shown) : sjis.decode(data.errors),
      more,
      size: bytes.length,
      url: more ? blobUrl(bytes, 'text/plain') : null,
    };
    showReport();
    showVerdict(finalFiles(current.description));
  }

  function showReport() {
    const report = current.report;
    $('report').hidden = !report;
    $('report').textContent = report ? report.text : '';
    $('report-button').textContent = report ? T.reportUpdate : T.html.reportShow;
    $('report-cut').hidden = !report || !report.more;
    if (report && report.more) {
      $('report-cut-text').textContent = T.reportCut(report.more, T.bytes(report.size));
      const link = $('report-download');
      link.href = report.url;
      link.download = current.file.name.replace(/\.[^.]*$/, '') + '-d88info.txt';
      link.textContent = T.reportDownload;
    }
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
  runner = startRunner();
})();
