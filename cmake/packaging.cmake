# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# What a system gets beside the programs (app/, tools/esnconv/), in two components that are two
# Debian packages (cpack -G DEB): parvonite, the form with its man page, desktop entry, metainfo,
# icons and completions; esnconv, the converter with its man page and completions. Every
# install() rule names its component, so that nothing lands in neither package.

set(packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_out "${PROJECT_BINARY_DIR}/packaging")
set(PARVONITE_METAINFO_ID org.example.parvonite)

# Debian keeps man pages and changelogs compressed; -n leaves out the time, so that the packages
# are reproducible. The pages carry the release's date from the changelog.
set(compressed)
function(parvonite_gzip input output)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND gzip -9nc "${input}" > "${output}"
        DEPENDS "${input}"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY parvonite_compressed "${output}")
endfunction()
foreach(page parvonite esnconv)
    set(man_page "${packaging_out}/${page}.1")
    configure_file("${packaging_dir}/${page}.1.in" "${man_page}" @ONLY)
    parvonite_gzip("${man_page}" "${man_page}.gz")
    install(FILES "${man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT ${page})
endforeach()
parvonite_gzip("${packaging_dir}/changelog" "${packaging_out}/changelog.gz")
get_property(compressed DIRECTORY PROPERTY parvonite_compressed)
add_custom_target(parvonite_compressed ALL DEPENDS ${compressed})

# Each package's own folder of documents: its terms (DEP-5) and the changelog.
foreach(package parvonite esnconv)
    install(FILES "${packaging_dir}/${package}.copyright" RENAME copyright
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${package})
    install(FILES "${packaging_out}/changelog.gz"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${package})
endforeach()

# The sample message file, where the program looks after ./kesmit and the user's own
# (parvonite/kesmit in each folder of XDG_DATA_DIRS).
install(FILES kesmit DESTINATION "${CMAKE_INSTALL_DATADIR}/parvonite" COMPONENT parvonite)

# The desktop: the entry, the metainfo that software centres list, the icon in every size.
install(FILES "${packaging_dir}/parvonite.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT parvonite)
set(metainfo "${packaging_out}/${PARVONITE_METAINFO_ID}.metainfo.xml")
configure_file("${packaging_dir}/parvonite.metainfo.xml.in" "${metainfo}" @ONLY)
install(FILES "${metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT parvonite)
install(FILES "${PARVONITE_ICON_SVG}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT parvonite)
foreach(size png IN ZIP_LISTS PARVONITE_ICON_SIZES PARVONITE_ICON_PNGS)
    install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            COMPONENT parvonite)
endforeach()

# Completions, where each shell looks: bash-completion's folder (from its pkg-config file, taken
# under the install prefix), zsh's folder for the prefix and fish's for packaged completions.
set(PARVONITE_BASH_COMPLETIONS_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
find_package(PkgConfig)
if(PKG_CONFIG_FOUND)
    pkg_get_variable(bash_completions_dir bash-completion completionsdir)
    pkg_get_variable(bash_completion_prefix bash-completion prefix)
    if(bash_completions_dir AND bash_completion_prefix)
        cmake_path(RELATIVE_PATH bash_completions_dir BASE_DIRECTORY "${bash_completion_prefix}")
        set(PARVONITE_BASH_COMPLETIONS_DIR "${bash_completions_dir}")
    endif()
endif()
foreach(program parvonite esnconv)
    install(FILES "${packaging_dir}/completions/${program}.bash" RENAME ${program}
            DESTINATION "${PARVONITE_BASH_COMPLETIONS_DIR}" COMPONENT ${program})
    # zsh looks in vendor-completions for what the system's packages install under /usr, and
    # in site-functions under its own prefix (/usr/local) for the rest; the prefix is known only
    # when installing (cmake --install --prefix, cpack).
    install(CODE "
        if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
            set(zsh_completions vendor-completions)
        else()
            set(zsh_completions site-functions)
        endif()
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${zsh_completions}\"
             TYPE FILE FILES \"${packaging_dir}/completions/_${program}\")"
        COMPONENT ${program})
    install(FILES "${packaging_dir}/completions/${program}.fish"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d" COMPONENT ${program})
endforeach()

# The Debian packages. Each one's Depends comes from the libraries its programs link
# (dpkg-shlibdeps, from dpkg-dev): esnconv needs libcrypto, not SDL, ncurses or the sound.
# libcrypto is loaded when a digest is first needed, not linked, so its package is added to
# esnconv's and the library's by cmake/library_depends.cmake, from the file found here.
find_package(OpenSSL REQUIRED)
file(REAL_PATH "${OPENSSL_CRYPTO_LIBRARY}" CPACK_PARVONITE_CRYPTO_LIBRARY)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parvonite)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "ESN Parvonite maintainers <parvonite@example.org>")
set(CPACK_STRIP_FILES ON)
# The packages install with DESTDIR into their staging folder, so that the install rules see the
# prefix they are for (/usr), as in a packager's own build.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PARVONITE_RELEASE_EPOCH "${PARVONITE_RELEASE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake")
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL parvonite esnconv)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE parvonite)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PARVONITE_PACKAGE_NAME parvonite)
set(CPACK_DEBIAN_ESNCONV_PACKAGE_NAME esnconv)
include(cmake/library_packages.cmake)
# Each description's first line is its package's synopsis, so there is no summary for both (CPack
# would put it before them); an empty line separates paragraphs; at most 80 columns a line, and
# no double quote (CPack writes them unescaped into its configuration).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_PARVONITE_DESCRIPTION [[convert a handset's ESN between hex, AMPS and TACS notations
ESN Parvonite converts the Electronic Serial Number (ESN) of a cellular
handset, a 32-bit number, between its three notations: eight hex digits,
AMPS MMM/SSSSSSSS (manufacturer code and serial number) and TACS
XX/WW/UU/TTTTT. Type an ESN on a row of its form and all three rows show it;
a field too large for its bits shows BAD ESN! in red. The form is the 640x480
screen of a 16-colour PC, in a desktop window (SDL2) or in a terminal (in 16,
8 or no colours, from 80x24), with a tone for every key through the sound
server or ALSA, copy and paste in the window, and a line below it that cycles
through the messages of a message file.

