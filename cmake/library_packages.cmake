# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian packages of the libraries for other programs (lib/), beside the programs' two:
# libparvonite-ids1, the shared library; libparvonite-ids-dev, what building against it needs;
# python3-parvonite, the Python module. Included by packaging.cmake before CPack.

set(library_packages "ids|libparvonite-ids1" "ids_dev|libparvonite-ids-dev")
if(TARGET parvonite_python)
    list(APPEND library_packages "python|python3-parvonite")
endif()
foreach(entry IN LISTS library_packages)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 component)
    list(GET entry 1 package)
    string(TOUPPER "${component}" upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
    list(APPEND CPACK_COMPONENTS_ALL ${component})
    install(FILES "${packaging_dir}/libraries.copyright" RENAME copyright
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
    install(FILES "${packaging_out}/changelog.gz"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
endforeach()

# The shared library, with the control files that dh_makeshlibs would write: shlibs and symbols
# (which tell dpkg-shlibdeps of a program built against it what to depend on: the version each
# function came in) and the ldconfig trigger.
set(CPACK_DEBIAN_IDS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_IDS_PACKAGE_CONTROL_EXTRA "${packaging_dir}/libparvonite-ids1/shlibs"
    "${packaging_dir}/libparvonite-ids1/symbols" "${packaging_dir}/libparvonite-ids1/triggers")
set(CPACK_DEBIAN_IDS_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Its Depends and the Python module's: cmake/library_depends.cmake, at cpack time.
set(CPACK_DEBIAN_IDS_PACKAGE_SHLIBDEPS OFF)
# (CPack's configuration takes no generator expressions: the files' paths are written out.)
get_target_property(ids_dir parvonite-ids LIBRARY_OUTPUT_DIRECTORY)
set(CPACK_PARVONITE_IDS_LIBRARY "${ids_dir}/libparvonite-ids.so.${PROJECT_VERSION}")
set(CPACK_DEBIAN_IDS_DESCRIPTION [[convert cellular handset identifiers (ESN, MEID, IMEI, EID) - library
libparvonite-ids converts the identifiers of cellular handsets into all their
notations, with the same records as esnconv: an Electronic Serial Number
(ESN) in hex, decimal, AMPS or TACS notation; a Mobile Equipment Identifier
(MEID) in hex or decimal, with its check digits and its pseudo-ESN; an IMEI
or IMEISV with its type allocation code, serial number and software version;
an eUICC identifier (EID) with its check digits. Each record is also given as
esnconv's JSON object.
It allocates nothing and keeps no state, so any number of threads may use it.
This package holds the shared library.]])

# Building against it: the header, the pkg-config file, the CMake package, the man page.
set(CPACK_DEBIAN_IDS_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_IDS_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_IDS_DEV_PACKAGE_DEPENDS "libparvonite-ids1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_IDS_DEV_DESCRIPTION [[convert cellular handset identifiers (ESN, MEID, IMEI, EID) - development
libparvonite-ids converts the identifiers of cellular handsets (ESN, MEID
with its pseudo-ESN, IMEI, IMEISV, EID) into all their notations, with the
same records as esnconv.
This package holds what building a C or C++ program against it needs: the
header parvonite/ids.h, the pkg-config file parvonite-ids, the CMake package
ParvoniteIds and the man page pv_convert(3).]])

set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
if(TARGET parvonite_python)
    get_target_property(module_dir parvonite_python LIBRARY_OUTPUT_DIRECTORY)
    get_target_property(module_suffix parvonite_python SUFFIX)
    set(CPACK_PARVONITE_PYTHON_MODULE "${module_dir}/_ids${module_suffix}")
    set(CPACK_PARVONITE_PYTHON_DEPENDS
        "python3 (>= ${PARVONITE_PYTHON_VERSION}~), python3 (<< ${PARVONITE_PYTHON_NEXT})")
endif()
set(CPACK_DEBIAN_PYTHON_DESCRIPTION [[convert cellular handset identifiers (ESN, MEID, IMEI, EID) - Python 3
The Python module parvonite converts the identifiers of cellular handsets
(ESN, MEID with its pseudo-ESN, IMEI, IMEISV, EID) into all their notations,
with the same records as esnconv: parvonite.convert(text) gives a record
whose attributes follow esnconv's JSON members, parvonite.convert_all converts
many at once, and an identifier that does not convert raises
parvonite.IdentifierError with esnconv's reason. Type stubs are included.]])
