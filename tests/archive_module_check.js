// Lists each archive named on the command line through the page's second wasm
// module (build-web/archive-module/d88cut-archive.js), as archive_link_test
// lists them: "FORMAT NAME SIZE HEX" for every entry read.
// Usage: node archive_module_check.js MODULE ARCHIVE...
'use strict';
const fs = require('fs');
const path = require('path');

async function main() {
  const [modulePath, ...archives] = process.argv.slice(2);
  if (!modulePath || archives.length === 0) {
    console.error('Usage: node archive_module_check.js MODULE ARCHIVE...');
    return 2;
  }
  const createArchiveModule = require(path.resolve(modulePath));
  // The wasm handed over as the page hands it: node's fetch would take the
  // file's path for an address.
  const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, '.wasm'));
  const module = await createArchiveModule({wasmBinary});
  let status = 0;
  for (const archive of archives) {
    const bytes = fs.readFileSync(archive);
    const buffer = module._page_archive_buffer(bytes.length);
    module.HEAPU8.set(bytes, buffer);
    if (!module.ccall('page_archive_open', 'number', ['string'], [path.basename(archive)])) {
      console.error(`${archive}: no archive`);
      status = 1;
      continue;
    }
    const format = module.UTF8ToString(module._page_archive_format());
    for (;;) {
      const next = module._page_archive_next();
      if (next === 2) break;
      if (next !== 0) {
        console.error(`${archive}: ${module.UTF8ToString(module._page_archive_entry_why())}`);
        status = 1;
        if (next === 3) break;
        continue;
      }
      const start = module._page_archive_entry_bytes();
      const entryBytes = module.HEAPU8.subarray(start, start + module._page_archive_entry_size());
      const name = module.UTF8ToString(module._page_archive_entry_name());
      console.log(`${format} ${name} ${entryBytes.length} ${Buffer.from(entryBytes).toString('hex')}`);
    }
  }
  return status;
}

main().then((status) => process.exit(status), (error) => {
  console.error(error);
  process.exit(1);
});
