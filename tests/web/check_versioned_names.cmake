# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The form page's scripts as the build names them: each under a name made of its bytes, after the
# names of the files before it are rewritten in it (so a script that names a changed one changes
# its own name too); the page names them all; older builds' copies and the unversioned names go,
# and nothing else of the site does.
#
# cmake -DSCRIPT=web/form/versioned_names.cmake -DWORK=folder -P check_versioned_names.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var SCRIPT WORK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_versioned_names.cmake needs -D${var}=...")
    endif()
endforeach()

set(site "${WORK}/site")
set(source "${WORK}/source")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${site}" "${source}")
file(WRITE "${source}/index.html"
    "<link rel=\"preload\" href=\"program.js\"><script src=\"page.js\"></script>\n")
file(WRITE "${source}/page.js" "// runs before program.js\nfetch('program.js');\n")
# Left by earlier builds, and files of the site that only look alike.
foreach(name program.js program.0123456789abcdef.js page.js other.js program.old.js)
    file(WRITE "${site}/${name}" "// ${name}\n")
endforeach()

function(expect_files)
    file(GLOB found RELATIVE "${site}" "${site}/*")
    list(SORT found)
    set(wanted ${ARGN})
    list(SORT wanted)
    if(NOT found STREQUAL wanted)
        message(FATAL_ERROR "the site holds ${found}, not ${wanted}")
    endif()
endfunction()

function(expect_text path text)
    file(READ "${path}" found)
    if(NOT found STREQUAL text)
        message(FATAL_ERROR "${path} holds:\n${found}\nnot:\n${text}")
    endif()
endfunction()

# Runs the script and sets program and page to the names it gave.
function(build)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DPAGE=${source}/index.html
            "-DFILES=${source}/program.js|${source}/page.js" -P ${SCRIPT}
        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE error)
    if(failed)
        message(FATAL_ERROR "versioned_names.cmake failed: ${error}")
    endif()
    file(READ "${source}/program.js" text)
    string(SHA256 digest "${text}")
    string(SUBSTRING "${digest}" 0 16 digest)
    set(program "program.${digest}.js")
    # page.js as it names program.js: only the quoted name is rewritten.
    set(text "// runs before program.js\nfetch('${program}');\n")
    string(SHA256 digest "${text}")
    string(SUBSTRING "${digest}" 0 16 digest)
    set(page "page.${digest}.js")
    expect_text("${site}/${page}" "${text}")
    expect_text("${site}/index.html"
        "<link rel=\"preload\" href=\"${program}\"><script src=\"${page}\"></script>\n")
    expect_files(${program} ${page} index.html other.js program.old.js)
    set(program "${program}" PARENT_SCOPE)
    set(page "${page}" PARENT_SCOPE)
endfunction()

file(WRITE "${source}/program.js" "// the program\n")
build()
set(first_page "${page}")
expect_text("${site}/${program}" "// the program\n")

# A new program: both scripts get new names, as the page names the program; the first ones go.
file(WRITE "${source}/program.js" "// the program, again\n")
build()
if(page STREQUAL first_page)
    message(FATAL_ERROR "page.js kept its name ${page} though the name it holds changed")
endif()
expect_text("${site}/${program}" "// the program, again\n")

# A copy left half written under the right name is written again.
file(WRITE "${site}/${program}" "// the prog")
build()
expect_text("${site}/${program}" "// the program, again\n")
message(STATUS "versioned names ${program}, ${page}")
