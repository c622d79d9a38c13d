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

if(CPACK_PARVONITE_IDS_LIBRARY)
    parvonite_shlibdeps(depends "${CPACK_PARVONITE_IDS_LIBRARY}")
    set(CPACK_DEBIAN_IDS_PACKAGE_DEPENDS "${depends}")
endif()
if(CPACK_PARVONITE_PYTHON_MODULE)
    parvonite_shlibdeps(depends "${CPACK_PARVONITE_PYTHON_MODULE}")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "libparvonite-ids1 (= ${CPACK_PACKAGE_VERSION}), ${depends}, ${CPACK_PARVONITE_PYTHON_DEPENDS}")
endif()
