# cmake -DCASE=everything|choice|upgrade -DPREFIX=... -DINSTALLER=... -DARCHIVE_DIR=...
#       -DWINDOWS_BUILDS=... -DVST_RECORD=... -DCLAP_RECORD=... -DVST3_RECORD=... -DVERSION=...
#       [-DPACK=... -DSETTINGS=... -DOLD_PRESETS=... -DWORK_DIR=...] -P check_windows_installer.cmake
# Runs the Windows installer as a studio's script does, silently, under wine
# in a fresh prefix of its own (PREFIX, made here and removed at the end),
# and checks what it leaves:
#   everything  all six plug-ins, 32-bit VST 2.4 into a folder with spaces,
#               beside another vendor's plug-ins: every file where it belongs
#               and equal to the archive's, nothing else added, the uninstall
#               entry, the installed plug-ins under our Windows block hosts
#               giving the Linux records; then the quiet uninstall string
#               leaves the prefix as it was, the other plug-ins included
#   choice      from a batch file, as deployment scripts run it: /COMPONENTS=
#               and /VST2DIR="..." install exactly what they name; an unknown
#               component stops the installer with 2 and installs nothing
#   upgrade     an older version (made here by PACK with the presets OLD_PRESETS)
#               with presets, then this one twice: one entry, this version,
#               the older version's components and VST 2.4 folder kept, its
#               presets gone
# Without the win64 and win32 builds it says SKIPPED, unless
# FERROWIND_REQUIRE_WINDOWS is set in the environment.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/windows_checks.cmake)

set(wine64 /usr/lib/wine/wine64)
set(wine32 /usr/lib/wine/wine)
set(wineserver /usr/lib/wine/wineserver)
set(hosts64 ${WINDOWS_BUILDS}/win64/bin)
set(hosts32 ${WINDOWS_BUILDS}/win32/bin)
ferrowind_windows_built(built ${INSTALLER} ${ARCHIVE_DIR}
  ${hosts64}/ferrowind-vst-block-host.exe ${hosts32}/ferrowind-vst-block-host.exe)
if(NOT built)
  return()
endif()

set(drive ${PREFIX}/drive_c)
set(uninstall_key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ferrowind")
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)

