# Installs the page's npm packages, pinned in its lock file, into DIR, and says
# plainly what is missing when npm cannot.
#   cmake -DNPM=PATH -DDIR=FOLDER -P npm_install.cmake
execute_process(COMMAND "${NPM}" ci --prefix "${DIR}" --ignore-scripts --no-audit --no-fund
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  execute_process(COMMAND "${NPM}" config get registry OUTPUT_VARIABLE registry
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  message(FATAL_ERROR
    "d88cut: the page was not built: `npm ci` failed (status ${status}), so the zip library the page "
    "bundles (fflate, pinned in web/package-lock.json) is missing. npm fetches it from the registry "
    "${registry}: check that this machine reaches it (behind a proxy, set npm's proxy and, for a proxy's "
    "own certificate, NODE_EXTRA_CA_CERTS or npm's cafile), or point npm at a mirror or cache "
    "that holds it, then build again. The command-line programs (d88cut, d88info and d88merge, "
    "the native build) need none of this: not emscripten, node, npm nor the registry.")
endif()
