# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package of the build and checks its control fields and contents.
# -DBUILD_DIR=… -DWORK_DIR=… -DCPACK=… -DDPKG_DEB=… -DVERSION=…

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
    COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack -G DEB failed (${result}):\n${output}")
endif()
file(GLOB debs "${WORK_DIR}/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${WORK_DIR}, found ${count}:\n${output}")
endif()
list(GET debs 0 deb)

set(problems "")
function(field name out)
    execute_process(COMMAND "${DPKG_DEB}" -f "${deb}" ${name}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

field(Package package)
field(Version version)
field(Depends depends)
if(NOT package STREQUAL "parvonite")
    string(APPEND problems "Package: ${package}\n")
endif()
if(NOT version STREQUAL VERSION)
    string(APPEND problems "Version: ${version}, not ${VERSION}\n")
endif()
# The libraries that the program links (SDL for the window and sound, ncurses for the terminal),
# each with the version it was built against.
foreach(library libc6 libstdc\\+\\+6 libsdl2-2\\.0-0 libncursesw6)
    if(NOT depends MATCHES "(^|, )${library} \\(>= [^)]+\\)")
        string(APPEND problems "Depends lacks ${library}: ${depends}\n")
    endif()
endforeach()

execute_process(COMMAND "${DPKG_DEB}" -c "${deb}" OUTPUT_VARIABLE contents)
foreach(file
        ./usr/bin/parvonite
        ./usr/share/applications/parvonite.desktop
        ./usr/share/icons/hicolor/scalable/apps/parvonite.svg
        ./usr/share/parvonite/kesmit
        ./usr/bin/esnconv
        ./usr/share/man/man1/parvonite.1.gz
        ./usr/share/man/man1/esnconv.1.gz)
    string(FIND "${contents}" " ${file}\n" at)
    if(at LESS 0)
        string(APPEND problems "the package lacks ${file}\n")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "${deb}:\n${problems}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
