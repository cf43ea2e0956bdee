// The table of where each disk of the set was found, for a choice of several
// dumps: what d88info --set prints, from the module's page_set.
'use strict';

// eslint-disable-next-line no-unused-vars
const d88cutSetTable = (function () {
  const { $, element } = d88cutShared;

  function copyWords(T, place) {
    const whole = !place.short.length && !place.marked.length;
    const words = [whole ? T.complete : T.setPartial(place.complete, place.files)];
    if (place.short.length) words.push(T.setShort(place.short));
    if (place.marked.length) words.push(T.setMarked(place.marked));
    if (place.rebuilt.length) words.push(T.setRebuilt(place.rebuilt));
    return words.join(T.setSeparator);
  }

  function fileWords(T, file) {
    const words = [];
    if (file.withoutGoodCopy) words.push(T.setNoGoodCopy(file.withoutGoodCopy, file.sectors));
    if (file.disagreeing) words.push(T.setDiffer(file.disagreeing, file.sectors));
    if (!file.withoutGoodCopy && !file.disagreeing) words.push(T.complete);
    if (file.rebuilt) words.push(T.setRebuiltSectors(file.rebuilt, file.sectors));
    return words.join(T.setSeparator);
  }

  function table(heads, rows, name) {
    const node = element('table', { class: 'files set-table', 'aria-label': name });
    const head = node.createTHead().insertRow();
    for (const [text, cls] of heads) head.append(element('th', { scope: 'col', class: cls }, text));
    const body = node.createTBody();
    for (const cells of rows) {
      const row = body.insertRow();
      for (const [text, cls] of cells) {
        const cell = row.insertCell();
        cell.className = cls;
        cell.textContent = text;
      }
    }
    return node;
  }

  function diskCard(T, disk) {
    const card = element('section', { class: 'disk-card set-disk', 'data-disk': disk.disk });
    if (!disk.places.length) {
      card.append(element('h3', {}, T.setDiskNotFound(disk.disk)));
      return card;
    }
    card.append(element('h3', {}, T.setDiskFound(disk.disk, disk.places.length)));
    card.append(table([[T.setWhere, ''], [T.setDiskIndex, 'size'], [T.setCopy, '']],
      disk.places.map((place, i) => [[place.name + (i === disk.best ? ' \u2014 ' + T.setBest : ''), i === disk.best ? 'best' : ''],
        [T.number(place.disk), 'size'], [copyWords(T, place), '']]), T.setDiskFound(disk.disk, disk.places.length)));
    if (!disk.merged.length) {
      card.append(element('p', { class: 'muted' }, T.setNoFiles));
      return card;
    }
    card.append(element('p', { class: 'muted' }, T.setMergeGives));
    card.append(table([[T.columnFile, ''], [T.columnBytes, 'size'], [T.columnState, '']],
      disk.merged.map((file) => [[file.name, ''], [T.number(file.length), 'size'], [fileWords(T, file), '']]),
      T.setMergeGives));
    return card;
  }

  // Draws current.overview, or hides the section when there is none.
  function show(current, T) {
    const section = $('set-section');
    const overview = current.overview;
    section.hidden = !overview;
    const box = $('set-table');
    box.replaceChildren();
    if (!overview) return;
    const list = element('div', { class: 'set-list' });
    for (const disk of overview.disks) list.append(diskCard(T, disk));
    box.append(list);
    if (overview.command) {
      box.append(element('p', {}, T.setCommand));
      box.append(element('pre', { class: 'set-command', lang: 'en' }, overview.command));
    } else {
      box.append(element('p', {}, T.setNothingToMerge));
    }
    box.append(element('p', { class: 'muted set-counts' }, T.setCounts(overview.counts)));
  }

  return { show };
})();
