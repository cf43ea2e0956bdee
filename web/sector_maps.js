// The sector maps: one grid a disk, one row a track, one cell a sector R as
// the cutter looks it up (or, on a track of another layout, a record in file
// order), each cell coloured by the state the module found for it and by the
// file it belongs to, named in full when pointed at or focused, and opened in
// the sector view (sector_view.js) when chosen. Text from the
// user's files (dump and file names) reaches the cells as attributes and the
// line under the legend as text, never as markup.
'use strict';
/* global d88cutSectorView */

// eslint-disable-next-line no-unused-vars
const d88cutMaps = (function () {
  const { $, element, mergedDisk, dumpsOf, fileState } = d88cutShared;
  const FILE_COLOURS = 6;
  const DUMP_MARKS = 4;
  const HEX = 16;

  const hex = (value) => '0x' + value.toString(HEX).toUpperCase().padStart(2, '0');

  // What the map says of one cell, from the module's names for its states.
  function describeCell(current, T, disk, at) {
    const cells = current.description.cells;
    const perRow = cells.lastSector - cells.firstSector + 1;
    const track = Math.floor(at / perRow);
    const state = cells.states[disk.states[at]];
    let text = T.cell(disk.index, track, track >> 1, track & 1, cells.firstSector + at % perRow, cells.n) +
      ': ' + T.states[state];
    if (state === 'short') text += T.aside(T.shortBytes(disk.bytes[at], cells.bytes));
    const end = T.ends[cells.ends[disk.ends[at]]];
    if (state === 'missing' && end) text += ': ' + end(disk.positions[at]);
    const parts = [];
    if (disk.statuses[at]) parts.push(T.readStatus(hex(disk.statuses[at])));
    if (disk.deleted[at]) parts.push(T.deletedMark(hex(disk.deleted[at])));
    if (parts.length) {
      text += (state === 'marked' ? ': ' : T.listSeparator + T.marked + ': ') + parts.join(T.listSeparator);
    }
    if (at === disk.label) text += T.clauseSeparator + T.labelSector;
    const owner = disk.owners[at];
    const file = owner >= 0 ? disk.files[owner] : null;
    text += T.clauseSeparator + (file ? T.inFile(file.name) : T.inNoFile);
    // The file's verdict, as the file list gives it, when it is not complete.
    if (file && file.state !== 'complete') text += T.aside(fileState(T, file.state));
    const merged = mergedDisk(current.set, disk.disk);
    if (merged && merged.cells[at] >= 0) text += T.clauseSeparator + T.fromDump(current.set.names[merged.cells[at]]);
    return text;
  }

  function caption(current, T, disk, title) {
    const node = element('figcaption', {}, title);
    if (disk.name) node.append(element('span', { class: 'disk-name', lang: 'en' }, '"' + disk.name + '"'));
    // The sectors of a merged disk are marked by the dump they came from.
    const merged = mergedDisk(current.set, disk.disk);
    if (merged) {
      const key = element('span', { class: 'dump-key' });
      dumpsOf(current.set, merged).forEach(({ name }, k) => {
        const item = element('span', {}, T.fromDump(name));
        item.prepend(element('span', { class: 'mark d' + (k % DUMP_MARKS) }));
        key.append(item);
      });
      node.append(key);
    }
    return node;
  }

  // What one row of the map holds: a track of the usual layout by R, as the
  // lookups read it; any other in the order of its records, each record where
  // it lies (found by a lookup, or by none) and then the lookups that found
  // nothing. Each cell: { at } for a lookup's cell, with `record` its record's
  // position when found; { record } alone for a record no lookup reaches.
  function rowCells(disk, perRow, t) {
    const cells = [];
    const reachedBy = new Map();
    for (let c = 0; c < perRow; ++c) {
      const at = t * perRow + c;
      if (disk.positions[at] !== undefined && disk.ends[at] === 0) reachedBy.set(disk.positions[at], at);
    }
    const listed = disk.listed[t];
    let usual = listed === disk.recordCounts[t];
    let last = -1;
    for (let p = 0; p < listed && usual; ++p) {
      const at = reachedBy.get(p);
      usual = at !== undefined && at > last;
      last = at;
    }
    if (usual) {
      for (let c = 0; c < perRow; ++c) {
        const at = t * perRow + c;
        cells.push(disk.ends[at] === 0 ? { at, record: disk.positions[at] } : { at });
      }
      return cells;
    }
    for (let p = 0; p < listed; ++p) {
      const at = reachedBy.get(p);
      cells.push(at === undefined ? { record: p } : { at, record: p });
    }
    for (let c = 0; c < perRow; ++c) {
      const at = t * perRow + c;
      if (disk.ends[at] !== 0) cells.push({ at });
    }
    return cells;
  }

  // The first record of track `t` in the disk's flat record arrays.
  function recordBase(disk) {
    const base = [0];
    for (let t = 0; t < disk.tracks; ++t) base.push(base[t] + disk.listed[t]);
    return base;
  }

  // A record no lookup reaches, in words.
  function describeRecord(current, T, disk, t, p, base) {
    const k = current.description.cells.recordFields;
    const f = disk.recordFields.slice((base[t] + p) * k, (base[t] + p + 1) * k);
    return T.record(disk.index, t, p, f[0], f[1], f[2], f[3]) + ': ' + T.states.unreached;
  }

  // The cells of one disk, row by row: thousands of them, each made alike.
  function grid(current, T, disk, title) {
    const cells = current.description.cells;
    const perRow = cells.lastSector - cells.firstSector + 1;
    const merged = mergedDisk(current.set, disk.disk);
    const marks = merged ? dumpsOf(current.set, merged).map((d) => d.dump) : [];
    const base = recordBase(disk);
    const rowsOf = [];
    for (let t = 0; t < disk.tracks; ++t) rowsOf.push(rowCells(disk, perRow, t));
    const columns = Math.max(perRow, ...rowsOf.map((row) => row.length));
    const node = element('div', {
      class: 'grid', role: 'grid', 'aria-label': T.gridLabel(title, disk.tracks, columns),
      'aria-rowcount': String(disk.tracks), 'aria-colcount': String(columns),
    });
    node.style.gridTemplateRows = 'repeat(' + disk.tracks + ', var(--cell-h))';
    node.style.setProperty('--columns', String(columns));
    const rows = document.createDocumentFragment();
    for (let t = 0; t < disk.tracks; ++t) {
      const row = element('div', { role: 'row', class: 'grid-row', 'aria-rowindex': String(t + 1) });
      rowsOf[t].forEach(({ at, record }, column) => {
        const cell = document.createElement('div');
        cell.setAttribute('role', 'gridcell');
        cell.tabIndex = -1;
        cell.dataset.track = String(t);
        cell.dataset.column = String(column);
        if (record !== undefined) cell.dataset.record = String(record);
        if (at === undefined) {
          cell.className = 'cell s-unreached';
          cell.dataset.state = 'unreached';
          cell.setAttribute('aria-label', describeRecord(current, T, disk, t, record, base));
          row.append(cell);
          return;
        }
        const state = cells.states[disk.states[at]];
        const owner = disk.owners[at];
        let cls = 'cell s-' + state;
        if (state === 'present') cls += owner >= 0 ? ' f' + (owner % FILE_COLOURS) : ' s-free';
        const dump = merged ? merged.cells[at] : -1;
        if (dump >= 0) cls += ' d' + (marks.indexOf(dump) % DUMP_MARKS);
        if (at === disk.label) cls += ' label';
        cell.className = cls;
        cell.dataset.at = String(at);
        cell.dataset.r = String(cells.firstSector + at % perRow);
        cell.dataset.state = state;
        cell.dataset.file = owner >= 0 ? disk.files[owner].name : '';
        if (dump >= 0) cell.dataset.dump = current.set.names[dump];
        cell.setAttribute('aria-label', describeCell(current, T, disk, at));
        row.append(cell);
      });
      rows.append(row);
    }
    node.append(rows);
    node.firstChild.firstChild.tabIndex = 0;
    node.addEventListener('keydown', (event) => {
      const cell = event.target.closest('.cell');
      if (cell && (event.key === 'Enter' || event.key === ' ')) {
        event.preventDefault();
        d88cutSectorView.open(current, T, disk, cell);
        return;
      }
      moveInGrid(event, node, disk.tracks);
    });
    node.addEventListener('click', (event) => {
      const cell = event.target.closest('.cell');
      if (!cell) return;
      for (const other of node.querySelectorAll('.cell[tabindex="0"]')) other.tabIndex = -1;
      cell.tabIndex = 0;
      d88cutSectorView.open(current, T, disk, cell);
    });
    const show = (event) => {
      const cell = event.target.closest('.cell');
      if (cell) $('cell-info').textContent = cell.getAttribute('aria-label');
    };
    node.addEventListener('mouseover', show);
    node.addEventListener('focusin', show);
    return node;
  }

  function draw(current, T) {
    const cells = current.description.cells;
    const maps = $('maps');
    maps.replaceChildren();
    d88cutSectorView.place(current, T);
    $('cell-info').textContent = T.html.cellInfo;
    current.description.disks.forEach((disk) => {
      const figure = element('figure', { class: 'map' });
      const title = T.mapTitle(disk.index, disk.disk);
      figure.append(caption(current, T, disk, title));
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
      const header = element('div', { class: 'r-ruler', 'aria-hidden': 'true' });
      header.append(element('span', {}, 'R ' + cells.firstSector), element('span', {}, String(cells.lastSector)));
      frame.append(element('span'), header, ruler, grid(current, T, disk, title));
      figure.append(frame);
      maps.append(figure);
    });
  }

  function moveInGrid(event, grid, tracks) {
    const cell = event.target.closest('.cell');
    if (!cell) return;
    let t = Number(cell.dataset.track);
    let c = Number(cell.dataset.column);
    const width = (row) => grid.children[row].children.length;
    switch (event.key) {
      case 'ArrowUp': t -= 1; break;
      case 'ArrowDown': t += 1; break;
      case 'ArrowLeft': c -= 1; break;
      case 'ArrowRight': c += 1; break;
      case 'PageUp': t -= 10; break;
      case 'PageDown': t += 10; break;
      case 'Home': c = 0; if (event.ctrlKey) t = 0; break;
      case 'End': c = Infinity; if (event.ctrlKey) t = tracks - 1; break;
      default: return;
    }
    event.preventDefault();
    t = Math.max(0, Math.min(tracks - 1, t));
    c = Math.max(0, Math.min(width(t) - 1, c));
    const next = grid.children[t].children[c];
    cell.tabIndex = -1;
    next.tabIndex = 0;
    next.focus();
  }

  return { draw, recordBase };
})();