Lists of ESNs, MEIDs (Mobile Equipment Identifiers), IMEIs and EIDs, with
the pseudo-ESN of an MEID, are converted by esnconv, in the package of that
name.]])
set(CPACK_DEBIAN_ESNCONV_DESCRIPTION [[convert lists of cellular handset identifiers (ESN, MEID, IMEI, EID)
esnconv converts the identifiers of cellular handsets, given as arguments,
one a line on standard input or in files (-i FILE), into all their
notations, for inventories, activation sheets, supplier invoices and
scripts:
 - an Electronic Serial Number (ESN) in hex, decimal, AMPS or TACS notation
   gives all four and its manufacturer code, with a note for a pseudo-ESN;
 - a Mobile Equipment Identifier (MEID) in hex or decimal gives both forms
   with their check digits and its pseudo-ESN (from SHA-1) in the four ESN
   notations;
 - an IMEI (its Luhn check digit checked) or an IMEISV gives its TAC, serial
   number and software version, and the MEID of its first 14 digits;
 - an EID (eUICC identifier) has its check digits checked.
It writes text, CSV, TSV or JSON Lines, with CSV and TSV cells safe to open
in a spreadsheet, to standard output or into a file (-o FILE) that is
replaced only once all of it is written. Every line that does not convert is
reported with its line number and the reason, and the rest still convert;
its memory stays within a fixed budget on any input.]])
# cpack --config CPackSourceConfig.cmake: the source tree without what builds and tests leave
# in it. The release itself is the dist target (cmake/dist.cmake), which takes git's list.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/build-[^/]*/" "/\\.git$" "/\\.git/" "/\\.cache/"
    "/node_modules/" "/__pycache__/" "\\.actual\\.png$")
include(CPack)
