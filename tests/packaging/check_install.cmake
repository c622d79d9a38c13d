# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a fresh prefix and checks what a user's system gets.
# -DBUILD_DIR=… -DWORK_DIR=…

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
    COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(problems "")
foreach(file
        bin/parvonite
        bin/esnconv
        share/applications/parvonite.desktop
        share/icons/hicolor/scalable/apps/parvonite.svg
        share/man/man1/parvonite.1.gz
        share/man/man1/esnconv.1.gz
        share/parvonite/kesmit)
    if(NOT EXISTS "${prefix}/${file}")
        string(APPEND problems "missing: ${file}\n")
    endif()
endforeach()
if(EXISTS "${prefix}/bin/parvonite" AND NOT IS_DIRECTORY "${prefix}/bin/parvonite")
    execute_process(COMMAND "${prefix}/bin/parvonite" --version
        RESULT_VARIABLE result OUTPUT_VARIABLE version_text)
    if(NOT result EQUAL 0 OR NOT version_text MATCHES "^parvonite ")
        string(APPEND problems "installed parvonite --version gave ${result}: ${version_text}\n")
    endif()
endif()

# The desktop entry starts the installed program in its window, with the installed icon.
if(EXISTS "${prefix}/share/applications/parvonite.desktop")
    file(READ "${prefix}/share/applications/parvonite.desktop" entry)
    foreach(line
            "[Desktop Entry]" "Type=Application" "Name=ESN Parvonite" "Exec=parvonite --window"
            "Icon=parvonite" "Terminal=false")
        string(FIND "${entry}" "${line}\n" at)
        if(at LESS 0)
            string(APPEND problems "desktop entry lacks the line: ${line}\n")
        endif()
    endforeach()
endif()

# The man pages are gzip'd troff that name the program and what it takes.
foreach(page
        "parvonite|.TH PARVONITE 1|\\-\\-window|\\-\\-terminal|\\-\\-messages|NO_COLOR|XDG_DATA_DIRS|kesmit|Esc"
        "esnconv|.TH ESNCONV 1|\\-\\-format|\\-\\-jobs|EXIT STATUS|meid_decimal_check_digit|pseudo_esn|lone")
    string(REPLACE "|" ";" page "${page}")
    list(POP_FRONT page name)
    set(file "${prefix}/share/man/man1/${name}.1.gz")
    if(NOT EXISTS "${file}")
        continue()
    endif()
    execute_process(COMMAND gzip -dc "${file}" RESULT_VARIABLE result OUTPUT_VARIABLE man)
    if(NOT result EQUAL 0)
        string(APPEND problems "the man page of ${name} is not gzip'd\n")
        continue()
    endif()
    foreach(text IN LISTS page)
        string(FIND "${man}" "${text}" at)
        if(at LESS 0)
            string(APPEND problems "the man page of ${name} lacks: ${text}\n")
        endif()
    endforeach()
    if(man MATCHES "@[A-Z_]+@")
        string(APPEND problems "the man page of ${name} holds an unreplaced ${CMAKE_MATCH_0}\n")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "installation into ${prefix}:\n${problems}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