# Stops the prefix's programs and removes it, then fails with the message.
function(fail)
  execute_process(COMMAND ${wineserver} -k)
  file(REMOVE_RECURSE ${PREFIX})
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# Runs a Windows program until it ends; its exit code goes to rc_var, what
# it printed to out_var. The prefix's wine server stays up for the next one.
function(wine rc_var out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# Waits until every program of the prefix has ended and its wine server
# with them, which writes the registry out.
function(wait_for_prefix)
  execute_process(COMMAND ${wineserver} -w)
endfunction()

function(wine_ok)
  wine(rc out ${ARGN})
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    fail("${command} answered ${rc}, expected 0:\n${out}")
  endif()
endfunction()

# Every file and folder below drive_c, except the temporary folders, where
# wine and the uninstaller's copy of itself keep their scratch files, and
# the Windows folder, which wine fills as programs first need its parts.
function(snapshot out)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE ${drive} ${drive}/*)
  list(FILTER paths EXCLUDE REGEX "^users/[^/]+/(AppData/Local/)?Temp(/|$)")
  list(FILTER paths EXCLUDE REGEX "^windows(/|$)")
  list(SORT paths)
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# The paths below drive_c of a file or folder tree at the Windows path where,
# and the same with the files themselves, for comparing with the archive.
function(to_drive windows out)
  string(REGEX REPLACE "^[Cc]:\\\\" "" path "${windows}")
  string(REPLACE "\\" "/" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Counts a file's size into the installation's, for EstimatedSize.
set_property(GLOBAL PROPERTY installed_bytes 0)
function(add_bytes file)
  file(SIZE ${file} size)
  get_property(bytes GLOBAL PROPERTY installed_bytes)
  math(EXPR bytes "${bytes} + ${size}")
  set_property(GLOBAL PROPERTY installed_bytes ${bytes})
endfunction()

# Checks that the archive's file or bundle source (below ARCHIVE_DIR) lies at
# the Windows path where, with the same bytes; appends to expected_var every
# path it adds below drive_c (the bundle's folders included).
function(expect_installed source where expected_var)
  set(expected ${${expected_var}})
  to_drive("${where}" target)
  set(from ${ARCHIVE_DIR}/${source})
  if(IS_DIRECTORY ${from})
    file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${from} ${from}/*)
    list(APPEND expected "${target}")
  else()
    set(files "")
    list(APPEND expected "${target}")
    set(from_file ${from})
  endif()
  foreach(file IN LISTS files)
    list(APPEND expected "${target}/${file}")
    if(NOT IS_DIRECTORY ${from}/${file})
      add_bytes(${from}/${file})
      file(SHA256 ${from}/${file} want)
      if(NOT EXISTS "${drive}/${target}/${file}")
        fail("${where}: ${file} of the bundle is missing")
      endif()
      file(SHA256 "${drive}/${target}/${file}" got)
      if(NOT want STREQUAL got)
        fail("${where}/${file} differs from the archive's ${source}/${file}")
      endif()
    endif()
  endforeach()
  if(NOT files)
    if(NOT EXISTS "${drive}/${target}")
      fail("${where} is missing after the installation")
    endif()
    add_bytes(${from_file})
    file(SHA256 ${from_file} want)
    file(SHA256 "${drive}/${target}" got)
    if(NOT want STREQUAL got)
      fail("${where} differs from the archive's ${source}")
    endif()
  endif()
  set(${expected_var} ${expected} PARENT_SCOPE)
endfunction()

# Fails unless the paths added since before (a snapshot) are exactly expected.
function(expect_added before_var expected_var)
  snapshot(after)
  set(added ${after})
  list(REMOVE_ITEM added ${${before_var}})
  set(want ${${expected_var}})
  list(REMOVE_DUPLICATES want)
  list(SORT want)
  set(extra ${added})
  list(REMOVE_ITEM extra ${want})
  set(missing ${want})
  list(REMOVE_ITEM missing ${added})
  if(extra OR missing)
    list(JOIN extra "\n  " extra)
    list(JOIN missing "\n  " missing)
    fail("the installation added other paths than expected.\nAdded, not expected:\n  ${extra}\n"
         "Expected, not added:\n  ${missing}")
  endif()
endfunction()

# The value of name in the uninstall key, as reg shows it.
# On a loaded machine wine's reg now and then answers 1 with nothing, while
# the wine server is busy starting; a value that is there shows on a second
# asking.
function(entry_value name out)
  foreach(attempt 1 2 3)
    wine(rc text ${wine64} reg query "${uninstall_key}" /v ${name})
    if(rc EQUAL 0)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
  endforeach()
  if(NOT rc EQUAL 0 OR NOT text MATCHES "${name}[ \t]+REG_[A-Z_]+[ \t]+([^\r\n]*)")
    fail("reg query ${uninstall_key} /v ${name} answered ${rc}, expected the value:\n${text}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# How many uninstall entries are named Ferrowind.
function(entry_count out)
  wine(rc text ${wine64} reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s)
  string(REGEX MATCHALL "DisplayName[ \t]+REG_SZ[ \t]+Ferrowind[\r\n]" names "${text}")
  list(LENGTH names count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

function(expect_one_entry version)
  entry_count(count)
  entry_value(DisplayVersion shown)
  if(NOT count EQUAL 1 OR NOT shown STREQUAL version)
    fail("expected one uninstall entry for Ferrowind ${version}; found ${count}, version \"${shown}\"")
  endif()
endfunction()

# The uninstall entry Apps and Features shows, for this version.
function(expect_entry)
  expect_one_entry(${VERSION})
  set(cases "DisplayName|Ferrowind" "Publisher|mossbridge"
            "UninstallString|\"C:\\Program Files\\Ferrowind\\Uninstall.exe\""
            "QuietUninstallString|\"C:\\Program Files\\Ferrowind\\Uninstall.exe\" /S")
  foreach(case IN LISTS cases)
    string(REGEX MATCH "^[^|]+" name "${case}")
    string(REGEX REPLACE "^[^|]+\\|" "" want "${case}")
    entry_value(${name} got)
    if(NOT got STREQUAL want)
      fail("the uninstall entry's ${name} is \"${got}\", expected \"${want}\"")
    endif()
  endforeach()
  # Kilobytes: at least what the files installed take, at most that and 20%
  # (the uninstaller, and the rounding of each file up to whole kilobytes).
  entry_value(EstimatedSize size)
  math(EXPR size "${size}")
  get_property(bytes GLOBAL PROPERTY installed_bytes)
  math(EXPR low "${bytes} / 1024")
  math(EXPR high "${low} * 6 / 5 + 64")
  if(size LESS low OR size GREATER high)
    fail("EstimatedSize is ${size} KB; the files installed take ${low} KB")
  endif()
endfunction()

# Runs the quiet uninstall string of the entry and waits for it to finish.
function(uninstall)
  entry_value(QuietUninstallString command)
  if(NOT command MATCHES "^\"([^\"]+)\" (.*)$")
    fail("the QuietUninstallString \"${command}\" is not a quoted program and its options")
  endif()
  # It ends at once, leaving a copy of itself in the temporary folder to finish.
  wine_ok(${wine64} "${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
  wait_for_prefix()
endfunction()

# Fails unless the prefix holds what the snapshot before held, and its
# registry no trace of Ferrowind once the wine server has written it out.
function(expect_clean before_var)
  snapshot(after)
  if(NOT after STREQUAL ${before_var})
    set(extra ${after})
    list(REMOVE_ITEM extra ${${before_var}})
    set(missing ${${before_var}})
    list(REMOVE_ITEM missing ${after})
    list(JOIN extra "\n  " extra)
    list(JOIN missing "\n  " missing)
    fail("after the uninstallation the prefix differs from before the installation.\n"
         "Left behind:\n  ${extra}\nRemoved though not installed:\n  ${missing}")
  endif()
  entry_count(count)
  wait_for_prefix()
  foreach(hive system.reg user.reg userdef.reg)
    if(NOT EXISTS ${PREFIX}/${hive})
      continue()
    endif()
    file(STRINGS ${PREFIX}/${hive} traces REGEX "[Ff][Ee][Rr][Rr][Oo][Ww][Ii][Nn][Dd]")
    if(traces)
      list(JOIN traces "\n  " traces)
      fail("after the uninstallation ${hive} still holds:\n  ${traces}")
    endif()
  endforeach()
  if(NOT count EQUAL 0)
    fail("after the uninstallation ${count} uninstall entries are named Ferrowind")
  endif()
endfunction()

# A block host under wine on an installed plug-in (Windows paths as the user
# has them), giving the Linux record.
function(expect_blocks bits host plugin record)
  set(loader ${wine64})
  set(hosts ${hosts64})
  if(bits EQUAL 32)
    set(loader ${wine32})
    set(hosts ${hosts32})
  endif()
  wine(rc out ${loader} ${hosts}/${host}.exe ${ARGN} --compare Z:${record})
  if(NOT rc EQUAL 0)
    fail("${host} (${bits}-bit) on the installed ${plugin} answered ${rc}, expected 0 "
         "(the blocks of ${record}):\n${out}")
  endif()
  message(STATUS "${host} (${bits}-bit), ${plugin}: ${out}")
endfunction()

# A first wineboot beside other wine programs of the machine now and then
# ends at once with 1 and nothing said; a second one makes the prefix.
function(make_prefix)
  foreach(attempt 1 2 3)
    execute_process(COMMAND ${wineserver} -k)
    file(REMOVE_RECURSE ${PREFIX})
    wine(rc out ${wine64} wineboot --init)
    if(rc EQUAL 0)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2)
  endforeach()
  if(NOT rc EQUAL 0)
    fail("${wine64} wineboot --init answered ${rc}, expected 0:\n${out}")
  endif()
  wait_for_prefix()
endfunction()

function(install)
  wine_ok(${wine64} Z:${INSTALLER} /S ${ARGN})
endfunction()

set(vst3_64 "C:\\Program Files\\Common Files\\VST3\\Ferrowind.vst3")
set(vst3_32 "C:\\Program Files (x86)\\Common Files\\VST3\\Ferrowind.vst3")
set(clap_64 "C:\\Program Files\\Common Files\\CLAP\\Ferrowind.clap")
set(clap_32 "C:\\Program Files (x86)\\Common Files\\CLAP\\Ferrowind.clap")
set(vst2_64_folder "C:\\Program Files\\Common Files\\VST2")
set(instdir "C:\\Program Files\\Ferrowind")

# The factory presets the archive carries (Presets/<kind>/), each where its
# kind's hosts look, with the folders the installer makes for them.
macro(expect_presets)
  foreach(kind_folder "vst3|C:\\ProgramData\\VST3 Presets\\mossbridge\\Ferrowind" "vst2|${instdir}\\Presets\\VST2"
                      "clap|${instdir}\\Presets\\CLAP")
    string(REGEX MATCH "^([^|]+)\\|(.*)$" _ "${kind_folder}")
    set(preset_kind ${CMAKE_MATCH_1})
    set(preset_folder ${CMAKE_MATCH_2})
    file(GLOB preset_files RELATIVE ${ARCHIVE_DIR}/Presets/${preset_kind} ${ARCHIVE_DIR}/Presets/${preset_kind}/*)
    foreach(preset_file IN LISTS preset_files)
      expect_installed(Presets/${preset_kind}/${preset_file} "${preset_folder}\\${preset_file}" expected)
    endforeach()
  endforeach()
  list(APPEND expected "Program Files/Ferrowind/Presets" "Program Files/Ferrowind/Presets/VST2"
                       "Program Files/Ferrowind/Presets/CLAP" "ProgramData/VST3 Presets"
                       "ProgramData/VST3 Presets/mossbridge" "ProgramData/VST3 Presets/mossbridge/Ferrowind")
endmacro()

# The guide, the licence and the uninstaller, in the folder of each.
macro(expect_docs)
  foreach(doc LICENSE.txt Ferrowind-Guide.html Ferrowind-Guide-bands.png)
    expect_installed(${doc} "${instdir}\\${doc}" expected)
  endforeach()
  list(APPEND expected "Program Files/Ferrowind" "Program Files/Ferrowind/Uninstall.exe")
endmacro()

make_prefix()

if(CASE STREQUAL "everything")
  # Another vendor's plug-ins in two of the folders, which must stay.
  set(other_bundle "${drive}/Program Files/Common Files/VST3/Other.vst3/Contents/x86_64-win")
  file(MAKE_DIRECTORY "${other_bundle}")
  file(WRITE "${other_bundle}/Other.vst3" "another vendor's module")
  file(WRITE "${drive}/Program Files/Common Files/VST2/Other64.dll" "another vendor's library")
  snapshot(before)
  set(vst2_32_folder "C:\\Studio Plug-ins\\VST 2 (32-bit)")
  install(/COMPONENTS=vst3,clap,vst2,vst3_32,clap_32,vst2_32 "/VST2DIR32=${vst2_32_folder}")

  set(expected "")
  expect_installed(64-bit/Ferrowind.vst3 "${vst3_64}" expected)
  expect_installed(32-bit/Ferrowind.vst3 "${vst3_32}" expected)
  expect_installed(64-bit/CLAP/Ferrowind.clap "${clap_64}" expected)
  expect_installed(32-bit/CLAP/Ferrowind.clap "${clap_32}" expected)
  expect_installed(64-bit/Ferrowind64.dll "${vst2_64_folder}\\Ferrowind64.dll" expected)
  expect_installed(32-bit/Ferrowind32.dll "${vst2_32_folder}\\Ferrowind32.dll" expected)
  expect_docs()
  # The folders the installer had to make.
  list(APPEND expected "Program Files/Common Files/CLAP" "Program Files (x86)/Common Files/VST3"
                       "Program Files (x86)/Common Files/CLAP" "Studio Plug-ins" "Studio Plug-ins/VST 2 (32-bit)")
  expect_added(before expected)
  expect_entry()

  file(READ ${ARCHIVE_DIR}/64-bit/Ferrowind.vst3/Contents/Resources/moduleinfo.json info)
  string(JSON class_id GET "${info}" Classes 0 CID)
  set(vst2_64 "${vst2_64_folder}\\Ferrowind64.dll")
  set(vst2_32 "${vst2_32_folder}\\Ferrowind32.dll")
  expect_blocks(64 ferrowind-vst-block-host "${vst2_64}" ${VST_RECORD} "${vst2_64}")
  expect_blocks(32 ferrowind-vst-block-host "${vst2_32}" ${VST_RECORD} "${vst2_32}")
  expect_blocks(64 ferrowind-clap-block-host "${clap_64}" ${CLAP_RECORD} "${clap_64}")
  expect_blocks(32 ferrowind-clap-block-host "${clap_32}" ${CLAP_RECORD} "${clap_32}")
  expect_blocks(64 ferrowind-vst3-block-host "${vst3_64}" ${VST3_RECORD}
                "${vst3_64}\\Contents\\x86_64-win\\Ferrowind.vst3" ${class_id} "${vst2_64}")
  expect_blocks(32 ferrowind-vst3-block-host "${vst3_32}" ${VST3_RECORD}
                "${vst3_32}\\Contents\\x86-win\\Ferrowind.vst3" ${class_id} "${vst2_32}")

  uninstall()
  expect_clean(before)
elseif(CASE STREQUAL "choice")
  # As a studio's deployment script runs it: a batch file, folders in quotes.
  string(REPLACE "/" "\\" installer "Z:${INSTALLER}")
  function(run_batch name line rc_var)
    file(MAKE_DIRECTORY ${WORK_DIR})
    file(WRITE ${WORK_DIR}/${name}.bat
         "@echo off\r\nstart \"\" /wait \"${installer}\" ${line}\r\nexit /b %errorlevel%\r\n")
    string(REPLACE "/" "\\" batch "Z:${WORK_DIR}/${name}.bat")
    wine(rc out ${wine64} cmd /c ${batch})
    set(${rc_var} ${rc} PARENT_SCOPE)
  endfunction()

  snapshot(before)
  run_batch(unknown "/S /COMPONENTS=clap,no_such_part" rc)
  snapshot(after)
  entry_count(count)
  if(NOT rc EQUAL 2 OR NOT after STREQUAL before OR NOT count EQUAL 0)
    fail("/COMPONENTS=clap,no_such_part answered ${rc} (expected 2) and left ${count} uninstall "
         "entries (expected 0)")
  endif()

  set(vst2_folder "C:\\Hosts\\My VST")
  run_batch(choice "/S /COMPONENTS=clap_32,vst2 /VST2DIR=\"${vst2_folder}\"" rc)
  if(NOT rc EQUAL 0)
    fail("the installer answered ${rc} to /COMPONENTS=clap_32,vst2, expected 0")
  endif()
  set(expected "")
  expect_installed(32-bit/CLAP/Ferrowind.clap "${clap_32}" expected)
  expect_installed(64-bit/Ferrowind64.dll "${vst2_folder}\\Ferrowind64.dll" expected)
  expect_docs()
  list(APPEND expected "Program Files (x86)/Common Files/CLAP" "Hosts" "Hosts/My VST")
  expect_added(before expected)
  expect_entry()
  uninstall()
  expect_clean(before)
elseif(CASE STREQUAL "upgrade")
  set(old_version 0.9.0)
  set(old_installer ${WORK_DIR}/ferrowind-${old_version}-windows-setup.exe)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSETTINGS=${SETTINGS} -DINSTALLER_ONLY=ON -DVERSION=${old_version}
                          -DINSTALLER=${old_installer} -DPRESET_LIST=${OLD_PRESETS} -P ${PACK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("making the ${old_version} installer failed:\n${out}${err}")
  endif()
  snapshot(before)
  set(old_vst2_32_folder "C:\\Old Hosts\\VST 32")
  wine_ok(${wine64} Z:${old_installer} /S /COMPONENTS=vst3,vst2_32,presets "/VST2DIR32=${old_vst2_32_folder}")
  expect_one_entry(${old_version})
  set(preset "C:\\ProgramData\\VST3 Presets\\mossbridge\\Ferrowind\\Installer Test.vstpreset")
  to_drive("${preset}" preset_path)
  if(NOT EXISTS "${drive}/${preset_path}")
    fail("the ${old_version} installer's preset is not at ${preset}")
  endif()

  # This version over the older one, twice: the older one's plug-ins and
  # folders, not its presets, but this version's factory presets, since the
  # older one had the presets component.
  foreach(round 1 2)
    install()
    expect_one_entry(${VERSION})
    set(expected "")
    expect_installed(64-bit/Ferrowind.vst3 "${vst3_64}" expected)
    expect_installed(32-bit/Ferrowind32.dll "${old_vst2_32_folder}\\Ferrowind32.dll" expected)
    expect_docs()
    expect_presets()
    list(APPEND expected "Program Files/Common Files/VST3" "Old Hosts" "Old Hosts/VST 32")
    expect_added(before expected)
  endforeach()
  uninstall()
  expect_clean(before)
else()
  fail("unknown CASE ${CASE}")
endif()

execute_process(COMMAND ${wineserver} -k)
file(REMOVE_RECURSE ${PREFIX})
