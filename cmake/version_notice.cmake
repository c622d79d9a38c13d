# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# parvonite_version_notice: the header both programs print their --version from, with the
# version and the years of the copyright from the changelog: those of the first release and of
# this one.
string(SUBSTRING "${PARVONITE_RELEASE_DATE}" 0 4 PARVONITE_RELEASE_YEAR)
file(STRINGS "${PARVONITE_CHANGELOG}" trailers REGEX "^ -- ")
list(GET trailers -1 first_trailer)
string(REGEX MATCH "[0-9][0-9][0-9][0-9] [0-9][0-9]:" first_year "${first_trailer}")
string(SUBSTRING "${first_year}" 0 4 first_year)
set(PARVONITE_COPYRIGHT_YEARS "${PARVONITE_RELEASE_YEAR}")
if(first_year AND NOT first_year STREQUAL PARVONITE_RELEASE_YEAR)
    set(PARVONITE_COPYRIGHT_YEARS "${first_year}-${PARVONITE_RELEASE_YEAR}")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/version_notice.hpp.in"
    "${PROJECT_BINARY_DIR}/include/parvonite/version_notice.hpp" @ONLY)
add_library(parvonite_version_notice INTERFACE)
target_include_directories(parvonite_version_notice INTERFACE "${PROJECT_BINARY_DIR}/include")
