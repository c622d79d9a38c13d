# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# A cross build cannot run what it compiles, so the font generator is built for the host as a
# project of its own and imported under the target name that console/ uses.
include(ExternalProject)
set(PARVONITE_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
set(PARVONITE_HOST_FONT_GENERATOR ${PARVONITE_HOST_TOOLS_DIR}/build/font_generator)
ExternalProject_Add(host_font_generator
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/font_generator
    BINARY_DIR ${PARVONITE_HOST_TOOLS_DIR}/build
    PREFIX ${PARVONITE_HOST_TOOLS_DIR}
    # The host's own compiler and libraries, whatever the cross build was configured with.
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_C_COMPILER=cc
               -DCMAKE_CXX_COMPILER=c++
    BUILD_BYPRODUCTS ${PARVONITE_HOST_FONT_GENERATOR}
    INSTALL_COMMAND ""
    # Its own build decides what is out of date, so that a changed generator is rebuilt.
    BUILD_ALWAYS ON)
add_executable(font_generator IMPORTED GLOBAL)
set_target_properties(font_generator PROPERTIES IMPORTED_LOCATION ${PARVONITE_HOST_FONT_GENERATOR})
add_dependencies(font_generator host_font_generator)
