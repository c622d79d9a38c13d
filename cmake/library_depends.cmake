# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Read by cpack (from cpack_project.cmake): the Depends of the library's packages from
# dpkg-shlibdeps, run here rather than by CPack. CPack, when it runs dpkg-shlibdeps itself on a
# package with a shared library, also has its maintainer scripts call ldconfig, where Debian
# wants the ldconfig trigger that the package has; and the Python module links a library of this
# build, of which dpkg knows nothing yet.

# The Depends of binaries, as dpkg-shlibdeps writes them; the libraries of this build left out.
function(parvonite_shlibdeps out)
    set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
    file(MAKE_DIRECTORY "${work}/debian")
    file(WRITE "${work}/debian/control" "Source: parvonite\n\nPackage: parvonite\nArchitecture: any\n")
    execute_process(
        COMMAND dpkg-shlibdeps -O --ignore-missing-info -xlibparvonite-ids1 ${ARGN}
        WORKING_DIRECTORY "${work}"
        RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT said MATCHES "shlibs:Depends=([^\n]*)")
        message(FATAL_ERROR "dpkg-shlibdeps ${ARGN} failed (${result}): ${said}${errors}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The Depends on libcrypto, which esn/ loads when it first needs SHA-1, so that no binary names
# it: from the shlibs file of the package that holds it, as dpkg-shlibdeps would take it.
function(parvonite_crypto_depends out)
    set(library "${CPACK_PARVONITE_CRYPTO_LIBRARY}")
    get_filename_component(file_name "${library}" NAME)
    if(NOT file_name MATCHES "^(.+)\\.so\\.([^/]+)$")
        message(FATAL_ERROR "libcrypto at ${library} has no version in its name")
    endif()
    set(shlibs_key "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    execute_process(COMMAND dpkg-query -S "${library}"
        RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT said MATCHES "^([a-z0-9.+-]+(:[a-z0-9]+)?): ")
        message(FATAL_ERROR "no package holds ${library} (${result}): ${said}${errors}")
    endif()
    set(package "${CMAKE_MATCH_1}")
    execute_process(COMMAND dpkg-query --control-show "${package}" shlibs
        RESULT_VARIABLE result OUTPUT_VARIABLE shlibs ERROR_VARIABLE errors)
    string(REPLACE "." "\\." key_pattern "${shlibs_key}")
    if(NOT result EQUAL 0 OR NOT shlibs MATCHES "(^|\n)${key_pattern} ([^\n]+)")
        message(FATAL_ERROR "${package} has no shlibs entry for ${shlibs_key}: ${shlibs}${errors}")
    endif()
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

parvonite_crypto_depends(crypto_depends)
# Before what CPack's dpkg-shlibdeps finds for esnconv.
set(CPACK_DEBIAN_ESNCONV_PACKAGE_DEPENDS "${crypto_depends}")
if(CPACK_PARVONITE_IDS_LIBRARY)
    parvonite_shlibdeps(depends "${CPACK_PARVONITE_IDS_LIBRARY}")
    set(CPACK_DEBIAN_IDS_PACKAGE_DEPENDS "${depends}, ${crypto_depends}")
endif()
if(CPACK_PARVONITE_PYTHON_MODULE)
    parvonite_shlibdeps(depends "${CPACK_PARVONITE_PYTHON_MODULE}")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "libparvonite-ids1 (= ${CPACK_PACKAGE_VERSION}), ${depends}, ${CPACK_PARVONITE_PYTHON_DEPENDS}")
endif()
