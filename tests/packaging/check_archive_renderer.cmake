# cmake -DARCHIVE_DIR=... -DWORK_DIR=... -P check_archive_renderer.cmake
# The renderer of the unpacked Linux archive, run from a copy of it far from
# the build, renders its demo through the plug-in beside it; with that
# plug-in taken away it fails and says where it looked, so the demo cannot
# have come from another copy.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(name ${ARCHIVE_DIR} NAME)
file(COPY ${ARCHIVE_DIR} DESTINATION ${WORK_DIR})
set(prefix ${WORK_DIR}/${name})
set(renderer ${prefix}/bin/ferrowind-render)

function(render expected_rc out)
  execute_process(COMMAND env -i PATH=/usr/bin:/bin ${renderer} ${ARGN}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT rc EQUAL expected_rc)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "ferrowind-render ${command} answered ${rc}, expected ${expected_rc}:\n${output}${error}")
  endif()
  set(${out} "${output}${error}" PARENT_SCOPE)
endfunction()

render(0 said --demo ${WORK_DIR}/demo.wav)
message(STATUS "${said}")
file(READ ${WORK_DIR}/demo.wav header LIMIT 12 HEX)
file(SIZE ${WORK_DIR}/demo.wav bytes)
# Four seconds of 44.1 kHz stereo 32-bit float, at least.
math(EXPR least "4 * 44100 * 2 * 4")
# "RIFF", the chunk's size, "WAVE".
if(NOT header MATCHES "^52494646........57415645$" OR bytes LESS least)
  message(FATAL_ERROR "the demo is not four seconds of stereo float WAV: ${bytes} bytes, header ${header} (hex)")
endif()

file(REMOVE ${prefix}/lib/vst/Ferrowind.so)
render(1 said --demo ${WORK_DIR}/again.wav)
if(NOT said MATCHES "lib/vst/Ferrowind\\.so")
  message(FATAL_ERROR "without its plug-in the renderer should say it looked in lib/vst/, it said:\n${said}")
endif()
if(EXISTS ${WORK_DIR}/again.wav)
  message(FATAL_ERROR "without its plug-in the renderer still wrote ${WORK_DIR}/again.wav")
endif()
