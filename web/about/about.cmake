# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes SITE/about.html from TEMPLATE and the licence of every part in SITE/licenses/: the
# project's own (LICENSE) and, for each notice that NOTICES (a CMake file of the configure)
# sets in PARVONITE_NOTICES, its terms, copied from the first file that its pattern finds.
# Run at build time, once npm has installed the packages the site ships.
#
# cmake -DTEMPLATE=about.html.in -DSITE=dir -DLICENSE=LICENSE -DNOTICES=notices.cmake
#       -DPROJECT_VERSION=… -DPARVONITE_SOURCE_URL=… -P about.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var TEMPLATE SITE LICENSE NOTICES PROJECT_VERSION PARVONITE_SOURCE_URL)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "about.cmake needs -D${var}=...")
    endif()
endforeach()
# Each notice: name|version|what it is for|licence|pattern of its licence file|site file|source
include("${NOTICES}")

function(html_escape text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Copies only what changed, so that the service worker's version follows the contents.
function(copy_if_different from to)
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${from}" "${to}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot copy ${from} to ${to}")
    endif()
endfunction()

file(MAKE_DIRECTORY "${SITE}/licenses")
copy_if_different("${LICENSE}" "${SITE}/licenses/GPL-2.0-or-later.txt")
set(NOTICES "")
foreach(notice IN LISTS PARVONITE_NOTICES)
    string(REPLACE "|" ";" notice "${notice}")
    list(LENGTH notice fields)
    if(NOT fields EQUAL 7)
        message(FATAL_ERROR "a notice needs seven fields: ${notice}")
    endif()
    list(GET notice 0 name)
    list(GET notice 1 version)
    list(GET notice 2 what)
    list(GET notice 3 licence)
    list(GET notice 4 pattern)
    list(GET notice 5 site_file)
    list(GET notice 6 source)
    file(GLOB terms "${pattern}")
    if(NOT terms)
        message(FATAL_ERROR "${name}: no licence file ${pattern}: the site cannot ship it "
                            "without. An npm package is installed by npm ci into the build "
                            "folder beside its lock file, by a target that web_about depends on "
                            "(web/about/CMakeLists.txt).")
    endif()
    list(SORT terms)
    list(GET terms 0 terms)
    copy_if_different("${terms}" "${SITE}/licenses/${site_file}")
    foreach(field name version what licence site_file source)
        html_escape("${${field}}" ${field})
    endforeach()
    string(APPEND NOTICES
        "    <li class=\"notice\" data-name=\"${name}\"><strong>${name} ${version}</strong>: "
        "${what}. Licence: <a class=\"licence\" href=\"licenses/${site_file}\">${licence}</a>. "
        "Source: <a class=\"source\" href=\"${source}\">${source}</a></li>\n")
endforeach()
string(REGEX REPLACE "\n$" "" NOTICES "${NOTICES}")
html_escape("${PARVONITE_SOURCE_URL}" PARVONITE_SOURCE_URL)
configure_file("${TEMPLATE}" "${SITE}/about.html" @ONLY)
