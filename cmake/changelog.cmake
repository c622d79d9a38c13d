# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The release's version and date come from the newest entry of packaging/changelog (Debian's
# format), so that the programs, the man pages, the packages and the metainfo agree. Read
# before project(), which takes the version.
#   PARVONITE_VERSION       1.0.0
#   PARVONITE_RELEASE_DATE  2026-12-25 (for the man pages and the metainfo)

set(PARVONITE_CHANGELOG "${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog")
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
    elseif(line MATCHES "^ -- .+>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        set(day "${CMAKE_MATCH_1}")
        set(year "${CMAKE_MATCH_3}")
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND months "${CMAKE_MATCH_2}" month)
        if(month LESS 0)
            message(FATAL_ERROR "${PARVONITE_CHANGELOG}: no month ${CMAKE_MATCH_2} in: ${line}")
        endif()
        math(EXPR month "${month} + 1")
        if(month LESS 10)
            set(month "0${month}")
        endif()
        if(day LESS 10)
            string(REGEX REPLACE "^0?" "0" day "${day}")
        endif()
        set(PARVONITE_RELEASE_DATE "${year}-${month}-${day}")
        break()
    endif()
endforeach()
if(NOT PARVONITE_RELEASE_DATE)
    message(FATAL_ERROR "${PARVONITE_CHANGELOG}: the newest entry has no trailer line "
                        "' -- Name <address>  Day, DD Mon YYYY HH:MM:SS +ZZZZ'")
endif()
unset(parvonite_changelog_lines)
