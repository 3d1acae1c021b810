# The WebAssembly module may hold no fused multiply-add: the relaxed-SIMD
# forms (f32x4/f64x2 relaxed_madd and relaxed_nmadd, and any other relaxed
# operation, whose results may differ between machines). Reads Binaryen's
# text of MODULE (wasm-dis, which emscripten needs) and fails naming what it
# finds.
execute_process(COMMAND ${DISASSEMBLER} ${MODULE} RESULT_VARIABLE failed OUTPUT_VARIABLE text ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${DISASSEMBLER} could not read ${MODULE}: ${errors}")
endif()
string(REGEX MATCHALL "[a-z0-9]+\\.(relaxed[a-z_0-9]*|[a-z_]*fma[a-z_]*|[a-z_]*madd[a-z_]*)" found "${text}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${MODULE} holds operations whose rounding is not the reference's: ${found}")
endif()
string(REGEX MATCHALL "f64\\.(mul|add|sub|div)" arithmetic "${text}")
list(LENGTH arithmetic count)
message("${MODULE}: ${count} double multiplications, additions, subtractions and divisions, no fused or relaxed operation")
