# cmake -DTYPE=VST3|LXVST|LV2 -DID=Ferrowind -DPLUGIN=... -DRENDER=ferrowind-render
#       -DAUDIO=ferrowind-session-audio -DWORK_DIR=... [-DFRAMES=48000 -DRATE=48000 -DSETTLE=4096
#       -DPARAMETERS=0=0.7;7=0.25 -DPRESET=NAME -DHOME_DIR=SRC=DEST] -P check_session.cmake
# The headless Ardour session (run_session.sh) plays the position-dependent
# test signal through the plug-in PLUGIN (a VST 3 bundle, a VST 2.4 library,
# an LV2 bundle; Ardour finds it as ID of TYPE) with the region's fades off,
# and exports the result; the VST 2.4 library renders the same file with the
# same parameters (ferrowind-render); the two must agree bit for bit after the
# settling frames (support/export_comparison.h says why there are any).
# With PRESET, Ardour loads the plug-in's preset of that name first and the
# renderer starts from the factory preset of that name (--preset); HOME_DIR
# puts a folder in the session's home (run_session.sh --home-dir).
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

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} answered ${rc}:\n${out}${err}")
  endif()
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

# The plug-in alone in a directory of its own, which the session searches
# (and, for the VST formats, scans) first.
file(REMOVE_RECURSE ${WORK_DIR})
get_filename_component(name ${PLUGIN} NAME)
file(MAKE_DIRECTORY ${WORK_DIR}/plugins)
file(CREATE_LINK ${PLUGIN} ${WORK_DIR}/plugins/${name} SYMBOLIC)

set(settings "")
set(render_settings "")
foreach(setting IN LISTS PARAMETERS)
  list(APPEND settings --param ${setting})
  list(APPEND render_settings --set ${setting})
endforeach()
set(preset_arguments "")
set(render_preset "")
if(PRESET)
  list(APPEND preset_arguments --preset ${PRESET})
  list(APPEND render_preset --preset ${PRESET})
endif()
if(HOME_DIR)
  list(APPEND preset_arguments --home-dir ${HOME_DIR})
endif()
run("writing the input" ${AUDIO} --write-input ${WORK_DIR}/input.wav ${FRAMES} ${RATE})
run("the Ardour session" bash ${CMAKE_CURRENT_LIST_DIR}/run_session.sh --type ${TYPE} --id ${ID}
    --plugin-path ${WORK_DIR}/plugins --input ${WORK_DIR}/input.wav --output ${WORK_DIR}/ardour.wav
    --work ${WORK_DIR}/ardour --fades off ${preset_arguments} ${settings})
message(STATUS "${output}")
run("ferrowind-render" ${RENDER} --quiet ${render_preset} ${render_settings} ${WORK_DIR}/input.wav ${WORK_DIR}/expected.wav)
run("the comparison" ${AUDIO} --compare ${WORK_DIR}/expected.wav ${WORK_DIR}/ardour.wav ${SETTLE})
message(STATUS "${output}")
