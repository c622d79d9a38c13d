# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The release's version and date come from the newest entry of packaging/changelog (Debian's
# format), so that the programs, the man pages, the packages and the metainfo agree. Read
# before project(), which takes the version.
#   PARVONITE_VERSION       1.0.0
#   PARVONITE_RELEASE_DATE  2026-12-25 (for the man pages and the metainfo)
#   PARVONITE_RELEASE_EPOCH 1798185600, its time in seconds since 1970 (the packages' file times
#                           when SOURCE_DATE_EPOCH is not set)

if(NOT PARVONITE_CHANGELOG) # a test names another
    set(PARVONITE_CHANGELOG "${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog")
endif()
cmake_path(NORMAL_PATH PARVONITE_CHANGELOG)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PARVONITE_CHANGELOG}")
file(STRINGS "${PARVONITE_CHANGELOG}" parvonite_changelog_lines)

set(PARVONITE_VERSION "")
set(PARVONITE_RELEASE_DATE "")
foreach(line IN LISTS parvonite_changelog_lines)
    if(NOT PARVONITE_VERSION)
        if(NOT line MATCHES "^parvonite \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
            message(FATAL_ERROR "${PARVONITE_CHANGELOG}: the first line is not "
                                "'parvonite (X.Y.Z) distribution; urgency=...': ${line}")
        endif()
        set(PARVONITE_VERSION "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ -- .+>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
        set(day "${CMAKE_MATCH_1}")
        set(year "${CMAKE_MATCH_3}")
        set(time_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
        set(zone "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND months "${CMAKE_MATCH_2}" month)
        if(month LESS 0)
            message(FATAL_ERROR "${PARVONITE_CHANGELOG}: no month ${CMAKE_MATCH_2} in: ${line}")
        endif()
        math(EXPR month "${month} + 1")
        math(EXPR day "${day}") # 1 for 01
        set(month_02 "${month}")
        set(day_02 "${day}")
        if(month LESS 10)
            set(month_02 "0${month}")
        endif()
        if(day LESS 10)
            set(day_02 "0${day}")
        endif()
        set(PARVONITE_RELEASE_DATE "${year}-${month_02}-${day_02}")
        # Days since 1970-01-01 of the Gregorian date, counted in years that start in March so
        # that the leap day comes last.
        set(y "${year}")
        math(EXPR shifted_month "${month} - 3")
        if(month LESS_EQUAL 2)
            math(EXPR y "${year} - 1")
            math(EXPR shifted_month "${month} + 9")
        endif()
        math(EXPR era "${y} / 400")
        math(EXPR year_of_era "${y} - ${era} * 400")
        math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
        math(EXPR day_of_era
             "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
        math(EXPR PARVONITE_RELEASE_EPOCH
             "(${era} * 146097 + ${day_of_era} - 719468) * 86400 + ${time_of_day} - ${zone}")
        break()
    endif()
endforeach()
if(NOT PARVONITE_RELEASE_DATE)
    message(FATAL_ERROR "${PARVONITE_CHANGELOG}: the newest entry has no trailer line "
                        "' -- Name <address>  Day, DD Mon YYYY HH:MM:SS +ZZZZ'")
endif()
unset(parvonite_changelog_lines)
unset(y)
unset(shifted_month)
unset(era)
unset(year_of_era)
unset(day_of_year)
unset(day_of_era)
