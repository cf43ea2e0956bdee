// The page around the wasm module: hands it the image, shows what it cut and
// reports, and draws the sector maps it describes. The module does all the work
// on the image; this script only moves bytes and builds the page.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const sjis = new TextDecoder('shift_jis');
  const utf8 = new TextDecoder('utf-8');

  // Bytes the module writes to stdout and stderr, collected per call.
  let stdoutBytes = [];
  let stderrBytes = [];
  let module = null;
  let current = null;   // the image shown: name, description
  let blobUrls = [];

  const STATE_NAMES = ['missing', 'present', 'shorter than its size', 'marked by the dumper'];
  const STATE_CLASSES = ['s-missing', 's-present', 's-short', 's-marked'];
  const FILE_COLOURS = 6;
  // The sector numbers R of a map's columns, as the module describes them.
  let firstSector = 0;
  let sectorsPerRow = 0;

  function takeOutput() {
    const out = { stdout: Uint8Array.from(stdoutBytes), stderr: Uint8Array.from(stderrBytes) };
    stdoutBytes = [];
    stderrBytes = [];
    return out;
  }

  function say(text, kind) {
    const message = $('message');
    message.textContent = text;
    message.className = 'message' + (kind ? ' ' + kind : '');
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

  function formatSize(bytes) {
    return bytes.toLocaleString('en-US') + ' bytes';
  }

  function lines(text) {
    return text.split('\n').filter((line) => line.length > 0);
  }

  function blobUrl(bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    blobUrls.push(url);
    return url;
  }

  // ---- one image, start to end ------------------------------------------

  async function handleFile(file) {
    const started = performance.now();
    say('Reading ' + file.name + '\u2026');
    const bytes = new Uint8Array(await file.arrayBuffer());
    blobUrls.forEach((url) => URL.revokeObjectURL(url));
    blobUrls = [];

    const path = module.ccall('page_begin', 'string', ['string'], [file.name]);
    module.FS.writeFile(path, bytes);
    takeOutput();
    const status = module.ccall('page_cut', 'number', [], []);
    const output = takeOutput();
    const description = JSON.parse(module.ccall('page_describe', 'string', [], []));
    const outputDir = module.ccall('page_output_dir', 'string', [], []);
    const written = new Map();
    for (const name of module.FS.readdir(outputDir)) {
      if (name === '.' || name === '..') continue;
      written.set(name, module.FS.readFile(outputDir + '/' + name));
    }
    current = { name: file.name, description };

    showConsole(output);
    const fileCount = showFiles(description, written, file.name);
    drawMaps(description);
    resetReport();
    $('results').hidden = false;
    const elapsed = performance.now() - started;
    $('timing').textContent = fileCount ? '(cut in ' + Math.round(elapsed) + ' ms)' : '';
    $('timing').dataset.ms = elapsed.toFixed(1);
    showVerdict(description, file.name, fileCount, status);
    document.body.dataset.state = 'done';
  }

  function showVerdict(description, name, fileCount, status) {
    const disks = description.diskCount;
    const quoted = '\u201c' + name + '\u201d';
    const sections = { cut: true, maps: true };
    switch (description.verdict) {
      case 'empty':
        say(quoted + ' is empty: there is nothing to cut. Choose another file.', 'error');
        sections.cut = sections.maps = false;
        break;
      case 'not-d88':
        say(quoted + ' is not a D88 image: no disk header in it has a known media type and a ' +
            'size that fits the file. Nothing was cut. Choose another file.', 'error');
        sections.cut = sections.maps = false;
        break;
      case 'unrecognised':
        say(quoted + ' holds ' + disks + (disks === 1 ? ' disk' : ' disks') +
            ', none of them a disk of the set, so nothing was cut. The sector maps and ' +
            'd88info\u2019s report below show why.', 'error');
        sections.cut = false;
        break;
      default:
        say(fileCount + (fileCount === 1 ? ' file' : ' files') + ' cut from ' + quoted + '.' +
            (status !== 0 ? ' Some files could not be written: see the warnings.' : ''),
            status !== 0 ? 'error' : 'ok');
    }
    $('cut-section').hidden = !sections.cut;
    $('map-section').hidden = !sections.maps;
  }

  // ---- what d88cut printed and wrote ------------------------------------

  function showConsole(output) {
    const stdoutText = sjis.decode(output.stdout);
    const stderrText = sjis.decode(output.stderr);
    $('console').textContent = stdoutText + stderrText;
    const recognition = $('recognition');
    recognition.replaceChildren();
    for (const line of lines(stdoutText)) {
      if (!line.startsWith('cutting ... ')) recognition.append(element('li', {}, line));
    }
    const warnings = $('warnings');
    warnings.replaceChildren();
    for (const line of lines(stderrText)) warnings.append(element('li', {}, line));
  }

  // The files of each recognised disk, in cutting order; a name cut again from
  // a later disk is the file the folder holds.
  function showFiles(description, written, imageName) {
    const list = $('file-list');
    list.replaceChildren();
    const shown = new Map();
    description.disks.forEach((disk) => {
      if (disk.disk === null) return;
      disk.files.forEach((file, i) => shown.set(file.name, { disk, file, colour: i % FILE_COLOURS }));
    });
    const byDisk = new Map();
    for (const entry of shown.values()) {
      if (!byDisk.has(entry.disk)) byDisk.set(entry.disk, []);
      byDisk.get(entry.disk).push(entry);
    }
    let count = 0;
    const zipEntries = {};
    description.disks.forEach((disk) => {
      if (disk.disk === null) return;
      const card = element('section', { class: 'disk-card', 'aria-label': 'Disk ' + disk.disk + ' files' });
      const heading = element('h3', {}, 'Disk ' + disk.disk);
      heading.append(element('span', { class: 'muted' }, 'image disk ' + disk.index));
      card.append(heading);
      const entries = byDisk.get(disk) || [];
      if (entries.length === 0) {
        card.append(element('p', { class: 'muted' },
          disk.files.length ? 'its files are cut again from a later disk' : 'no files on this disk'));
      }
      const table = element('table', { class: 'files' });
      const head = table.createTHead().insertRow();
      for (const [text, cls] of [['file', ''], ['bytes', 'size'], ['state', '']]) {
        head.append(element('th', { scope: 'col', class: cls }, text));
      }
      const body = table.createTBody();
      for (const { file, colour } of entries) {
        const row = body.insertRow();
        const nameCell = row.insertCell();
        nameCell.append(element('span', { class: 'swatch f' + colour, 'aria-hidden': 'true' }));
        const bytes = written.get(file.name);
        if (bytes) {
          const link = element('a', { href: blobUrl(bytes), download: file.name, class: 'file-link' }, file.name);
          nameCell.append(link);
          zipEntries[file.name] = bytes;
          count += 1;
        } else {
          nameCell.append(element('span', { class: 'not-cut' }, file.name));
        }
        row.insertCell().textContent = (bytes ? bytes.length : file.length).toLocaleString('en-US');
        row.cells[1].className = 'size';
        const state = row.insertCell();
        state.className = 'state ' + file.state;
        state.textContent = file.state === 'complete' ? 'complete'
          : file.state === 'zero-filled' ? 'zero-filled' : 'not cut';
        if (file.state === 'zero-filled') {
          state.title = 'only ' + file.read + ' of ' + file.wanted + ' bytes could be read; the rest is zeros';
        } else if (file.state === 'skipped') {
          state.title = 'its first sector is missing or short, so it is not cut';
        }
      }
      if (entries.length) card.append(table);
      list.append(card);
    });
    const zipLine = $('zip-line');
    zipLine.hidden = count === 0;
    if (count) {
      const zipName = imageName.replace(/\.[^.]*$/, '') + '-files.zip';
      const zip = fflate.zipSync(zipEntries, { level: 6, mtime: new Date(1980, 0, 1) });
      const link = $('zip-link');
      link.href = blobUrl(zip, 'application/zip');
      link.download = zipName;
      link.textContent = 'Download all ' + count + ' files as ' + zipName;
      $('zip-size').textContent = ' (' + formatSize(zip.length) + ')';
    }
    return count;
  }

  // ---- sector maps --------------------------------------------------------

  function hex(value) {
    return '0x' + value.toString(16).toUpperCase().padStart(2, '0');
  }

  function describeCell(disk, track, column) {
    const cell = track * sectorsPerRow + column;
    const r = firstSector + column;
    const state = disk.states[cell];
    let text = 'Disk ' + disk.index + ', track ' + track + ', C ' + (track >> 1) + ' H ' +
      (track & 1) + ' R ' + r + ' N 1: ' + STATE_NAMES[state];
    if (state === 2) text += ' (' + disk.bytes[cell] + ' of 256 bytes)';
    const mark = disk.marks[cell];
    if (mark) {
      const parts = [];
      if (mark >> 8) parts.push('read status ' + hex(mark >> 8));
      if (mark & 0xFF) parts.push('deleted-data mark ' + hex(mark & 0xFF));
      text += (state === 3 ? ': ' : ', marked: ') + parts.join(', ');
    }
    const owner = disk.owners[cell];
    text += owner >= 0 ? '; file ' + disk.files[owner].name : '; in no file';
    return text;
  }

  function drawMaps(description) {
    firstSector = description.firstSector;
    sectorsPerRow = description.lastSector - description.firstSector + 1;
    const maps = $('maps');
    maps.replaceChildren();
    description.disks.forEach((disk) => {
      const figure = element('figure', { class: 'map' });
      const title = 'Disk ' + disk.index + (disk.disk ? ' \u00b7 disk ' + disk.disk : ' \u00b7 not of the set');
      const caption = element('figcaption', {}, title);
      if (disk.name) caption.append(element('span', { class: 'disk-name' }, '"' + disk.name + '"'));
      figure.append(caption);
      if (!disk.tracks) {
        figure.append(element('p', { class: 'muted' }, 'no tracks present'));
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
        class: 'grid', role: 'grid', 'aria-label': 'Sector map of ' + title + ', ' + disk.tracks +
          ' tracks by 16 sectors', 'aria-rowcount': String(disk.tracks), 'aria-colcount': '16',
      });
      grid.style.gridTemplateRows = 'repeat(' + disk.tracks + ', var(--cell-h))';
      for (let t = 0; t < disk.tracks; ++t) {
        const row = element('div', { role: 'row', class: 'grid-row', 'aria-rowindex': String(t + 1) });
        for (let c = 0; c < sectorsPerRow; ++c) {
          const index = t * sectorsPerRow + c;
          const state = disk.states[index];
          const owner = disk.owners[index];
          let cls = 'cell ' + STATE_CLASSES[state];
          if (state === 1) cls += owner >= 0 ? ' f' + (owner % FILE_COLOURS) : ' s-free';
          const cell = element('div', {
            role: 'gridcell', class: cls, tabindex: '-1', 'data-track': String(t),
            'data-r': String(firstSector + c), 'data-state': ['missing', 'present', 'short', 'marked'][state],
            'data-file': owner >= 0 ? disk.files[owner].name : '', 'aria-label': describeCell(disk, t, c),
          });
          row.append(cell);
        }
        grid.append(row);
      }
      grid.firstChild.firstChild.tabIndex = 0;
      grid.addEventListener('keydown', (event) => moveInGrid(event, grid, disk.tracks));
      const show = (event) => {
        const cell = event.target.closest('.cell');
        if (cell) $('cell-info').textContent = cell.getAttribute('aria-label');
      };
      grid.addEventListener('mouseover', show);
      grid.addEventListener('focusin', show);
      const header = element('div', { class: 'r-ruler', 'aria-hidden': 'true' });
      header.append(element('span', {}, 'R 1'), element('span', {}, '16'));
      frame.append(element('span'), header, ruler, grid);
      figure.append(frame);
      maps.append(figure);
    });
  }

  function moveInGrid(event, grid, tracks) {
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
      case 'End': c = sectorsPerRow - 1; if (event.ctrlKey) t = tracks - 1; break;
      default: return;
    }
    event.preventDefault();
    t = Math.max(0, Math.min(tracks - 1, t));
    c = Math.max(0, Math.min(sectorsPerRow - 1, c));
    const next = grid.children[t].children[c];
    cell.tabIndex = -1;
    next.tabIndex = 0;
    next.focus();
  }

  // ---- d88info's report -----------------------------------------------------

  function resetReport() {
    $('report').hidden = true;
    $('report').textContent = '';
    $('report-button').textContent = 'Show the report';
  }

  function showReport() {
    if (!current) return;
    takeOutput();
    const sectors = $('sectors-box').checked ? 1 : 0;
    const done = module.ccall('page_report', 'number', ['number'], [sectors]);
    const errors = sjis.decode(takeOutput().stderr);
    const report = $('report');
    report.textContent = done
      ? utf8.decode(module.FS.readFile(module.ccall('page_report_path', 'string', [], [])))
      : errors;
    report.hidden = false;
    $('report-button').textContent = 'Update the report';
  }

  // ---- choosing an image ------------------------------------------------------

  function start(file) {
    if (!module || !file) return;
    handleFile(file).catch((error) => {
      say('Something went wrong reading ' + file.name + ': ' + error.message, 'error');
      document.body.dataset.state = 'done';
    });
  }

  function listen() {
    const input = $('image-input');
    input.addEventListener('change', () => {
      start(input.files[0]);
      input.value = '';
    });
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
      start(event.dataTransfer.files[0]);
    });
    $('report-button').addEventListener('click', showReport);
    $('sectors-box').addEventListener('change', () => { if (!$('report').hidden) showReport(); });
  }

  listen();
  createD88cutModule({
    stdout: (byte) => { if (byte !== null) stdoutBytes.push(byte & 0xFF); },
    stderr: (byte) => { if (byte !== null) stderrBytes.push(byte & 0xFF); },
  }).then((instance) => {
    module = instance;
    $('image-input').disabled = false;
    say('Ready: choose an image.');
    document.body.dataset.state = 'ready';
  }, (error) => {
    say('The page could not start its WebAssembly module: ' + error, 'error');
  });
})();
