// Every text the page shows, in English and Japanese. A value is a string, or a
// function of the values it names. Keys under `html` fill the elements of
// index.html that carry data-text (or, for attributes, data-text-ATTRIBUTE).
// The strings come from the message catalogue (po/, as catalogue.js, which the
// build writes from it), each under its key ("html.title" is html.title); the
// functions, which need each language's grammar, are here.
'use strict';

/* global D88CUT_CATALOGUE */
// eslint-disable-next-line no-unused-vars
const D88CUT_STRINGS = (function () {
  // `texts` with the catalogue's strings of `language` set in it by their keys.
  const withCatalogue = (language, texts) => {
    for (const [key, value] of Object.entries(D88CUT_CATALOGUE[language])) {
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

  const en = withCatalogue('en', {
    startFailed: (error) => 'The page could not start its WebAssembly module: ' + error,
    loaded: (name, size) => 'Image: \u201c' + name + '\u201d (' + size + ')',
    bytes: (n) => enPlural(n, 'byte', 'bytes'),
    number: (n) => n.toLocaleString('en-US'),
    reading: (name) => 'Reading \u201c' + name + '\u201d\u2026',
    cutting: (line) => 'Cutting\u2026 d88cut: ' + line,
    mapping: (disk, disks, track, tracks) => disks
      ? 'Drawing the maps: disk ' + (disk + 1) + ' of ' + disks + ', track ' + track + ' of ' + tracks + '\u2026'
      : 'Drawing the maps\u2026',
    cancelled: (name) => 'Cancelled: \u201c' + name + '\u201d was not finished. Choose an image to start again.',
    tooLarge: (name, gb) => '\u201c' + name + '\u201d is too large for this browser (' + gb +
      ' GB; at most 2 GB). Nothing was cut.',
    readFailed: (name, error) => '\u201c' + name + '\u201d could not be read (' + error +
      '). If the file is on a removable or network drive, copy it to this computer and try again.',
    failed: (name, error) => 'Something went wrong with \u201c' + name + '\u201d: ' + error,
    empty: (name) => '\u201c' + name + '\u201d is empty: there is nothing to cut. Choose another file.',
    notD88: (name) => '\u201c' + name + '\u201d is no disk image this page reads: it is not an ' +
      'ImageDisk, TeleDisk, SuperCard Pro, HxC or raw sector image of the set, and no D88 disk header in it has a ' +
      'known media type and a size that fits the file. Nothing was cut. Choose another file.',
    unrecognised: (name, disks) => '\u201c' + name + '\u201d holds ' + enPlural(disks, 'disk', 'disks') +
      (disks === 1 ? ', which is not a disk of the set' : disks === 2 ? ', neither of them a disk of the set'
        : ', none of them a disk of the set') +
      ', so nothing was cut. The sector maps and d88info\u2019s report below show why.',
    wholeSet: (name, files, disks) => enPlural(files, 'file', 'files') + ' cut from \u201c' + name +
      '\u201d: all ' + disks + ' disks of the set found, every file complete.',
    partSet: (name, files, problems) => 'Not all of the set: ' + problems.join('; ') + '. ' +
      enPlural(files, 'file was', 'files were') + ' cut from \u201c' + name + '\u201d and ' +
      (files === 1 ? 'is' : 'are') + ' listed below.',
    disksNotFound: (letters) => (letters.length === 1 ? 'disk ' : 'disks ') + enList(letters) +
      (letters.length === 1 ? ' was' : ' were') + ' not found',
    zeroFilledAfter: (name, read, wanted) => name + ' is zero-filled after ' + read.toLocaleString('en-US') +
      ' of ' + wanted.toLocaleString('en-US') + ' bytes',
    notCut: (names) => enList(names) + (names.length === 1 ? ' was' : ' were') +
      ' not cut (the first sector is missing or short)',
    andMore: (n) => 'and ' + n + ' more',
    cutIn: (ms) => '(cut in ' + ms + ' ms)',
    downloadAll: (count, zipName) => (count === 1 ? 'Download the 1 file as ' : 'Download all ' +
      count.toLocaleString('en-US') + ' files as ') + zipName,
    zipSize: (size) => ' (' + size + ')',
    diskTitle: (letter) => 'Disk ' + letter,
    diskFiles: (letter) => 'Disk ' + letter + ' files',
    imageDisk: (index) => 'image disk ' + index,
    // dumps: [{name, disks}], each dump once with how many of its disks were merged.
    fromDumps: (dumps) => (dumps.reduce((n, d) => n + d.disks, 0) > 1 ? 'merged from ' : 'from ') +
      enList(dumps.map((d) => (d.disks > 1 ? d.disks + ' disks of ' : '') + enQuote(d.name))),
    setFrom: (disks) => 'Disk ' + disks.map(([letter, dumps]) => letter + ' ' + en.fromDumps(dumps)).join('; ') + '.',
    fromDump: (name) => 'from dump ' + enQuote(name),
    dumpsUnread: (names) => enList(names.map(enQuote)) + (names.length === 1 ? ' was' : ' were') +
      ' not read as a disk image',
    zipRefused: (names) => enList(names.map(enQuote)) + ' in the zip ' + (names.length === 1 ? 'was' : 'were') +
      ' left out as too large',
    dumpsUnused: (names) => enList(names.map(enQuote)) + (names.length === 1 ? ' holds' : ' hold') +
      ' no disk of the set and ' + (names.length === 1 ? 'was' : 'were') + ' left out.',
    zeroFilledDetail: (read, wanted) => 'after ' + read.toLocaleString('en-US') + ' of ' +
      wanted.toLocaleString('en-US') + ' bytes: the rest is zeros',
    mapTitle: (index, letter) => 'Disk ' + index + (letter ? ' \u00b7 disk ' + letter : ' \u00b7 not of the set'),
    gridLabel: (title, tracks, sectors) => 'Sector map of ' + title + ', ' + enPlural(tracks, 'track', 'tracks') +
      ' by ' + enPlural(sectors, 'sector', 'sectors'),
    cell: (disk, track, c, h, r, n) => 'Disk ' + disk + ', track ' + track + ', C ' + c + ' H ' + h +
      ' R ' + r + ' N ' + n,
    shortBytes: (got, size) => got + ' of ' + size + ' bytes',
    ends: {
      'not-open': () => 'no image is open',
      'track-index': () => 'the track lies outside the track table',
      'track-absent': () => 'the track is absent from the track table',
      'track-outside-disk': () => 'the track\u2019s offset lies outside the disk',
      'count-zero': (k) => 'the lookup ended at record ' + k + ', whose record count is 0',
      'count-reached': (k) => 'no record has this ID: the lookup ended at record ' + k +
        ', whose record count is ' + (k + 1),
      'walk-bound': (k) => 'the lookup reached its bound at record ' + k,
      'end-of-file': (k) => 'the image ends at record ' + k,
      'read-error': (k) => 'record ' + k + ' cannot be read',
    },
    readStatus: (value) => 'read status ' + value,
    deletedMark: (value) => 'deleted-data mark ' + value,
    inFile: (name) => 'file ' + name,
    reportCut: (lines, size) => '\u2026 and ' + enPlural(lines, 'more line', 'more lines') + ', not shown. ' +
      'The whole report (' + size + '):',
  });

  const ja = withCatalogue('ja', {
    startFailed: (error) => 'WebAssembly モジュールを起動できませんでした: ' + error,
    loaded: (name, size) => 'イメージ:「' + name + '」（' + size + '）',
    bytes: (n) => n.toLocaleString('ja-JP') + ' バイト',
    number: (n) => n.toLocaleString('ja-JP'),
    reading: (name) => '「' + name + '」を読み込んでいます…',
    cutting: (line) => '切り出し中… d88cut: ' + line,
    mapping: (disk, disks, track, tracks) => disks
      ? 'マップを作成中: ディスク ' + (disk + 1) + ' / ' + disks + '、トラック ' + track + ' / ' + tracks + '…'
      : 'マップを作成中…',
    cancelled: (name) => '中止しました:「' + name + '」の処理は終わっていません。もう一度イメージを選んでください。',
    tooLarge: (name, gb) => '「' + name + '」はこのブラウザーで扱うには大きすぎます（' + gb +
      ' GB、上限は 2 GB）。何も切り出していません。',
    readFailed: (name, error) => '「' + name + '」を読み込めませんでした（' + error +
      '）。リムーバブルドライブやネットワーク上のファイルなら、このコンピューターにコピーしてからお試しください。',
    failed: (name, error) => '「' + name + '」の処理中に問題が起きました: ' + error,
    empty: (name) => '「' + name + '」は空です。切り出すものがありません。別のファイルを選んでください。',
    notD88: (name) => '「' + name + '」はこのページで読めるディスクイメージではありません。セットの ' +
      'ImageDisk、TeleDisk、SuperCard Pro、HxC、生セクターイメージのいずれでもなく、既知のメディア種別とファイルに収まる' +
      'サイズを持つ D88 ディスクヘッダーもありません。何も切り出していません。別のファイルを選んでください。',
    unrecognised: (name, disks) => '「' + name + '」には ' + disks.toLocaleString('ja-JP') + ' 枚のディスクがありますが、' +
      (disks === 1 ? 'このセットのディスクではない' : disks === 2 ? 'どちらもこのセットのディスクではない'
        : 'どれもこのセットのディスクではない') +
      'ため、何も切り出していません。理由は下のセクターマップと d88info のレポートで確かめられます。',
    wholeSet: (name, files, disks) => '「' + name + '」から ' + files.toLocaleString('ja-JP') +
      ' 個のファイルを切り出しました。セットの ' + disks + ' 枚すべてが見つかり、すべてのファイルが完全です。',
    partSet: (name, files, problems) => 'セットはそろっていません: ' + problems.join('。') + '。「' + name +
      '」から切り出せた ' + files.toLocaleString('ja-JP') + ' 個のファイルを下に示します。',
    disksNotFound: (letters) => 'ディスク ' + jaList(letters) + ' が見つかりませんでした',
    zeroFilledAfter: (name, read, wanted) => name + ' は ' + wanted.toLocaleString('ja-JP') + ' バイト中 ' +
      read.toLocaleString('ja-JP') + ' バイトより後がゼロで埋まっています',
    notCut: (names) => jaList(names) + ' は切り出していません（最初のセクターがないか短い）',
    andMore: (n) => 'ほか ' + n + ' 個',
    cutIn: (ms) => '（' + ms + ' ミリ秒で切り出し）',
    downloadAll: (count, zipName) => count + ' 個のファイルをまとめて ' + zipName + ' でダウンロード',
    zipSize: (size) => '（' + size + '）',
    diskTitle: (letter) => 'ディスク ' + letter,
    diskFiles: (letter) => 'ディスク ' + letter + ' のファイル',
    imageDisk: (index) => 'イメージ内 ' + index + ' 番目',
    fromDumps: (dumps) => dumps.map((d) => jaQuote(d.name) + (d.disks > 1 ? 'の ' + d.disks + ' 枚' : '')).join('と') +
      (dumps.reduce((n, d) => n + d.disks, 0) > 1 ? 'を統合' : 'から'),
    setFrom: (disks) => disks.map(([letter, dumps]) => 'ディスク ' + letter + ' は' + ja.fromDumps(dumps)).join('、') + '。',
    fromDump: (name) => 'ダンプ' + jaQuote(name) + 'から',
    dumpsUnread: (names) => names.map(jaQuote).join('') + 'はディスクイメージとして読めませんでした',
    zipRefused: (names) => 'zip 内の' + names.map(jaQuote).join('') + 'は大きすぎるため読みませんでした',
    dumpsUnused: (names) => names.map(jaQuote).join('') + 'にはセットのディスクがないため、使っていません。',
    zeroFilledDetail: (read, wanted) => wanted.toLocaleString('ja-JP') + ' バイト中 ' +
      read.toLocaleString('ja-JP') + ' バイトより後はゼロ',
    mapTitle: (index, letter) => index + ' 番目 · ' + (letter ? 'ディスク ' + letter : 'セット外'),
    gridLabel: (title, tracks, sectors) => title + ' のセクターマップ、' + tracks + ' トラック × ' +
      sectors + ' セクター',
    cell: (disk, track, c, h, r, n) => 'イメージ内ディスク ' + disk + '、トラック ' + track + '、C ' + c +
      ' H ' + h + ' R ' + r + ' N ' + n,
    shortBytes: (got, size) => size + ' バイト中 ' + got + ' バイト',
    ends: {
      'not-open': () => 'イメージが開かれていません',
      'track-index': () => 'トラックがトラック表の範囲外です',
      'track-absent': () => 'トラック表にこのトラックがありません',
      'track-outside-disk': () => 'トラックの位置がディスクの外を指しています',
      'count-zero': (k) => 'レコード ' + k + ' のレコード数が 0 なので、探索はそこで終わります',
      'count-reached': (k) => 'この ID のレコードはありません（レコード ' + k + ' のレコード数 ' +
        (k + 1) + ' で探索が終わります）',
      'walk-bound': (k) => '探索がレコード ' + k + ' で上限に達しました',
      'end-of-file': (k) => 'レコード ' + k + ' でイメージが終わっています',
      'read-error': (k) => 'レコード ' + k + ' を読めません',
    },
    readStatus: (value) => '読み取りステータス ' + value,
    deletedMark: (value) => '削除データマーク ' + value,
    inFile: (name) => 'ファイル ' + name,
    reportCut: (lines, size) => '…ほか ' + lines.toLocaleString('ja-JP') + ' 行は表示していません。' +
      'レポート全体（' + size + '）:',
  });

  return { en, ja };
})();
