# cmake -DMANIFEST=FILE -P uninstall.cmake
#
# Takes away what `cmake --install` wrote, as its manifest FILE lists it
# (under $DESTDIR when that is set, as cmake --install wrote there): every
# file, and then each folder of ours that is left empty, the bundles
# (ferrowind.lv2, Ferrowind.vst3, Ferrowind.component), the Python package
# (dist-packages/ferrowind, with the bytecode Python compiled from our files),
# the documentation folders share/doc/ferrowind and
# share/doc/python3-ferrowind, the presets' share/ferrowind and the VST 3
# presets' vendor folder (share/vst3/presets/VENDOR, of ours when it holds a
# file we installed). An empty bundle left behind is a plug-in
# without its library to the hosts, which complain about it at every start;
# the folders the formats share with other plug-ins (lib/lv2, lib/vst3...)
# stay. A file already gone is not an error: running it twice is harmless.
cmake_minimum_required(VERSION 3.25)
if(NOT MANIFEST)
  message(FATAL_ERROR "uninstall.cmake needs -DMANIFEST=install_manifest.txt")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} is missing: nothing was installed from this build "
                      "(cmake --install writes it), so there is nothing to remove")
endif()
set(destdir "$ENV{DESTDIR}")
file(STRINGS "${MANIFEST}" installed)

set(removed 0)
set(ours "")
foreach(path IN LISTS installed)
  set(file "${destdir}${path}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
  endif()
  # The outermost folder of ours that holds the file, if any.
  get_filename_component(folder "${file}" DIRECTORY)
  set(top "")
  while(NOT folder STREQUAL "/" AND NOT folder STREQUAL "${destdir}" AND NOT folder STREQUAL "")
    get_filename_component(name "${folder}" NAME)
    if(name MATCHES "^(ferrowind\\.lv2|Ferrowind\\.vst3|Ferrowind\\.component)$" OR
       folder MATCHES "/share/doc/(python3-)?ferrowind$" OR folder MATCHES "/dist-packages/ferrowind$" OR
       folder MATCHES "/share/(ferrowind|vst3/presets/[^/]+)$")
      set(top "${folder}")
    endif()
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  if(top)
    # The folders between the file and that one, innermost first.
    get_filename_component(folder "${file}" DIRECTORY)
    while(TRUE)
      list(APPEND ours "${folder}")
      if(folder STREQUAL top)
        break()
      endif()
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endif()
endforeach()

# Deepest first, so that a folder's empty subfolders go before it.
list(REMOVE_DUPLICATES ours)
list(SORT ours ORDER DESCENDING)
set(folders 0)
foreach(folder IN LISTS ours)
  # Python keeps the bytecode of our modules beside them.
  if(folder MATCHES "/dist-packages/ferrowind(/.*)?$" AND IS_DIRECTORY "${folder}/__pycache__")
    file(REMOVE_RECURSE "${folder}/__pycache__")
  endif()
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(left)
      message(STATUS "Kept ${folder}: it holds files that are not this build's")
    else()
      file(REMOVE_RECURSE "${folder}")  # empty: only the folder itself goes
      math(EXPR folders "${folders} + 1")
    endif()
  endif()
endforeach()
message(STATUS "Removed ${removed} files and ${folders} folders listed by ${MANIFEST}")
