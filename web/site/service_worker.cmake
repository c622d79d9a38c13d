# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes SITE/service-worker.js from TEMPLATE: the template with its site line replaced by every
# file of SITE, each with its SHA-256, and a version made of those digests and the template's.
# kesmit, the message file that a host may replace, is kept without a digest and is no part of
# the version: it is fetched from the network first anyway.
#
# cmake -DSITE=dir -DTEMPLATE=service_worker.js -P service_worker.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/write_if_different.cmake")
foreach(var SITE TEMPLATE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "service_worker.cmake needs -D${var}=...")
    endif()
endforeach()
set(output "${SITE}/service-worker.js")
set(marker "const SITE = { version: 'unbuilt', files: [] };")
set(unversioned kesmit)

file(READ "${TEMPLATE}" template)
string(FIND "${template}" "${marker}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} lacks the line: ${marker}")
endif()

file(GLOB_RECURSE files RELATIVE "${SITE}" LIST_DIRECTORIES false "${SITE}/*")
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
file(SHA256 "${TEMPLATE}" digest)
set(versioned "${digest}\n")
set(entries "")
foreach(file IN LISTS files)
    string(FIND "${file}" "'" quote)
    string(FIND "${file}" "\\" backslash)
    if(NOT quote EQUAL -1 OR NOT backslash EQUAL -1)
        message(FATAL_ERROR "${SITE}/${file}: a name that the worker's list cannot hold")
    endif()
    if(file IN_LIST unversioned)
        string(APPEND entries "\n    ['${file}', null],")
        continue()
    endif()
    file(SHA256 "${SITE}/${file}" digest)
    string(APPEND versioned "${file} ${digest}\n")
    string(APPEND entries "\n    ['${file}', '${digest}'],")
endforeach()
string(SHA256 version "${versioned}")
string(SUBSTRING "${version}" 0 16 version)
string(REPLACE "${marker}" "const SITE = {\n  version: '${version}',\n  files: [${entries}\n  ],\n};"
    worker "${template}")

write_if_different("${output}" "${worker}" written)
if(written)
    message(STATUS "Service worker of site version ${version}")
endif()
