# cmake -DFFLATE=... -DMODULE=... -DBODY=... -DOUTPUT=... -P wrap_worker.cmake
# Writes OUTPUT: one function, d88cutWorker(port), holding the zip library, the
# module's script and then the worker's code, so that the page can start a
# worker from the function's source text.
file(READ ${FFLATE} fflate_text)
file(READ ${MODULE} module_text)
file(READ ${BODY} body_text)
file(WRITE ${OUTPUT}
  "// Generated from fflate, the wasm module's script and web/worker.js.\n"
  "function d88cutWorker(port) {\n${fflate_text}\n${module_text}\n${body_text}\n}\n")
