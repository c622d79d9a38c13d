# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes FILES (text) into SITE under names that carry a digest of their bytes (parvonite.js
# becomes parvonite.0123456789abcdef.js), and PAGE as SITE/<its name> naming them so. A page of
# one build can then never ask for a script at an address that another build's script had, so
# the browser may keep those files as long as it likes (the service worker keeps them as the
# network answered them, and with them the compiled code that the browser stores beside a
# script).
#
# FILES are in order: each may name the ones before it, by their own name in quotes ('name' or
# "name"), which is rewritten before its digest is taken. Files of earlier builds under such
# names, and the unversioned names themselves, are removed from SITE; a file that is already
# there as it should be is left untouched.
#
# cmake -DSITE=dir -DPAGE=index.html "-DFILES=a.js|page.js" -P versioned_names.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/write_if_different.cmake")
foreach(var SITE PAGE FILES)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "versioned_names.cmake needs -D${var}=...")
    endif()
endforeach()
string(REPLACE "|" ";" FILES "${FILES}")

# The references to the files named so far rewritten in text.
set(renames "")
function(rename_references text out)
    foreach(pair IN LISTS renames)
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        string(REPLACE "'${from}'" "'${to}'" text "${text}")
        string(REPLACE "\"${from}\"" "\"${to}\"" text "${text}")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS FILES)
    get_filename_component(name "${file}" NAME)
    if(NOT name MATCHES "^([^.]+)\\.([a-z]+)$")
        message(FATAL_ERROR "${file}: versioned names are made only of names like name.ext")
    endif()
    set(stem "${CMAKE_MATCH_1}")
    set(ext "${CMAKE_MATCH_2}")
    file(READ "${file}" text)
    rename_references("${text}" text)
    string(SHA256 digest "${text}")
    string(SUBSTRING "${digest}" 0 16 short)
    set(versioned "${stem}.${short}.${ext}")
    file(GLOB others RELATIVE "${SITE}" "${SITE}/${stem}.*.${ext}")
    foreach(other IN LISTS others name)
        if(NOT other STREQUAL versioned AND
           (other STREQUAL name OR other MATCHES "^${stem}\\.[0-9a-f]+\\.${ext}$"))
            file(REMOVE "${SITE}/${other}")
        endif()
    endforeach()
    # Compared, not trusted: a build stopped halfway may have left a file of that name.
    write_if_different("${SITE}/${versioned}" "${text}")
    list(APPEND renames "${name}|${versioned}")
endforeach()

get_filename_component(page_name "${PAGE}" NAME)
file(READ "${PAGE}" page)
rename_references("${page}" page)
write_if_different("${SITE}/${page_name}" "${page}")
