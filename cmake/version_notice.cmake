# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# parvonite_version_notice: the header both programs print their --version from, with the
# version and the year of the release from the changelog.
string(SUBSTRING "${PARVONITE_RELEASE_DATE}" 0 4 PARVONITE_RELEASE_YEAR)
configure_file("${CMAKE_CURRENT_LIST_DIR}/version_notice.hpp.in"
    "${PROJECT_BINARY_DIR}/include/parvonite/version_notice.hpp" @ONLY)
add_library(parvonite_version_notice INTERFACE)
target_include_directories(parvonite_version_notice INTERFACE "${PROJECT_BINARY_DIR}/include")
