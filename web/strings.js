// Every text the page shows, in English and Japanese. A value is a string, or a
// function of the values it names. Keys under `html` fill the elements of
// index.html that carry data-text (or, for attributes, data-text-ATTRIBUTE).
// The strings come from the message catalogue (po/, as catalogue.js, which the
// build writes from it), each under its key ("html.title" is html.title), and so
// do the templates of the functions that only fill in values ("fill.KEY"); the
// functions that need each language's grammar are here.
'use strict';

/* global D88CUT_CATALOGUE */
// eslint-disable-next-line no-unused-vars
const D88CUT_STRINGS = (function () {
  // `texts` with the catalogue's strings of `language` set in it by their keys
  // (the templates, "fill.KEY", are for `filled` below).
  const withCatalogue = (language, texts) => {
    for (const [key, value] of Object.entries(D88CUT_CATALOGUE[language])) {
      if (key.startsWith('fill.')) continue;
      const path = key.split('.');
      let node = texts;
      for (const part of path.slice(0, -1)) node = node[part] = node[part] || {};
      node[path[path.length - 1]] = value;
    }
    return texts;
  };
  const enList = (items) => items.length < 2 ? items.join('')
    : items.slice(0, -1).join(', ') + ' and ' + items[items.length - 1];
  const jaList = (items) => items.join('、');
  const enQuote = (name) => '\u201c' + name + '\u201d';
  const jaQuote = (name) => '「' + name + '」';
  const enPlural = (n, one, many) => n.toLocaleString('en-US') + ' ' + (n === 1 ? one : many);

  // The texts whose catalogue message is a template ("fill.KEY"), the same
  // function in each language: `number` writes a count as the language does,
  // `names` a list of quoted names, ending in "and N more" when `more` is given,
  // `described` the same of [name, why] pairs, each name followed by why, and
  // `plain` a list of names as they stand.
  const filled = (language, number, names, described, plain) => {
    const fill = (key, values = {}) => D88CUT_CATALOGUE[language]['fill.' + key]
      .replace(/\{(\w+)\}/g, (all, name) => String(values[name]));
    return {
      startFailed: (error) => fill('startFailed', { error }),
      loaded: (name, size) => fill('loaded', { name, size }),
      loadedFolder: (name, size) => fill('loadedFolder', { name, size }),
      leftOut: (list, more, limit) => fill('leftOut', { names: names(list, more), limit }),
      imagesUnused: (count) => fill('imagesUnused', { count: number(count) }),
      noImages: (count) => fill('noImages', { count: number(count) }),
      folderRefused: (name, error) => fill('folderRefused', { name, error }),
      setDiskFound: (letter, count) => fill('setDiskFound', { letter, count: number(count) }),
      setDiskNotFound: (letter) => fill('setDiskNotFound', { letter }),
      setPartial: (complete, files) => fill('setPartial', { complete: number(complete), files: number(files) }),
      setShort: (list) => fill('setShort', { names: plain(list) }),
      setMarked: (list) => fill('setMarked', { names: plain(list) }),
      setRebuilt: (list) => fill('setRebuilt', { names: plain(list) }),
      setNoGoodCopy: (missing, sectors) => fill('setNoGoodCopy', { missing: number(missing), sectors: number(sectors) }),
      setDiffer: (differ, sectors) => fill('setDiffer', { differ: number(differ), sectors: number(sectors) }),
      setRebuiltSectors: (rebuilt, sectors) => fill('setRebuiltSectors', { rebuilt: number(rebuilt), sectors: number(sectors) }),
      setCounts: (counts) => fill('setCounts', Object.fromEntries(Object.entries(counts).map(([k, v]) => [k, number(v)]))),
      entriesPassedOver: (pairs, more) => fill('entriesPassedOver', { entries: described(pairs, more) }),
      allComplete: (files) => fill('allComplete', { files: number(files) }),
      incomplete: (missing, files) => fill('incomplete', { missing: number(missing), files: number(files) }),
      nearMissOne: (name, disk, letter, at) => fill('nearMissOne', { name: names([name], ''), disk, letter, at }),
      nearMissTwo: (name, disk, letter, at, at2) =>
        fill('nearMissTwo', { name: names([name], ''), disk, letter, at, at2 }),
      foundTimes: (letter, count, disks, last) => fill('foundTimes', { letter, count: number(count), disks, last }),
      archiveDamaged: (name, why) => fill('archiveDamaged', { name, why }),
      archivesMissing: (file) => fill('archivesMissing', { file }),
      fileAccount: (name, account) => fill('fileAccount', { name, account }),
      reading: (name) => fill('reading', { name }),
      cutting: (line) => fill('cutting', { line }),
      cancelled: (name) => fill('cancelled', { name }),
      tooLarge: (name, gb) => fill('tooLarge', { name, gb }),
      readFailed: (name, error) => fill('readFailed', { name, error }),
      failed: (name, error) => fill('failed', { name, error }),
      empty: (name) => fill('empty', { name }),
      notD88: (name) => fill('notD88', { name }),
      andMore: (n) => fill('andMore', { n }),
      cutIn: (ms) => fill('cutIn', { ms }),
      zipSize: (size) => fill('zipSize', { size }),
      diskTitle: (letter) => fill('diskTitle', { letter }),
      diskFiles: (letter) => fill('diskFiles', { letter }),
      imageDisk: (index) => fill('imageDisk', { index }),
      fromDump: (name) => fill('fromDump', { name }),
      shortBytes: (got, size) => fill('shortBytes', { got, size }),
      cell: (disk, track, c, h, r, n) => fill('cell', { disk, track, c, h, r, n }),
      readStatus: (value) => fill('readStatus', { value }),
      deletedMark: (value) => fill('deletedMark', { value }),
      inFile: (name) => fill('inFile', { name }),
      zeroFilledAfter: (name, read, wanted) =>
        fill('zeroFilledAfter', { name, read: number(read), wanted: number(wanted) }),
      zeroFilledDetail: (read, wanted) =>
        fill('zeroFilledDetail', { read: number(read), wanted: number(wanted) }),
      // The sector view's.
      record: (disk, track, position, c, h, r, n) => fill('record', { disk, track, position, c, h, r, n }),
      sizeShort: (size) => fill('sizeShort', { size: number(size) }),
      offsetWords: (offset, hex, data) => fill('offsetWords', { offset: number(offset), hex, data }),
      copyKept: (name, why) => fill('copyKept', { name, why }),
      copyAgrees: (name) => fill('copyAgrees', { name }),
      copyPooled: (name) => fill('copyPooled', { name }),
      copyDiffers: (name) => fill('copyDiffers', { name }),
      copyNotGood: (name) => fill('copyNotGood', { name }),
      fileBytesMarked: (name) => fill('fileBytesMarked', { name }),
      bytesCut: (got, size) => fill('bytesCut', { got: number(got), size: number(size) }),
      ends: {
        'not-open': () => fill('ends.not-open'),
        'track-index': () => fill('ends.track-index'),
        'track-absent': () => fill('ends.track-absent'),
        'track-outside-disk': () => fill('ends.track-outside-disk'),
        'count-zero': (record) => fill('ends.count-zero', { record }),
        'walk-bound': (record) => fill('ends.walk-bound', { record }),
        'end-of-file': (record) => fill('ends.end-of-file', { record }),
        'read-error': (record) => fill('ends.read-error', { record }),
        'count-reached': (record) => fill('ends.count-reached', { record, count: record + 1 }),
      },
    };
  };

  const en = withCatalogue('en', {
    ...filled('en', (n) => n.toLocaleString('en-US'),
      (names, more) => (more ? names.map(enQuote).join(', ') + ' ' + more : enList(names.map(enQuote))),
      (pairs, more) => pairs.map(([name, why]) => enQuote(name) + ' (' + why + ')').join(', ') + (more ? ' ' + more : ''),
      (names) => names.join(', ')),
    setSeparator: '; ',
    // The pieces of a sector's description: an aside, a list, the next clause.
    aside: (text) => ' (' + text + ')',
    listSeparator: ', ',
    clauseSeparator: '; ',
    // A file's verdict in d88info's words, from the module's description.
    account: (file) => file.account,
    bytes: (n) => enPlural(n, 'byte', 'bytes'),
    number: (n) => n.toLocaleString('en-US'),
    mapping: (disk, disks, track, tracks) => disks
      ? 'Drawing the maps: disk ' + (disk + 1) + ' of ' + disks + ', track ' + track + ' of ' + tracks + '\u2026'
      : 'Drawing the maps\u2026',
    unrecognised: (name, disks) => '\u201c' + name + '\u201d holds ' + enPlural(disks, 'disk', 'disks') +
      (disks === 1 ? ', which is not a disk of the set' : disks === 2 ? ', neither of them a disk of the set'
        : ', none of them a disk of the set') +
      ', so nothing was cut. The sector maps and d88info\u2019s report below show why.',
    wholeSet: (name, files, disks) => enPlural(files, 'file', 'files') + ' cut from \u201c' + name +
      '\u201d: all ' + disks + ' disks of the set found, every file complete.',
    cutListed: (name, files) => enPlural(files, 'file was', 'files were') + ' cut from \u201c' + name +
      '\u201d and ' + (files === 1 ? 'is' : 'are') + ' listed below.',
    disksNotFound: (letters) => (letters.length === 1 ? 'disk ' : 'disks ') + enList(letters) +
      (letters.length === 1 ? ' was' : ' were') + ' not found',
    notCut: (names) => enList(names) + (names.length === 1 ? ' was' : ' were') +
      ' not cut (the first sector is missing or short)',
    downloadAll: (count, zipName) => (count === 1 ? 'Download the 1 file as ' : 'Download all ' +
      count.toLocaleString('en-US') + ' files as ') + zipName,
    // dumps: [{name, disks}], each dump once with how many of its disks were merged.
    fromDumps: (dumps) => (dumps.reduce((n, d) => n + d.disks, 0) > 1 ? 'merged from ' : 'from ') +
      enList(dumps.map((d) => (d.disks > 1 ? d.disks + ' disks of ' : '') + enQuote(d.name))),
    setFrom: (disks) => 'Disk ' + disks.map(([letter, dumps]) => letter + ' ' + en.fromDumps(dumps)).join('; ') + '.',
    dumpsUnread: (names) => enList(names.map(enQuote)) + (names.length === 1 ? ' was' : ' were') +
      ' not read as a disk image',
    dumpsUnused: (names) => enList(names.map(enQuote)) + (names.length === 1 ? ' holds' : ' hold') +
      ' no disk of the set and ' + (names.length === 1 ? 'was' : 'were') + ' left out.',
    mapTitle: (index, letter) => 'Disk ' + index + (letter ? ' \u00b7 disk ' + letter : ' \u00b7 not of the set'),
    gridLabel: (title, tracks, sectors) => 'Sector map of ' + title + ', ' + enPlural(tracks, 'track', 'tracks') +
      ' by ' + enPlural(sectors, 'sector', 'sectors'),
    reportCut: (lines, size) => '\u2026 and ' + enPlural(lines, 'more line', 'more lines') + ', not shown. ' +
      'The whole report (' + size + '):',
  });

  const ja = withCatalogue('ja', {
    ...filled('ja', (n) => n.toLocaleString('ja-JP'), (names, more) => names.map(jaQuote).join('') + more,
      (pairs, more) => pairs.map(([name, why]) => jaQuote(name) + '（' + why + '）').join('') + more, jaList),
    setSeparator: '。',
    aside: (text) => '（' + text + '）',
    listSeparator: '、',
    clauseSeparator: '。',
    account: (file) => file.accountJa || file.account,
    bytes: (n) => n.toLocaleString('ja-JP') + ' バイト',
    number: (n) => n.toLocaleString('ja-JP'),
    mapping: (disk, disks, track, tracks) => disks
      ? 'マップを作成中: ディスク ' + (disk + 1) + ' / ' + disks + '、トラック ' + track + ' / ' + tracks + '…'
      : 'マップを作成中…',
    unrecognised: (name, disks) => '「' + name + '」には ' + disks.toLocaleString('ja-JP') + ' 枚のディスクがありますが、' +
      (disks === 1 ? 'このセットのディスクではない' : disks === 2 ? 'どちらもこのセットのディスクではない'
        : 'どれもこのセットのディスクではない') +
      'ため、何も切り出していません。理由は下のセクターマップと d88info のレポートで確かめられます。',
    wholeSet: (name, files, disks) => '「' + name + '」から ' + files.toLocaleString('ja-JP') +
      ' 個のファイルを切り出しました。セットの ' + disks + ' 枚すべてが見つかり、すべてのファイルが完全です。',
    cutListed: (name, files) => '「' + name + '」から切り出せた ' + files.toLocaleString('ja-JP') +
      ' 個のファイルを下に示します。',
    disksNotFound: (letters) => 'ディスク ' + jaList(letters) + ' が見つかりませんでした',
    notCut: (names) => jaList(names) + ' は切り出していません（最初のセクターがないか、サイズより短い）',
    downloadAll: (count, zipName) => count + ' 個のファイルをまとめて ' + zipName + ' でダウンロード',
    fromDumps: (dumps) => dumps.map((d) => jaQuote(d.name) + (d.disks > 1 ? 'の ' + d.disks + ' 枚' : '')).join('と') +
      (dumps.reduce((n, d) => n + d.disks, 0) > 1 ? 'を統合' : 'から'),
    setFrom: (disks) => disks.map(([letter, dumps]) => 'ディスク ' + letter + ' は' + ja.fromDumps(dumps)).join('、') + '。',
    dumpsUnread: (names) => names.map(jaQuote).join('') + 'はディスクイメージとして読めませんでした',
    dumpsUnused: (names) => names.map(jaQuote).join('') + 'にはセットのディスクがないため、使っていません。',
    mapTitle: (index, letter) => 'イメージのディスク ' + index + ' · ' + (letter ? 'ディスク ' + letter : 'セット外'),
    gridLabel: (title, tracks, sectors) => title + ' のセクターマップ、' + tracks + ' トラック × ' +
      sectors + ' セクター',
    reportCut: (lines, size) => '…ほか ' + lines.toLocaleString('ja-JP') + ' 行は表示していません。' +
      'レポート全体（' + size + '）:',
  });

  return { en, ja };
})();
