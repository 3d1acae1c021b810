# cmake -DSCANNER=... -DSCANNER_LIBS=... -DPLUGIN=.../Ferrowind.vst3 -DWORK_DIR=... -DCACHE=v3i -DELEMENT=VST3Info
#       -DEXPECTED=key=value;... -DSHARED_SCAN=.../check_scan.cmake -P check_ardour_scan.cmake
# Ardour's VST 3 scanner reads the bundle's module (SHARED_SCAN, the shared
# scan check): what it read must be what the bundle's moduleinfo.json says,
# and EXPECTED besides.
file(READ ${PLUGIN}/Contents/Resources/moduleinfo.json json)
string(JSON class GET "${json}" Classes 0)
string(JSON uid GET "${class}" CID)
string(JSON name GET "${class}" Name)
string(JSON vendor GET "${class}" Vendor)
string(JSON version GET "${class}" Version)
string(JSON tokens LENGTH "${class}" "Sub Categories")
set(category "")
math(EXPR last "${tokens} - 1")
foreach(i RANGE ${last})
  string(JSON token GET "${class}" "Sub Categories" ${i})
  if(i GREATER 0)
    string(APPEND category "|")
  endif()
  string(APPEND category "${token}")
endforeach()

# The identity is fixed for ever; the description must agree with it too.
if(NOT uid STREQUAL "CCB1B88150D74EEA8243EAD0A6A77DD7" OR NOT name STREQUAL "Ferrowind" OR NOT vendor STREQUAL "mossbridge"
   OR NOT category STREQUAL "Fx|Distortion|EQ")
  message(FATAL_ERROR "moduleinfo.json describes another plug-in: ${uid} ${name} ${vendor} ${category}")
endif()
list(PREPEND EXPECTED "uid=${uid}" "name=${name}" "vendor=${vendor}" "category=${category}" "version=${version}")
include(${SHARED_SCAN})
