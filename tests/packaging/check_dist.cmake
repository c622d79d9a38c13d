# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the source release into a fresh folder and checks that it holds exactly the files that
# git tracks, under NAME/, with their executable bits, and their list (MANIFEST).
# -DSOURCE_DIR=… -DWORK_DIR=… -DNAME=parvonite-VERSION -DGIT=…
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/unpacked")
execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DOUTPUT_DIR=${WORK_DIR} -DNAME=${NAME}
            -P ${SOURCE_DIR}/cmake/make_dist.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the dist step failed (${result}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf "${WORK_DIR}/${NAME}.tar.gz"
    WORKING_DIRECTORY "${WORK_DIR}/unpacked" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NAME}.tar.gz does not unpack")
endif()

file(GLOB tops RELATIVE "${WORK_DIR}/unpacked" "${WORK_DIR}/unpacked/*")
if(NOT tops STREQUAL NAME)
    message(FATAL_ERROR "the tarball's top level is ${tops}, not ${NAME}")
endif()
file(GLOB_RECURSE packed LIST_DIRECTORIES false RELATIVE "${WORK_DIR}/unpacked/${NAME}"
     "${WORK_DIR}/unpacked/${NAME}/*")
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" ls-files OUTPUT_VARIABLE tracked)
string(REGEX REPLACE "\n$" "" tracked "${tracked}")
string(REPLACE "\n" ";" tracked "${tracked}")
list(SORT packed)
list(SORT tracked)
list(REMOVE_ITEM packed MANIFEST)
set(problems "")
file(STRINGS "${WORK_DIR}/unpacked/${NAME}/MANIFEST" manifest)
if(NOT manifest STREQUAL tracked)
    string(APPEND problems "MANIFEST does not list the tracked files\n")
endif()
set(extra ${packed})
list(REMOVE_ITEM extra ${tracked})
set(lacking ${tracked})
list(REMOVE_ITEM lacking ${packed})
if(extra)
    string(APPEND problems "untracked files in the tarball: ${extra}\n")
endif()
if(lacking)
    string(APPEND problems "tracked files missing from the tarball: ${lacking}\n")
endif()
foreach(script test.sh run.sh web.sh)
    execute_process(COMMAND test -x "${WORK_DIR}/unpacked/${NAME}/${script}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        string(APPEND problems "${script} is not executable in the tarball\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
