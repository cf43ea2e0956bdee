// The results of a cut: what d88cut printed (the recognition lines, the
// warnings, the console) and the files it wrote, disk by disk, each a link.
'use strict';

// eslint-disable-next-line no-unused-vars
const d88cutFileList = (function () {
  const { $, element, mergedDisk, dumpsOf, fileState } = d88cutShared;
  const FILE_COLOURS = 6;

  // Text the tool printed: English lines marked as such inside a Japanese page.
  const textLanguage = (text) => (/^[\x20-\x7e]*$/.test(text) ? 'en' : 'ja');
  const lines = (text) => text.split('\n').filter((line) => line.length > 0);

  // The files of each recognised disk, in cutting order; a name cut again from
  // a later disk is the file the folder holds. Each with its colour on the map.
  function finalFiles(description) {
    const shown = new Map();
    description.disks.forEach((disk) => {
      if (disk.disk === null) return;
      disk.files.forEach((file, i) => shown.set(file.name, { disk, file, colour: i % FILE_COLOURS }));
    });
    return [...shown.values()];
  }

  function showConsole(current) {
    $('console').textContent = current.stdout + current.stderr;
    const recognition = $('recognition');
    recognition.replaceChildren();
    // A line said of many disks (an image of 64 copies) shown once, with how many times.
    const said = new Map();
    for (const line of lines(current.stdout)) {
      if (!line.startsWith('cutting ... ')) said.set(line, (said.get(line) || 0) + 1);
    }
    for (const [line, times] of said) {
      const item = element('li', { lang: textLanguage(line) }, line);
      if (times > 1) item.append(element('span', { class: 'count', lang: 'en' }, '\u00d7' + times));
      recognition.append(item);
    }
    const warnings = $('warnings');
    warnings.replaceChildren();
    for (const line of lines(current.stderr)) warnings.append(element('li', { lang: textLanguage(line) }, line));
  }

  function fileTable(current, T, mine, letter) {
    const { written, urls } = current;
    const table = element('table', { class: 'files', 'aria-label': T.diskFiles(letter) });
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
      state.textContent = fileState(T, file.state);
      // What went wrong, in a line of its own under the file: the module's
      // account of it, in d88info's words.
      if (file.state !== 'complete') {
        const detail = body.insertRow().insertCell();
        detail.colSpan = 3;
        detail.className = 'detail ' + file.state;
        const account = T.account(file);
        detail.lang = textLanguage(account);
        detail.textContent = account;
      }
    }
    return table;
  }

  // One card a recognised disk, then the zip of them all.
  function showFiles(current, T, entries) {
    const list = $('file-list');
    list.replaceChildren();
    const byDisk = new Map();
    for (const entry of entries) {
      if (!byDisk.has(entry.disk)) byDisk.set(entry.disk, []);
      byDisk.get(entry.disk).push(entry);
    }
    current.description.disks.forEach((disk) => {
      if (disk.disk === null) return;
      // A copy whose files a later copy replaced has no card: the headline says so.
      if (disk.files.length && !byDisk.has(disk)) return;
      const card = element('section', { class: 'disk-card', 'aria-label': T.diskFiles(disk.disk) });
      const heading = element('h3', {}, T.diskTitle(disk.disk));
      heading.append(element('span', { class: 'muted' }, T.imageDisk(disk.index)));
      card.append(heading);
      const merged = mergedDisk(current.set, disk.disk);
      if (merged) card.append(element('p', { class: 'muted dumps' }, T.fromDumps(dumpsOf(current.set, merged))));
      const mine = byDisk.get(disk) || [];
      if (mine.length === 0) card.append(element('p', { class: 'muted' }, disk.files.length ? T.cutLater : T.noFiles));
      else card.append(fileTable(current, T, mine, disk.disk));
      list.append(card);
    });
    $('zero-fill-explain').hidden = !entries.some((e) => e.file.state === 'zero-filled');
    $('zip-line').hidden = !current.zip;
    if (current.zip) {
      const zipName = (current.set ? 'set' : current.file.base) + '-files.zip';
      const link = $('zip-link');
      link.href = current.zip.url;
      link.download = zipName;
      link.textContent = T.downloadAll(current.written.size, zipName);
      $('zip-size').textContent = T.zipSize(T.bytes(current.zip.bytes));
    }
  }

  return { finalFiles, showConsole, showFiles };
})();
