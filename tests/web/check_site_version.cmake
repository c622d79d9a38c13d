# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The site's version as the service worker's script gets it: the same for any message file (a
# host replaces that one, and the worker fetches it from the network first), another for any
# other file changed, and the message file listed without a digest.
#
# cmake -DTEMPLATE=web/site/service_worker.js -DSCRIPT=web/site/service_worker.cmake
#       -DWORK=folder -P check_site_version.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var TEMPLATE SCRIPT WORK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_site_version.cmake needs -D${var}=...")
    endif()
endforeach()

set(site "${WORK}/site")
file(REMOVE_RECURSE "${site}")
file(MAKE_DIRECTORY "${site}/sub")
file(WRITE "${site}/index.html" "<!doctype html><title>form</title>\n")
file(WRITE "${site}/sub/page.js" "// a script\n")

# The version that the script writes into the worker for the site as it is now.
function(site_version out)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${TEMPLATE} -P ${SCRIPT}
        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE error)
    if(failed)
        message(FATAL_ERROR "service_worker.cmake failed: ${error}")
    endif()
    file(READ "${site}/service-worker.js" worker)
    if(NOT worker MATCHES "version: '([0-9a-f]+)'")
        message(FATAL_ERROR "no version in the worker:\n${worker}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(worker "${worker}" PARENT_SCOPE)
endfunction()

file(WRITE "${site}/kesmit" "The shipped messages\r\n0\r\n")
site_version(shipped)
if(NOT worker MATCHES "\\['kesmit', null\\]")
    message(FATAL_ERROR "the message file is not listed without a digest:\n${worker}")
endif()
file(WRITE "${site}/kesmit" "A host's own messages\r\n0\r\n")
site_version(host)
if(NOT host STREQUAL shipped)
    message(FATAL_ERROR "another message file made another version: ${shipped}, then ${host}")
endif()
file(REMOVE "${site}/kesmit")
site_version(none)
if(NOT none STREQUAL shipped)
    message(FATAL_ERROR "no message file made another version: ${shipped}, then ${none}")
endif()
file(WRITE "${site}/sub/page.js" "// another script\n")
site_version(changed)
if(changed STREQUAL shipped)
    message(FATAL_ERROR "a changed file kept the version ${shipped}")
endif()
message(STATUS "site version ${shipped}, the same for any message file")
