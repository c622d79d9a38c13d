# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# NEWS tells the changes of every release that the changelog has, newest first, each with the
# version and the date of its changelog entry.
# -DSOURCE_DIR=…
cmake_policy(VERSION 3.25)

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
file(STRINGS "${SOURCE_DIR}/packaging/changelog" lines)
set(releases "")
set(version "")
foreach(line IN LISTS lines)
    if(line MATCHES "^parvonite \\(([^)]+)\\) ")
        set(version "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ -- .+>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
        list(FIND months "${CMAKE_MATCH_2}" month)
        math(EXPR month "${month} + 1")
        math(EXPR day "${CMAKE_MATCH_1}")
        string(LENGTH "${month}" digits)
        if(digits EQUAL 1)
            set(month "0${month}")
        endif()
        string(LENGTH "${day}" digits)
        if(digits EQUAL 1)
            set(day "0${day}")
        endif()
        list(APPEND releases "${version} (${CMAKE_MATCH_3}-${month}-${day})")
    endif()
endforeach()

file(STRINGS "${SOURCE_DIR}/NEWS" news REGEX "^\\* Noteworthy changes in release ")
list(TRANSFORM news REPLACE "^\\* Noteworthy changes in release " "")
if(NOT releases OR NOT news STREQUAL releases)
    string(REPLACE ";" "\n  " releases "${releases}")
    string(REPLACE ";" "\n  " news "${news}")
    message(FATAL_ERROR "NEWS has the releases\n  ${news}\nbut the changelog\n  ${releases}")
endif()
