# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes OUTPUT_DIR/NAME.tar.gz holding exactly the files that git tracks in SOURCE_DIR, under
# NAME/, each with the last commit's time rather than the copy's, and their list, MANIFEST, one
# name a line: an unpacked release has no git to tell its own files from what builds leave.
#   cmake -DSOURCE_DIR=… -DOUTPUT_DIR=… -DNAME=parvonite-1.0.0 -P make_dist.cmake

find_program(GIT git)
if(NOT GIT)
    message(FATAL_ERROR "dist lists the tracked files with git, which is not installed")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" -c core.quotePath=false ls-files
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dist lists the tracked files with git, and ${SOURCE_DIR} is not a "
                        "git checkout: ${error}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%cd
                        --date=format-local:%Y-%m-%d\ %H:%M:%S
    OUTPUT_VARIABLE mtime OUTPUT_STRIP_TRAILING_WHITESPACE)

# One name a line; git quotes a name that holds a line end, a quote or a backslash, and CMake's
# lists cannot hold a semicolon: such names are refused rather than mangled.
if(listing MATCHES "(^|\n)\"" OR listing MATCHES ";")
    message(FATAL_ERROR "a tracked file's name holds a character that dist cannot pass on")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")

set(stage "${OUTPUT_DIR}/dist")
file(REMOVE_RECURSE "${stage}")
set(missing "")
foreach(file IN LISTS files)
    set(from "${SOURCE_DIR}/${file}")
    if(NOT EXISTS "${from}" AND NOT IS_SYMLINK "${from}")
        string(APPEND missing "  ${file}\n")
        continue()
    endif()
    get_filename_component(dir "${stage}/${NAME}/${file}" DIRECTORY)
    file(COPY "${from}" DESTINATION "${dir}")
endforeach()
if(missing)
    message(FATAL_ERROR "tracked files missing from the working tree:\n${missing}")
endif()
list(SORT files)
list(JOIN files "\n" manifest)
file(WRITE "${stage}/${NAME}/MANIFEST" "${manifest}\n")

set(tarball "${OUTPUT_DIR}/${NAME}.tar.gz")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar czf "${tarball}" --format=gnutar "--mtime=${mtime} UTC" "${NAME}"
    WORKING_DIRECTORY "${stage}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake -E tar could not write ${tarball}")
endif()
file(REMOVE_RECURSE "${stage}")
list(LENGTH files count)
message(STATUS "${tarball}: ${count} files")
