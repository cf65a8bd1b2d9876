# SPDX-License-Identifier: MIT
# The files that Debian's packages carry beside the programs, made at
# configure time from the project's own: manual pages compressed as man
# reads them, the copyright file from LICENSE, the changelog from
# CHANGELOG.md, and the days that stamp them. Every one comes out the same
# byte for byte wherever and whenever it is made, so that the packages do
# (cmake/package.cmake).
find_program(GRINDLE_GZIP gzip)

# grindle_gzip(FILE): writes FILE.gz beside FILE, with no name or time
# stamped in it (-n) and at the strongest compression, as Debian asks.
function(grindle_gzip file)
  if(NOT GRINDLE_GZIP)
    message(FATAL_ERROR "gzip is needed to compress ${file}")
  endif()
  execute_process(COMMAND ${GRINDLE_GZIP} -9nc ${file} OUTPUT_FILE ${file}.gz
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file}: ${status}")
  endif()
endfunction()

# grindle_days(DATE VARIABLE): the days from 1970-01-01 to DATE (YYYY-MM-DD),
# by the civil-calendar count of whole 400-year eras.
function(grindle_days date variable)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "not a date of the form YYYY-MM-DD: '${date}'")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${variable} ${days} PARENT_SCOPE)
endfunction()

# grindle_debian_date(DATE VARIABLE): DATE as a changelog's trailer gives it,
# "Sat, 19 Dec 2026 00:00:00 +0000".
function(grindle_debian_date date variable)
  grindle_days(${date} days)
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  list(GET weekdays ${weekday} weekday)
  string(REGEX MATCH "^(....)-(..)-(..)$" parts ${date})
  math(EXPR month "1${CMAKE_MATCH_2} - 101")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET months ${month} month)
  set(${variable} "${weekday}, ${CMAKE_MATCH_3} ${month} ${CMAKE_MATCH_1} 00:00:00 +0000"
      PARENT_SCOPE)
endfunction()

# grindle_debian_copyright(LICENSE OUTPUT): the copyright file in Debian's
# machine-readable form, holding the licence's own text.
function(grindle_debian_copyright license output)
  file(READ ${license} text)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${text}")
  set(holder ${CMAKE_MATCH_1})
  # The licence's text without its title and notice, one space in, with a
  # lone "." for each empty line.
  string(REGEX REPLACE "^[^\n]*\n\nCopyright[^\n]*\n\n" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  file(WRITE ${output}
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: ${PROJECT_NAME}\n"
       "\n"
       "Files: *\n"
       "Copyright: ${holder}\n"
       "License: Expat\n"
       " ${text}\n")
endfunction()

# grindle_debian_changelog(MARKDOWN MAINTAINER OUTPUT): CHANGELOG.md in
# Debian's changelog form. Each "## VERSION (YYYY-MM-DD)" heading starts an
# entry; each "- " item of it becomes a "  * " item, its following lines
# indented two spaces more; other lines are left out.
function(grindle_debian_changelog markdown maintainer output)
  file(READ ${markdown} text)
  # One list element per line; the text's ';', '[' and ']', which a list
  # would read as its own, are kept aside meanwhile.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(changelog "")
  set(trailer "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9.]+) \\(([0-9-]+)\\)$")
      grindle_debian_date(${CMAKE_MATCH_2} date)
      string(APPEND changelog "${trailer}${PROJECT_NAME} (${CMAKE_MATCH_1}) unstable; "
                              "urgency=medium\n\n")
      set(trailer "\n -- ${maintainer}  ${date}\n\n")
    elseif(line MATCHES "^## ")
      message(FATAL_ERROR
              "${markdown}: a version heading reads \"## VERSION (YYYY-MM-DD)\": ${line}")
    elseif(trailer AND line MATCHES "^- (.*)$")
      string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
    elseif(trailer AND line MATCHES "^  ([^ ].*)$")
      string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
  string(APPEND changelog "${trailer}")
  string(REPLACE "<semicolon>" ";" changelog "${changelog}")
  string(REPLACE "<open>" "[" changelog "${changelog}")
  string(REPLACE "<close>" "]" changelog "${changelog}")
  file(WRITE ${output} "${changelog}")
endfunction()
