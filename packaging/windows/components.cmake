# What the Windows installer installs, for packaging/windows/pack.cmake and
# the guide: one entry a line, "name|source|folder".
#   name    the component: its section in installer.nsi (Sec_<name>), its
#           word in /COMPONENTS= and its mark in the uninstall key; "docs"
#           is always installed. A name may take several lines.
#   source  a file or a folder (a bundle, taken whole) in the Windows
#           archive, or an absolute path
#   folder  where it goes, as the installer names it ($Vst2Dir and
#           $Vst2Dir32 are the VST 2.4 folders the user picks)
# The uninstaller removes exactly the files these put in place, the folders
# they made inside the destination, and the destination folders the
# installer had to make, once they are empty.
set(FERROWIND_INSTALLER_COMPONENTS
  "vst3|64-bit/Ferrowind.vst3|$COMMONFILES64\\VST3"
  "clap|64-bit/CLAP/Ferrowind.clap|$COMMONFILES64\\CLAP"
  "vst2|64-bit/Ferrowind64.dll|$Vst2Dir"
  "vst3_32|32-bit/Ferrowind.vst3|$COMMONFILES32\\VST3"
  "clap_32|32-bit/CLAP/Ferrowind.clap|$COMMONFILES32\\CLAP"
  "vst2_32|32-bit/Ferrowind32.dll|$Vst2Dir32"
  "docs|LICENSE.txt|$INSTDIR"
  "docs|Ferrowind-Guide.html|$INSTDIR"
  "docs|Ferrowind-Guide-bands.png|$INSTDIR")

# The factory presets come from the list FERROWIND_WINDOWS_PRESET_LIST names
# (packaging/windows/presets.txt), one file a line: "kind path", the path
# relative to the source tree. The Windows archive holds them in
# Presets\<kind>\; the installer's component "presets" puts each kind where
# its hosts look ($APPDATA is C:\ProgramData: the installer is for all users).
set(FERROWIND_PRESET_FOLDERS
  "vst3|$APPDATA\\VST3 Presets\\mossbridge\\Ferrowind"
  "vst2|$INSTDIR\\Presets\\VST2"
  "clap|$INSTDIR\\Presets\\CLAP")

# Sets out to the list's presets, "kind|path" each, the paths made absolute
# against source_dir; fails on a kind without a folder.
function(ferrowind_read_preset_list list source_dir out)
  set(presets "")
  if(EXISTS "${list}")
    file(STRINGS "${list}" lines REGEX "^[a-z0-9]+[ \t]+[^ \t]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^([a-z0-9]+)[ \t]+(.+)$" _ "${line}")
      set(kind ${CMAKE_MATCH_1})
      set(path ${CMAKE_MATCH_2})
      if(NOT FERROWIND_PRESET_FOLDERS MATCHES "(^|;)${kind}\\|")
        message(FATAL_ERROR "${list}: unknown kind of preset \"${kind}\" (vst3, vst2 or clap)")
      endif()
      if(NOT IS_ABSOLUTE "${path}")
        set(path "${source_dir}/${path}")
      endif()
      list(APPEND presets "${kind}|${path}")
    endforeach()
  endif()
  set(${out} ${presets} PARENT_SCOPE)
endfunction()

# Appends to out the list's presets as component entries.
function(ferrowind_preset_components list source_dir out)
  set(entries_of_list ${${out}})
  ferrowind_read_preset_list("${list}" "${source_dir}" presets)
  foreach(preset IN LISTS presets)
    string(REGEX MATCH "^([^|]+)\\|(.*)$" _ "${preset}")
    set(kind ${CMAKE_MATCH_1})
    set(path ${CMAKE_MATCH_2})
    foreach(known IN LISTS FERROWIND_PRESET_FOLDERS)
      if(known MATCHES "^${kind}\\|(.*)$")
        list(APPEND entries_of_list "presets|${path}|${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${entries_of_list} PARENT_SCOPE)
endfunction()

# Appends to out, as entries of the component "presets", every file in the
# extracted archive's Presets/<kind>/ folders (stage: the archive's top
# folder) that no entry names yet: the factory presets the Linux build writes
# from presets/factory.bank, which the archive carries beside the list's.
function(ferrowind_staged_preset_components stage out)
  set(entries_of_list ${${out}})
  foreach(known IN LISTS FERROWIND_PRESET_FOLDERS)
    string(REGEX MATCH "^([^|]+)\\|(.*)$" _ "${known}")
    set(kind ${CMAKE_MATCH_1})
    set(folder ${CMAKE_MATCH_2})
    file(GLOB files LIST_DIRECTORIES false "${stage}/Presets/${kind}/*")
    list(SORT files)
    foreach(file IN LISTS files)
      get_filename_component(name "${file}" NAME)
      set(named FALSE)
      foreach(entry IN LISTS entries_of_list)
        if(entry MATCHES "^presets\\|([^|]*)\\|")
          get_filename_component(entry_name "${CMAKE_MATCH_1}" NAME)
          if(entry_name STREQUAL name)
            set(named TRUE)
          endif()
        endif()
      endforeach()
      if(NOT named)
        list(APPEND entries_of_list "presets|${file}|${folder}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${entries_of_list} PARENT_SCOPE)
endfunction()

# The names of the components a user chooses, in the installer's order.
function(ferrowind_component_names entries_var out)
  set(names "")
  foreach(entry IN LISTS ${entries_var})
    string(REGEX MATCH "^[^|]+" name "${entry}")
    if(NOT name STREQUAL "docs" AND NOT name IN_LIST names)
      list(APPEND names ${name})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
