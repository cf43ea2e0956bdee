// The reading of archives, beside the archive module. The build wraps this
// file, after the module's script, in function d88cutArchiveModule(inflate),
// the page's second script (d88cut-archive.js), loaded only when an archive is
// chosen; the worker calls it with fflate's inflateSync and gets a promise of
// the reader:
//   read(name, bytes, left) -> null when `bytes` hold no archive, else
//     {format, entries: [[name, bytes]], passedOver: [[name, problem, why]],
//      leftOut: name or null (the entry that would pass `left` bytes read; the
//      archive is read no further), damaged: why or null}
/* global createArchiveModule, kArchiveWasm, inflate */
const ENTRY = 0;
const PASSED_OVER = 1;
const END = 2;
// archive::Problem, by its number.
// archive::Problem's values in its order (archive/archive_reader.h): an entry
// too large that holds a disk of the set is too large to the page as well.
const PROBLEMS = ['', 'too-large', 'too-large', 'archive-too-large', 'nested-archive', 'encrypted', 'unreadable',
  'damaged', 'read-failure', 'ends-unmarked'];
const utf8 = new TextDecoder('utf-8', { fatal: true });
const shiftJis = new TextDecoder('shift_jis');

// An entry's name as stored: UTF-8 when it is, else what Japanese archivers
// write, Shift_JIS.
function nameOf(bytes) {
  try {
    return utf8.decode(bytes);
  } catch (error) {
    return shiftJis.decode(bytes);
  }
}

// The bytes of the NUL-terminated string at `at` in the module's memory.
function bytesAt(module, at) {
  const end = module.HEAPU8.indexOf(0, at);
  return module.HEAPU8.slice(at, end < 0 ? at : end);
}

function readWith(module, name, bytes, left) {
  module.HEAPU8.set(bytes, module._page_archive_buffer(bytes.length));
  if (!module.ccall('page_archive_open', 'number', ['string'], [name])) {
    module._page_archive_buffer(0);
    return null;
  }
  const found = { format: module.UTF8ToString(module._page_archive_format()), entries: [], passedOver: [], leftOut: null,
    damaged: null };
  for (let status = module._page_archive_next(); status !== END; status = module._page_archive_next()) {
    const entry = nameOf(bytesAt(module, module._page_archive_entry_name()));
    const why = module.UTF8ToString(module._page_archive_entry_why());
    if (status === ENTRY) {
      const size = module._page_archive_entry_size();
      if (size > left) {
        found.leftOut = entry;
        break;
      }
      left -= size;
      const entryAt = module._page_archive_entry_bytes();
      found.entries.push([entry, module.HEAPU8.slice(entryAt, entryAt + size)]);
    } else if (status === PASSED_OVER) {
      found.passedOver.push([entry, PROBLEMS[module._page_archive_entry_problem()] || '', why]);
    } else {
      found.damaged = why;
      break;
    }
  }
  module._page_archive_buffer(0);
  return found;
}

return createArchiveModule({
  wasmBinary: inflate(Uint8Array.from(atob(kArchiveWasm), (c) => c.charCodeAt(0))),
  print: () => {},
  printErr: () => {},
}).then((module) => ({ read: (name, bytes, left) => readWith(module, name, bytes, left) }));
