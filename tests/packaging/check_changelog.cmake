# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The release's date and time as the build reads them from the changelog's newest entry: the
# date for the man pages, the seconds since 1970 for the packages' file times. Leap days, the
# turn of a year, zones east and west of UTC and days written with one digit.
# -DSOURCE_DIR=… -DWORK_DIR=…
cmake_policy(VERSION 3.25)

# trailer date|expected date|expected seconds since 1970 (as date -u -d '…' +%s gives them)
set(cases
    "Fri, 25 Dec 2026 08:00:00 +0000|2026-12-25|1798185600"
    "Thu, 01 Jan 1970 00:00:00 +0000|1970-01-01|0"
    "Tue, 29 Feb 2028 23:59:59 +0530|2028-02-29|1835461799"
    "Wed, 1 Mar 2028 00:00:00 +0000|2028-03-01|1835481600"
    "Mon, 1 Mar 2100 12:00:00 -0800|2100-03-01|4107614400"
    "Sat, 09 Sep 2023 08:08:08 +0000|2023-09-09|1694246888"
    "Fri, 31 Dec 1999 23:30:00 -0100|1999-12-31|946686600")
file(REMOVE_RECURSE "${WORK_DIR}")
set(problems "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 trailer)
    list(GET case 1 date)
    list(GET case 2 epoch)
    set(PARVONITE_CHANGELOG "${WORK_DIR}/changelog")
    file(WRITE "${PARVONITE_CHANGELOG}" "parvonite (2.3.4) unstable; urgency=medium\n\n"
         "  * A change.\n\n -- ESN Parvonite maintainers <parvonite@example.org>  ${trailer}\n")
    include("${SOURCE_DIR}/cmake/changelog.cmake")
    if(NOT PARVONITE_VERSION STREQUAL "2.3.4" OR NOT PARVONITE_RELEASE_DATE STREQUAL date OR
       NOT PARVONITE_RELEASE_EPOCH STREQUAL epoch)
        string(APPEND problems "${trailer}: version ${PARVONITE_VERSION}, date "
               "${PARVONITE_RELEASE_DATE}, seconds ${PARVONITE_RELEASE_EPOCH}; expected "
               "2.3.4, ${date}, ${epoch}\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
