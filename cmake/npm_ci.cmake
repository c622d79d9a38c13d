# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# parvonite_npm_ci(<variable> WHAT <name> FILES <path>...)
#
# Installs into this build folder's node_modules/ the npm packages that this source folder's
# package.json and package-lock.json name, exactly as the lock file pins them (npm ci checks
# every package's integrity hash), without running any of their scripts. <variable> is set to the
# full paths of FILES (relative to node_modules/), which the installation writes: a target of
# this folder depends on them. WHAT names the packages in the build's output.
include_guard(GLOBAL)

function(parvonite_npm_ci variable)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "WHAT" "FILES")
    find_program(PARVONITE_NPM npm REQUIRED)
    list(TRANSFORM arg_FILES PREPEND "${CMAKE_CURRENT_BINARY_DIR}/node_modules/"
        OUTPUT_VARIABLE installed)
    add_custom_command(
        OUTPUT ${installed}
        COMMAND ${CMAKE_COMMAND} -E copy
            ${CMAKE_CURRENT_SOURCE_DIR}/package.json ${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json
            ${CMAKE_CURRENT_BINARY_DIR}
        COMMAND ${PARVONITE_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
        COMMAND ${CMAKE_COMMAND} -E touch ${installed}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DEPENDS package.json package-lock.json
        COMMENT "Installing ${arg_WHAT} from package-lock.json"
        VERBATIM)
    set(${variable} ${installed} PARENT_SCOPE)
endfunction()
