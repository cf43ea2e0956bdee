// What a drop or a chooser hands the page, as the list of files the worker
// reads: each {name, blob}, named by its path inside the folder it came from
// when it came from one, in a stable name order.
'use strict';

// eslint-disable-next-line no-unused-vars
const d88cutFolders = (function () {
  // Folder by folder, as a walk of the tree meets them: "a/x" before "a-b/x".
  function byName(a, b) {
    const left = a.name.split('/');
    const right = b.name.split('/');
    for (let i = 0; i < Math.min(left.length, right.length); ++i) {
      if (left[i] !== right[i]) return left[i] < right[i] ? -1 : 1;
    }
    return left.length - right.length;
  }

  // The name a KryoFlux stream file ends in: cylinder, head and .raw.
  const STREAM_FILE = /\d\d\.[01]\.raw$/i;
  // The most names a choice's name lists; more are said as the first and the last.
  const NAMED = 5;

  // A choice: its name, the base of its download's name, its files and whether
  // a folder is among them.
  function choice(name, files, folder) {
    const sorted = files.sort(byName);
    return { name, base: baseOf(sorted), files: sorted, folder };
  }

  // The base of the zip's name: the stream set's common name, or the file's
  // name without its extension.
  function baseOf(files) {
    const first = files.length ? files[0].name.split('/').pop() : 'image';
    if (files.length > 1 && files.every((f) => STREAM_FILE.test(f.name))) {
      return first.replace(STREAM_FILE, '').replace(/[._-]+$/, '') || 'streams';
    }
    return first.replace(/\.[^.]*$/, '') || first;
  }

  // Files chosen loose, in the order chosen (several of them are one set).
  function loose(fileList) {
    const files = [...fileList].map((file) => ({ name: file.name, blob: file }));
    const names = files.map((f) => f.name);
    const name = names.length > NAMED ? names[0] + ' \u2026 ' + names[names.length - 1] : names.join(', ');
    return { name, base: baseOf(files), files, folder: false };
  }

  // The folder picker's files, each with its path from the folder picked.
  function picked(fileList) {
    const files = [...fileList].map((file) => ({ name: file.webkitRelativePath || file.name, blob: file }));
    if (!files.length) return null;
    const top = files[0].name.split('/')[0];
    return choice(top + '/', files, true);
  }

  function readBatch(reader) {
    return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
  }

  // Every file under `entry`, into `files`. A folder's reader hands its
  // entries over in batches, until an empty one.
  async function walk(entry, files) {
    if (entry.isFile) {
      const blob = await new Promise((resolve, reject) => entry.file(resolve, reject));
      files.push({ name: entry.fullPath.replace(/^\/+/, ''), blob });
      return;
    }
    if (!entry.isDirectory) return;
    const reader = entry.createReader();
    for (let batch = await readBatch(reader); batch.length; batch = await readBatch(reader)) {
      for (const child of batch) await walk(child, files);
    }
  }

  // The entries of a drop, taken while the drop event lasts (the browser
  // empties its items after it), or null when no folder is among them: the
  // drop's files are then all there is.
  function droppedEntries(transfer) {
    const items = [...(transfer.items || [])].filter((item) => item.kind === 'file');
    const entries = items.map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    if (!entries.some((entry) => entry && entry.isDirectory)) return null;
    return entries.filter(Boolean);
  }

  // The choice the entries of a drop make. Rejects when the browser does not
  // let the page read a folder (as from a page opened from a file).
  async function dropped(entries) {
    const files = [];
    for (const entry of entries) await walk(entry, files);
    const names = entries.map((entry) => entry.name + (entry.isDirectory ? '/' : ''));
    return choice(names.join(', '), files, true);
  }

  return { loose, picked, droppedEntries, dropped };
})();
