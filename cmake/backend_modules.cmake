# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The backends that bring large libraries with them (the window with SDL2 and X11, the sound
# server's client, ALSA) are shared objects that the program loads when it first uses them, so
# that a terminal start or --version loads none of them. They are private to the program: in a
# folder of its own below the package's, found from where the program itself is (the same relative
# place in the build tree as when installed), never on a path the environment gives. The tests
# link them as the shared libraries they are.

# Static libraries linked into them must be position independent.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# A folder below the package's own, which the dynamic linker's cache has no business with.
set(PARVONITE_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/parvonite/backends")
file(RELATIVE_PATH PARVONITE_MODULE_DIR_FROM_BIN "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${PARVONITE_MODULE_DIR}")

# A backend library as a module: target and file name (without lib and .so).
function(parvonite_backend_module target name)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${name}"
        LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${PARVONITE_MODULE_DIR}"
        CXX_VISIBILITY_PRESET default)
    # The console core it carries stays its own: only its backend's names are exported.
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
    install(TARGETS ${target} LIBRARY DESTINATION "${PARVONITE_MODULE_DIR}" COMPONENT parvonite
            NAMELINK_SKIP)
    parvonite_drop_unneeded_sections(${target} "${PARVONITE_MODULE_DIR}" parvonite)
endfunction()
