// node wrap_archive.js MODULE_JS MODULE_WASM BODY OUTPUT
// Writes OUTPUT, the page's second script: one function,
// d88cutArchiveModule(inflate), holding the archive module deflated and in
// base64, its script and then the code that reads archives with it (BODY),
// which the page loads only when an archive is chosen and puts before the
// worker's own function in the worker's source.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const [moduleJs, moduleWasm, body, output] = process.argv.slice(2);
const wasm = zlib.deflateRawSync(fs.readFileSync(moduleWasm), { level: 9 }).toString('base64');
fs.writeFileSync(output,
  '// Generated from the archive module, its script and web/archive_reading.js.\n' +
  'function d88cutArchiveModule(inflate) {\n\'use strict\';\n' +
  'const kArchiveWasm = \'' + wasm + '\';\n' +
  fs.readFileSync(moduleJs, 'utf8') + '\n' + fs.readFileSync(body, 'utf8') + '\n}\n');
