# cmake -DLUA=/usr/bin/ardour7-lua -DPLUGIN_TYPE=VST3 -DPLUGIN_NAME=Ferrowind -DPLUGIN_PATH=...
#       -DRENDER=ferrowind-render -DAUDIO=session_audio -DWORK_DIR=... [-DFRAMES=48000 -DRATE=48000
#       -DSETTLE=4096 -DPARAMETERS=0=0.7;7=0.25] -P check_session.cmake
# A headless Ardour session (session.lua) plays the test signal through the
# plug-in and exports the result; the VST 2.4 library renders the same signal
# with the same parameters (ferrowind-render); the two must agree bit for bit
# after the settling frames (session_audio.cpp says why there are any).
# PLUGIN_TYPE names the format; only how Ardour finds the plug-in differs.
cmake_minimum_required(VERSION 3.25)
foreach(default FRAMES=48000 RATE=48000 SETTLE=4096 "PARAMETERS=0=0.7;7=0.25")
  string(FIND "${default}" "=" at)
  string(SUBSTRING "${default}" 0 ${at} name)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${default}" ${at} -1 value)
  if(NOT DEFINED ${name})
    set(${name} "${value}")
  endif()
endforeach()
if(NOT EXISTS ${LUA})
  message(FATAL_ERROR "${LUA} is missing: install the ardour package (tools/install-deps.sh)")
endif()

set(here ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK_DIR})
set(home ${WORK_DIR}/home)
set(config ${home}/.config/ardour7)
file(MAKE_DIRECTORY ${config}/scripts ${config}/export ${WORK_DIR}/export)
set(ENV{HOME} ${home})
set(ENV{XDG_CONFIG_HOME} ${home}/.config)
set(ENV{XDG_CACHE_HOME} ${home}/.cache)
file(COPY ${here}/test_signal.lua DESTINATION ${config}/scripts)
file(COPY ${here}/float_wav.preset DESTINATION ${config}/export)
file(READ ${here}/float_wav.preset preset)
string(REGEX MATCH "ExportPreset id=\"([^\"]+)\"" _ "${preset}")
set(preset_id ${CMAKE_MATCH_1})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} answered ${rc}:\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# Where Ardour looks for the plug-in, and what it must know of it before a
# session (Ardour reads VST 3 classes from its scanner's cache only).
if(PLUGIN_TYPE STREQUAL "VST3")
  get_filename_component(name ${PLUGIN_PATH} NAME)
  file(MAKE_DIRECTORY ${home}/.vst3)
  file(CREATE_LINK ${PLUGIN_PATH} ${home}/.vst3/${name} SYMBOLIC)
  set(ENV{LD_LIBRARY_PATH} /usr/lib/ardour7)
  run("the VST 3 scanner" /usr/lib/ardour7/ardour-vst3-scanner --quiet ${home}/.vst3/${name})
  unset(ENV{LD_LIBRARY_PATH})
else()
  message(FATAL_ERROR "no way yet to give Ardour a ${PLUGIN_TYPE} plug-in")
endif()

run("writing the input" ${AUDIO} --write-input ${WORK_DIR}/input.wav ${FRAMES} ${RATE})
set(settings "")
set(render_settings "")
foreach(setting IN LISTS PARAMETERS)
  list(APPEND settings ${setting})
  list(APPEND render_settings --set ${setting})
endforeach()
run("the Ardour session" ${LUA} ${here}/session.lua ${WORK_DIR}/session ${PLUGIN_TYPE} ${PLUGIN_NAME}
    ${WORK_DIR}/export ${FRAMES} ${RATE} ${preset_id} ${settings})
if(NOT output MATCHES "session: exported")
  message(FATAL_ERROR "the Ardour session did not export:\n${output}")
endif()
file(GLOB exported ${WORK_DIR}/export/*.wav)
list(LENGTH exported count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one exported file, found \"${exported}\":\n${output}")
endif()

run("ferrowind-render" ${RENDER} --quiet ${render_settings} ${WORK_DIR}/input.wav ${WORK_DIR}/expected.wav)
run("the comparison" ${AUDIO} --compare ${WORK_DIR}/expected.wav ${exported} ${SETTLE})
message(STATUS "${output}")
