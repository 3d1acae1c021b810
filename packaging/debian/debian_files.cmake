# The Debian package's copyright and changelog files, written from LICENSE
# and CHANGELOG.md so that each fact stays in one place. Included at
# configure time (the copyright file is part of every Linux install tree) and
# by stage.cmake when CPack makes the package (the changelog).

# ferrowind_pop_line(TEXT LINE): takes the first line off the text in the
# variable TEXT. Lines are cut by hand, not read as a list, so that a ";" or
# an unmatched "[" in them stays as it is.
macro(ferrowind_pop_line text_var line_var)
  string(FIND "${${text_var}}" "\n" _ferrowind_newline)
  if(_ferrowind_newline EQUAL -1)
    set(${line_var} "${${text_var}}")
    set(${text_var} "")
  else()
    string(SUBSTRING "${${text_var}}" 0 ${_ferrowind_newline} ${line_var})
    math(EXPR _ferrowind_newline "${_ferrowind_newline} + 1")
    string(SUBSTRING "${${text_var}}" ${_ferrowind_newline} -1 ${text_var})
  endif()
endmacro()

# ferrowind_debian_copyright(LICENSE OUT): the machine-readable form
# (copyright-format 1.0) of LICENSE: its copyright line and its text.
function(ferrowind_debian_copyright license out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  file(READ ${license} lines)
  ferrowind_pop_line(lines title)
  # Debian calls this text Expat: "MIT" names several licences there.
  if(NOT title STREQUAL "MIT License")
    message(FATAL_ERROR "${license} starts \"${title}\": say in ${CMAKE_CURRENT_FUNCTION_LIST_FILE} "
                        "which Debian licence name it has")
  endif()
  set(holders "")
  set(body "")
  while(NOT lines STREQUAL "")
    ferrowind_pop_line(lines line)
    if(line MATCHES "^Copyright \\([cC]\\) (.+)$")
      list(APPEND holders "${CMAKE_MATCH_1}")
    elseif(holders)
      # Each line of the text is indented by one space; an empty one is " .".
      if(line STREQUAL "")
        string(APPEND body " .\n")
      else()
        string(APPEND body " ${line}\n")
      endif()
    endif()
  endwhile()
  if(NOT holders)
    message(FATAL_ERROR "${license} has no \"Copyright (c) YEAR HOLDER\" line")
  endif()
  string(REGEX REPLACE "^( \\.\n)+" "" body "${body}")
  string(REGEX REPLACE "( \\.\n)+$" "" body "${body}")
  list(JOIN holders "\n           " copyright)
  file(WRITE ${out}.new
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Ferrowind\n"
    "\n"
    "Files: *\n"
    "Copyright: ${copyright}\n"
    "License: Expat\n"
    "${body}")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.new)
endfunction()

# ferrowind_rfc2822_date(ISO OUT): "Thu, 24 Dec 2026 00:00:00 +0000" from
# "2026-12-24" (the weekday by Sakamoto's method).
function(ferrowind_rfc2822_date iso out)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "\"${iso}\" is not a date of the form YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# ferrowind_debian_changelog(CHANGELOG VERSION MAINTAINER OUT): the Debian
# changelog of every release in CHANGELOG.md (Keep a Changelog form), newest
# first. A release is "## [X.Y.Z] - YYYY-MM-DD"; its "### Kind" headings
# become items and its "- " entries sub-items; [Unreleased] is left out.
# VERSION must be the newest release.
function(ferrowind_debian_changelog changelog version maintainer out)
  file(READ ${changelog} lines)
  string(APPEND lines "\n## [end] - 0000-00-00\n")
  set(text "")
  set(release "")
  set(releases "")
  while(NOT lines STREQUAL "")
    ferrowind_pop_line(lines line)
    if(line MATCHES "^## \\[([^]]+)\\]")
      set(name "${CMAKE_MATCH_1}")
      if(release)
        string(APPEND text "\n -- ${maintainer}  ${date}\n\n")
      endif()
      set(release "")
      if(line MATCHES "^## \\[([0-9][^]]*)\\] - ([0-9-]+)$")
        set(release ${CMAKE_MATCH_1})
        list(APPEND releases ${release})
        ferrowind_rfc2822_date(${CMAKE_MATCH_2} date)
        string(APPEND text "ferrowind (${release}) bookworm; urgency=medium\n")
      elseif(NOT name MATCHES "^(Unreleased|end)$")
        message(FATAL_ERROR "${changelog}: \"${line}\" is not \"## [X.Y.Z] - YYYY-MM-DD\"")
      endif()
    elseif(NOT release)
      continue()
    elseif(line MATCHES "^### (.+)$")
      string(APPEND text "\n  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^- (.+)$")
      string(APPEND text "    - ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  +(.+)$")
      string(APPEND text "      ${CMAKE_MATCH_1}\n")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${changelog}: under ${release}, \"${line}\" is neither a heading nor an entry")
    endif()
  endwhile()
  list(GET releases 0 newest)
  if(NOT newest STREQUAL version)
    message(FATAL_ERROR "${changelog} has no section \"## [${version}] - YYYY-MM-DD\" above the others "
                        "(its newest release is ${newest}): write the release's changes before packaging it")
  endif()
  string(REPLACE "`" "" text "${text}")
  string(REGEX REPLACE "\n\n$" "\n" text "${text}")
  file(WRITE ${out} "${text}")
endfunction()
