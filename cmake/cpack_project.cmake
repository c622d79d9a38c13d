# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Read by cpack for each package it makes. Without SOURCE_DATE_EPOCH, the packages' files carry
# the time of the release's changelog entry rather than the time of the build, so that two builds
# of one commit give the same bytes.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_PARVONITE_RELEASE_EPOCH}")
endif()

# The Depends of the libraries' packages.
include("${CMAKE_CURRENT_LIST_DIR}/library_depends.cmake")
