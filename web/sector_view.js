// The sector view: the record of the map cell chosen (clicked, or Enter on it)
// and its bytes, as hexadecimal beside ASCII and beside Shift_JIS text, the
// bytes of its file marked; for a merged disk, every dump's copy and which was
// kept. The bytes come from the worker's module (page_sector), asked for by
// the record's place in the image. Text from the image reaches the page as
// text, never as markup.
'use strict';

// eslint-disable-next-line no-unused-vars
const d88cutSectorView = (function () {
  const { $, element, mergedDisk } = d88cutShared;
  /* global d88cutMaps */
  const ROW_BYTES = 16;
  const HEADER_BYTES = 16;
  const sjis = new TextDecoder('shift_jis', { fatal: true });
  let post = null;     // sends a message to the worker
  let chosen = null;   // { disk (index), track, column } of the cell shown
  let asked = 0;       // the id of the last request, so that only its answer counts
  let shown = null;    // what the view shows: { current, T, disk, cell, record }
  // The D88 read status bytes, by what they say.
  const STATUSES = { 0x00: 'normal', 0x10: 'deletedData', 0xA0: 'idCrc', 0xB0: 'dataCrc', 0xE0: 'noAddressMark', 0xF0: 'noDataMark' };

  const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');

  // The page's panel, under the line that names the cell pointed at.
  function panel() {
    let node = $('sector-view');
    if (!node) {
      node = element('section', { id: 'sector-view', class: 'sector-view', 'aria-live': 'polite', tabindex: '-1' });
      node.hidden = true;
      $('cell-info').after(node);
    }
    return node;
  }

  // What the module said of record `p` of track `t`.
  function recordOf(current, disk, t, p) {
    const k = current.description.cells.recordFields;
    const base = d88cutMaps.recordBase(disk)[t] + p;
    const [c, h, r, n, density, deleted, status, size] = disk.recordFields.slice(base * k, (base + 1) * k);
    return { c, h, r, n, density, deleted, status, size, offset: disk.recordOffsets[base], position: p };
  }

  function statusWords(T, status) {
    const key = STATUSES[status];
    return (key ? T.sectorStatus[key] : T.sectorStatusOther) + T.aside('0x' + hex(status, 2));
  }

  function row(dl, term, value) {
    dl.append(element('dt', {}, term), element('dd', {}, value));
  }

  // The record's fields in words.
  function fields(T, record, file) {
    const dl = element('dl', { class: 'sector-fields' });
    row(dl, 'C H R N', [record.c, record.h, record.r, record.n].join(' '));
    row(dl, T.sectorDensity, record.density === 0x40 ? T.densitySingle : T.densityDouble);
    row(dl, T.sectorDeleted, record.deleted ? T.deletedYes + T.aside('0x' + hex(record.deleted, 2)) : T.deletedNo);
    row(dl, T.sectorStatusLabel, statusWords(T, record.status));
    row(dl, T.sectorSize, T.bytes(record.size) + (record.size < 128 << record.n ? T.aside(T.sizeShort(128 << record.n)) : ''));
    row(dl, T.sectorOffset, T.offsetWords(record.offset, '0x' + hex(record.offset, 1), '0x' + hex(record.offset + HEADER_BYTES, 1)));
    row(dl, T.sectorFile, file ? T.inFile(file.name) : T.inNoFile);
    return dl;
  }

  // The copies a merged disk had of the record, with the one kept and why.
  function copies(current, T, disk, t, p) {
    const merged = mergedDisk(current.set, disk.disk);
    const choice = merged && merged.choices && merged.choices[t] && merged.choices[t][p];
    if (!choice) return null;
    const list = element('ul', { class: 'sector-copies', 'aria-label': T.copiesLabel });
    const kept = choice.kept[0];
    const pooled = choice.pooled || [];
    for (const dump of choice.holders) {
      const name = current.set.names[dump];
      let words = dump === kept ? T.copyKept(name, T.keptBecause[pooled.length ? 'pooled' : choice.quality])
        : pooled.includes(dump) ? T.copyPooled(name)
        : choice.agreeing.includes(dump) ? T.copyAgrees(name)
          : choice.differing.includes(dump) ? T.copyDiffers(name) : T.copyNotGood(name);
      if (dump === kept && choice.differing.length) words += T.aside(T.copiesDiffer);
      list.append(element('li', { class: dump === kept ? 'kept' : '' }, words));
    }
    return list;
  }

  // The Shift_JIS characters of `bytes`, each with where it starts and how many
  // bytes it takes: JIS X 0208 pairs, JIS X 0201 kana and ASCII; any other byte
  // stands alone, shown as a dot.
  function shiftJisCharacters(bytes) {
    const out = [];
    for (let i = 0; i < bytes.length;) {
      const b = bytes[i];
      const pair = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < bytes.length;
      let text = null;
      if (pair) {
        try { text = sjis.decode(bytes.subarray(i, i + 2)); } catch (notShiftJis) { text = null; }
      }
      if (text !== null && text.length === 1) {
        out.push({ at: i, length: 2, text });
        i += 2;
        continue;
      }
      const single = (b >= 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF);
      out.push({ at: i, length: 1, text: single ? sjis.decode(bytes.subarray(i, i + 1)) : null });
      i += 1;
    }
    return out;
  }

  // A table of a sector's bytes with its caption and its columns' heads.
  function bytesTable(T, cls, caption) {
    const table = element('table', { class: cls });
    table.append(element('caption', {}, caption));
    const head = element('tr');
    for (const title of [T.columnOffset, T.columnHex, T.columnAscii, T.columnShiftJis]) head.append(element('th', { scope: 'col' }, title));
    const thead = element('thead');
    thead.append(head);
    table.append(thead);
    return table;
  }

  // While the bytes are read: a table of as many rows as theirs will have,
  // so that nothing under the view moves when they come.
  function pending(T, size) {
    const table = bytesTable(T, 'sector-bytes pending', T.readingSector);
    table.setAttribute('aria-busy', 'true');
    const body = element('tbody');
    for (let start = 0; start < size; start += ROW_BYTES) {
      const tr = element('tr');
      tr.append(element('th', { scope: 'row', class: 'at' }, hex(start, 3)));
      for (const cls of ['hex', 'ascii', 'sjis']) tr.append(element('td', { class: cls }, '\u00a0'));
      body.append(tr);
    }
    table.append(body);
    return table;
  }

  // The bytes, a row of 16 a line: the offset in the sector, the hex, the
  // ASCII and the Shift_JIS; the bytes of the sector's file marked.
  function dump(T, bytes, inFile) {
    const table = bytesTable(T, 'sector-bytes', T.bytesCaption);
    const body = element('tbody');
    const characters = shiftJisCharacters(bytes);
    let next = 0;
    for (let start = 0; start < bytes.length; start += ROW_BYTES) {
      const end = Math.min(start + ROW_BYTES, bytes.length);
      const tr = element('tr');
      tr.append(element('th', { scope: 'row', class: 'at' }, hex(start, 3)));
      const hexCell = element('td', { class: 'hex' });
      const asciiCell = element('td', { class: 'ascii' });
      for (let i = start; i < end; ++i) {
        const cls = inFile(i) ? 'in-file' : '';
        hexCell.append(element('span', { class: cls }, hex(bytes[i], 2)));
        const b = bytes[i];
        asciiCell.append(element('span', { class: cls }, b >= 0x20 && b < 0x7F ? String.fromCharCode(b) : '.'));
      }
      const sjisCell = element('td', { class: 'sjis', lang: 'ja' });
      while (next < characters.length && characters[next].at < end) {
        const ch = characters[next++];
        const span = element('span', { class: (inFile(ch.at) ? 'in-file ' : '') + (ch.length === 2 ? 'wide' : ''), 'data-at': String(ch.at), 'data-length': String(ch.length) },
          ch.text === null ? '.' : ch.text);
        if (ch.text === null) span.dataset.none = '';
        sjisCell.append(span);
      }
      tr.append(hexCell, asciiCell, sjisCell);
      body.append(tr);
    }
    table.append(body);
    return table;
  }

  function render() {
    const { current, T, disk, cell, record, bytes } = shown;
    const node = panel();
    node.hidden = false;
    node.replaceChildren();
    const t = Number(cell.dataset.track);
    const at = cell.dataset.at === undefined ? -1 : Number(cell.dataset.at);
    const title = element('h3', {}, cell.getAttribute('aria-label').split(/[:：]/)[0]);
    const close = element('button', { type: 'button', class: 'sector-close' }, T.sectorClose);
    close.addEventListener('click', () => {
      node.hidden = true;
      chosen = null;
      cell.focus();
    });
    title.append(close);
    node.append(title, element('p', { class: 'sector-summary' }, cell.getAttribute('aria-label')));
    if (!record) {
      node.append(element('p', { class: 'muted' }, T.noRecord));
      return;
    }
    const owner = at >= 0 ? disk.owners[at] : -1;
    const file = owner >= 0 ? disk.files[owner] : null;
    node.append(fields(T, record, file));
    const copyList = copies(current, T, disk, t, record.position);
    if (copyList) node.append(element('h4', {}, T.copiesLabel), copyList);
    if (file) node.append(element('p', { class: 'explain' }, T.fileBytesMarked(file.name)));
    if (!bytes) {
      node.append(pending(T, record.size));
      return;
    }
    const from = file ? disk.ownerFrom[at] : 0;
    const inFile = (i) => Boolean(file) && from + i >= 0 && from + i < file.length;
    if (bytes.length < record.size) node.append(element('p', { class: 'muted' }, T.bytesCut(bytes.length, record.size)));
    node.append(dump(T, bytes, inFile));
  }

  // Shows the cell's record at once, and its bytes when the worker sends them.
  function open(current, T, disk, cell) {
    chosen = { disk: disk.index, track: Number(cell.dataset.track), column: Number(cell.dataset.column) };
    const p = cell.dataset.record === undefined ? -1 : Number(cell.dataset.record);
    const record = p >= 0 ? recordOf(current, disk, chosen.track, p) : null;
    shown = { current, T, disk, cell, record, bytes: null };
    render();
    if (record && record.size > 0 && post) {
      asked += 1;
      post({ type: 'sector', id: asked, offset: record.offset + HEADER_BYTES, size: record.size });
    } else if (record) {
      shown.bytes = new Uint8Array(0);
      render();
    }
  }

  // The worker's answer: the record's bytes in hexadecimal.
  function take(data) {
    if (!shown || data.id !== asked) return;
    const text = data.hex || '';
    const bytes = new Uint8Array(text.length / 2);
    for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(text.substr(2 * i, 2), 16);
    shown.bytes = bytes;
    render();
  }

  // After the maps were drawn again (another language): the same cell shown
  // again in the page's words; after another image, nothing.
  function place(current, T) {
    const node = panel();
    if (!shown || shown.current !== current || !chosen) {
      node.hidden = true;
      shown = null;
      return;
    }
    const again = chosen;
    setTimeout(() => {
      const grid = document.querySelectorAll('#maps .grid')[current.description.disks.findIndex((d) => d.index === again.disk)];
      const cell = grid && grid.children[again.track] && grid.children[again.track].children[again.column];
      if (!cell) return;
      const bytes = shown.bytes;
      shown = { current, T, disk: shown.disk, cell, record: shown.record, bytes };
      render();
    }, 0);
  }

  return { open, take, place, connect: (send) => { post = send; }, shiftJisCharacters };
})();
