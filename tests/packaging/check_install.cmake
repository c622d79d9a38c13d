# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a fresh prefix and checks what a user's system gets, and that every
# file belongs to a package's component.
# -DBUILD_DIR=… -DWORK_DIR=… -DBASH_COMPLETIONS_DIR=… -DMETAINFO_ID=… -DRELEASE_DATE=…

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
    COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(problems "")
set(expected
    bin/parvonite
    bin/esnconv
    share/applications/parvonite.desktop
    share/metainfo/${METAINFO_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/parvonite.svg
    share/man/man1/parvonite.1.gz
    share/man/man1/esnconv.1.gz
    share/parvonite/kesmit)
foreach(size 16 24 32 48 64 128 256 512)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/parvonite.png)
endforeach()
foreach(program parvonite esnconv)
    list(APPEND expected
        share/doc/${program}/copyright
        share/doc/${program}/changelog.gz
        ${BASH_COMPLETIONS_DIR}/${program}
        share/zsh/site-functions/_${program}
        share/fish/vendor_completions.d/${program}.fish)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS "${prefix}/${file}")
        string(APPEND problems "missing: ${file}\n")
    endif()
endforeach()

# zsh's completions go where zsh looks: site-functions under any prefix but the system's, and
# vendor-completions under /usr, where the system's packages put theirs (installed here with
# DESTDIR, as a packager does).
if(EXISTS "${prefix}/share/zsh/vendor-completions")
    string(APPEND problems "share/zsh/vendor-completions under the prefix ${prefix}\n")
endif()
set(system_root "${WORK_DIR}/system")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${system_root}
            ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    string(APPEND problems "cmake --install --prefix /usr with DESTDIR failed (${result}):\n${output}\n")
endif()
foreach(program parvonite esnconv)
    if(NOT EXISTS "${system_root}/usr/share/zsh/vendor-completions/_${program}")
        string(APPEND problems "missing under /usr: share/zsh/vendor-completions/_${program}\n")
    endif()
endforeach()
if(EXISTS "${system_root}/usr/share/zsh/site-functions")
    string(APPEND problems "share/zsh/site-functions under /usr\n")
endif()

# An install() rule without a component would leave its file out of both packages.
execute_process(
    COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/unspecified"
            --component Unspecified
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(GLOB_RECURSE stray LIST_DIRECTORIES false RELATIVE "${WORK_DIR}/unspecified"
     "${WORK_DIR}/unspecified/*")
if(stray)
    string(REPLACE ";" ", " stray "${stray}")
    string(APPEND problems "installed by no package's component: ${stray}\n")
endif()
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
# Each is dated with the release and names the other.
foreach(page
        "parvonite|.TH PARVONITE 1 \"${RELEASE_DATE}\"|\\-\\-window|\\-\\-terminal|\\-\\-messages|NO_COLOR|XDG_DATA_DIRS|kesmit|Esc|.BR esnconv (1)"
        "esnconv|.TH ESNCONV 1 \"${RELEASE_DATE}\"|\\-\\-format|\\-\\-jobs|EXIT STATUS|meid_decimal_check_digit|pseudo_esn|lone|.BR parvonite (1)")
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
