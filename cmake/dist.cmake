# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The source release: cmake --build build/release --target dist writes
# build/release/parvonite-VERSION.tar.gz, the files that git tracks (as they are in the working
# tree) under parvonite-VERSION/.

add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
            -DNAME=${PROJECT_NAME}-${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/make_dist.cmake
    COMMENT "Writing ${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz"
    VERBATIM)
