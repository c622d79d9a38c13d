# Installation beside the program's own rule (app/): a desktop entry with its icon and a man
# page; and the Debian package that cpack -G DEB builds from the same installation.

set(PARVONITE_MAN_PAGE "${PROJECT_BINARY_DIR}/packaging/parvonite.1")
configure_file(packaging/parvonite.1.in "${PARVONITE_MAN_PAGE}" @ONLY)
# Debian keeps man pages compressed; -n leaves out the time, so the package is reproducible.
add_custom_command(
    OUTPUT "${PARVONITE_MAN_PAGE}.gz"
    COMMAND gzip -9nc "${PARVONITE_MAN_PAGE}" > "${PARVONITE_MAN_PAGE}.gz"
    DEPENDS "${PARVONITE_MAN_PAGE}"
    VERBATIM)
add_custom_target(parvonite_man_page ALL DEPENDS "${PARVONITE_MAN_PAGE}.gz")

install(FILES "${PARVONITE_MAN_PAGE}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES packaging/parvonite.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES packaging/parvonite.svg
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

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
