// What the page's scripts share: finding and making elements, Blob URLs, and
// what page_merge said of the dumps of a set.
'use strict';

// eslint-disable-next-line no-unused-vars
const d88cutShared = (function () {
  const $ = (id) => document.getElementById(id);

  // An element with its attributes; its text, when given, set as text.
  function element(tag, attributes, text) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (key === 'class') node.className = value;
      else node.setAttribute(key, value);
    }
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function blobUrl(bytes, type) {
    return URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
  }

  // For a set: what page_merge says of the merged disk `letter`, or undefined.
  const mergedDisk = (set, letter) => set && set.disks.find((d) => d.disk === letter);

  // The dumps a merged disk was found in, each once, in the order of its
  // sources: { dump (index into set.names), name, disks (how many of its disks) }.
  function dumpsOf(set, merged) {
    const dumps = [];
    for (const input of merged.inputs) {
      const known = dumps.find((d) => d.dump === input);
      if (known) known.disks += 1;
      else dumps.push({ dump: input, name: set.names[input], disks: 1 });
    }
    return dumps;
  }

  // A file's state, as the module names it, in the page's words.
  function fileState(T, state) {
    const words = {
      complete: T.complete, rebuilt: T.rebuiltState, marked: T.markedState, 'zero-filled': T.zeroFilledState,
      'not-written': T.notWrittenState, skipped: T.skippedState,
    };
    return words[state] || T.skippedState;
  }

  return { $, element, blobUrl, mergedDisk, dumpsOf, fileState };
})();
