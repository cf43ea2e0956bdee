// node wrap_worker.js FFLATE MODULE_JS MODULE_WASM BODY OUTPUT
// Writes OUTPUT: one function, d88cutWorker(port), holding the zip library, the
// wasm module deflated and in base64 (a third smaller than the module's own
// embedding, and still a script that works from file://), the module's script
// and then the worker's code, so that the page can start a worker from the
// function's source text.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const [fflate, moduleJs, moduleWasm, body, output] = process.argv.slice(2);
const wasm = zlib.deflateRawSync(fs.readFileSync(moduleWasm), { level: 9 }).toString('base64');
// The worker's own comments stay in its source: lines that are a comment and
// nothing else, comments after code, empty lines and indentation are left out
// of the page's first load.
const withoutComments = (text) => text.split('\n').map((line) => line.trim())
  .filter((line) => line.length > 0 && !line.startsWith('//')).map((line) => line.replace(/\s{2,}\/\/ .*$/, ''))
  .join('\n');
fs.writeFileSync(output,
  '// Generated from fflate, the wasm module and its script, and web/worker.js.\n' +
  'function d88cutWorker(port) {\n' + fs.readFileSync(fflate, 'utf8') + '\n' +
  'const kModuleWasm = \'' + wasm + '\';\n' +
  fs.readFileSync(moduleJs, 'utf8') + '\n' + withoutComments(fs.readFileSync(body, 'utf8')) + '\n}\n');
