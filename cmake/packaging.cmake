# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Installation beside the programs' own rules (app/, tools/esnconv/): a desktop entry with its
# icon, the man pages of parvonite and esnconv and the sample message file; and the Debian package that cpack -G DEB builds from the same installation.

# Debian keeps man pages compressed; -n leaves out the time, so the package is reproducible.
set(man_pages)
foreach(page parvonite esnconv)
    set(man_page "${PROJECT_BINARY_DIR}/packaging/${page}.1")
    configure_file(packaging/${page}.1.in "${man_page}" @ONLY)
    add_custom_command(
        OUTPUT "${man_page}.gz"
        COMMAND gzip -9nc "${man_page}" > "${man_page}.gz"
        DEPENDS "${man_page}"
        VERBATIM)
    list(APPEND man_pages "${man_page}.gz")
endforeach()
add_custom_target(parvonite_man_page ALL DEPENDS ${man_pages})

install(FILES ${man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES packaging/parvonite.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES packaging/parvonite.svg
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
# The sample message file, where the program looks after ./kesmit and the user's own
# (parvonite/kesmit in each folder of XDG_DATA_DIRS).
install(FILES kesmit DESTINATION "${CMAKE_INSTALL_DATADIR}/parvonite" COMPONENT parvonite)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parvonite)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "The form of a 16-colour PC program, in a window or a terminal, with its key tones.")
set(CPACK_PACKAGE_CONTACT "ESN Parvonite maintainers <parvonite@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Depends comes from the libraries the programs link (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
