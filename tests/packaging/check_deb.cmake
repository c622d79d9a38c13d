# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian packages of the build twice, as a packager does (run under umask 002,
# without SOURCE_DATE_EPOCH), and checks that both times give the same bytes with the changelog's
# time on every file, their control fields and contents, the folders' permissions, the hardening
# of every program in them, and, with LINTIAN given, what lintian says of them: no tag at all
# beyond the info tags that the packaging guide (docs/packaging.md) explains (EXPLAINED_TAGS).
# -DBUILD_DIR=… -DWORK_DIR=… -DCPACK=… -DDPKG_DEB=… -DVERSION=… -DRELEASE_EPOCH=… -DREADELF=…
# [-DLINTIAN=…] [-DSANITIZED=ON] [-DPYTHON_MODULE=the Python module's file name]
cmake_policy(VERSION 3.25)
unset(ENV{SOURCE_DATE_EPOCH})

# package:tag. Neither program calls a function that fortifying would check with a size it could
# check at run time (poll on one descriptor, read into blocks sized at run time, fixed copies),
# which leaves nothing to fortify.
set(EXPLAINED_TAGS parvonite:hardening-no-fortify-functions
    esnconv:hardening-no-fortify-functions)

file(REMOVE_RECURSE "${WORK_DIR}")
foreach(run again first) # the packages checked are the first ones, made in WORK_DIR
    set(out "${WORK_DIR}")
    if(run STREQUAL "again")
        set(out "${WORK_DIR}/again")
    endif()
    file(MAKE_DIRECTORY "${out}")
    execute_process(
        COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${out}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cpack -G DEB failed (${result}):\n${output}")
    endif()
    if(run STREQUAL "again")
        # Archives keep times to the second: the second build is made in a later one.
        execute_process(COMMAND sleep 1.2)
    endif()
endforeach()
file(GLOB debs RELATIVE "${WORK_DIR}" "${WORK_DIR}/*.deb")
list(SORT debs)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH OUTPUT_VARIABLE multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(expected_debs "esnconv_${VERSION}_${arch}.deb" "libparvonite-ids-dev_${VERSION}_${arch}.deb"
    "libparvonite-ids1_${VERSION}_${arch}.deb" "parvonite_${VERSION}_${arch}.deb")
if(PYTHON_MODULE)
    list(APPEND expected_debs "python3-parvonite_${VERSION}_${arch}.deb")
endif()
if(NOT debs STREQUAL expected_debs)
    message(FATAL_ERROR "expected ${expected_debs} in ${WORK_DIR}, found ${debs}:\n${output}")
endif()

set(problems "")
foreach(deb IN LISTS debs)
    file(SHA256 "${WORK_DIR}/${deb}" first)
    file(SHA256 "${WORK_DIR}/again/${deb}" again)
    if(NOT first STREQUAL again)
        string(APPEND problems "${deb}: two builds of the same tree differ\n")
    endif()
endforeach()

function(field deb name out)
    execute_process(COMMAND "${DPKG_DEB}" -f "${WORK_DIR}/${deb}" ${name}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# package|libraries it links|libraries it must not pull in|files it holds
set(packages
    "parvonite|libc6,libstdc\\+\\+6,libsdl2-2\\.0-0,libncursesw6,libpng16-16|libssl|./usr/bin/parvonite,./usr/share/man/man1/parvonite.1.gz,./usr/share/applications/parvonite.desktop,./usr/share/metainfo/org.example.parvonite.metainfo.xml,./usr/share/icons/hicolor/scalable/apps/parvonite.svg,./usr/share/parvonite/kesmit,./usr/share/icons/hicolor/48x48/apps/parvonite.png,./usr/share/icons/hicolor/512x512/apps/parvonite.png,./usr/share/doc/parvonite/copyright,./usr/share/doc/parvonite/changelog.gz,./usr/share/bash-completion/completions/parvonite,./usr/share/zsh/vendor-completions/_parvonite,./usr/share/fish/vendor_completions.d/parvonite.fish"
    "esnconv|libc6,libstdc\\+\\+6,libssl3|libsdl2,libncurses,libpulse,libasound2,libpng,libparvonite-ids|./usr/bin/esnconv,./usr/share/man/man1/esnconv.1.gz,./usr/share/doc/esnconv/copyright,./usr/share/doc/esnconv/changelog.gz,./usr/share/bash-completion/completions/esnconv,./usr/share/zsh/vendor-completions/_esnconv,./usr/share/fish/vendor_completions.d/esnconv.fish"
    "libparvonite-ids1|libc6,libstdc\\+\\+6,libssl3|libsdl2,libncurses,libpulse,libasound2,libpng|./usr/lib/${multiarch}/libparvonite-ids.so.${VERSION},./usr/share/doc/libparvonite-ids1/copyright,./usr/share/doc/libparvonite-ids1/changelog.gz"
    "libparvonite-ids-dev||libssl3|./usr/include/parvonite/ids.h,./usr/lib/${multiarch}/pkgconfig/parvonite-ids.pc,./usr/lib/${multiarch}/cmake/ParvoniteIds/ParvoniteIdsConfig.cmake,./usr/share/man/man3/pv_convert.3.gz,./usr/share/doc/libparvonite-ids-dev/copyright")
if(PYTHON_MODULE)
    list(APPEND packages
        "python3-parvonite|libc6,python3|libssl3,libsdl2|./usr/lib/python3/dist-packages/parvonite/__init__.py,./usr/lib/python3/dist-packages/parvonite/py.typed,./usr/lib/python3/dist-packages/parvonite/${PYTHON_MODULE},./usr/share/doc/python3-parvonite/copyright")
endif()
set(all_files "")
foreach(entry IN LISTS packages)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 needs)
    list(GET entry 2 shuns)
    list(GET entry 3 holds)
    string(REPLACE "," ";" needs "${needs}")
    string(REPLACE "," ";" shuns "${shuns}")
    string(REPLACE "," ";" holds "${holds}")
    set(deb "${name}_${VERSION}_${arch}.deb")

    field(${deb} Package package)
    field(${deb} Version version)
    field(${deb} Source source)
    field(${deb} Depends depends)
    field(${deb} Description description)
    if(NOT package STREQUAL name OR NOT version STREQUAL VERSION OR NOT source STREQUAL "parvonite")
        string(APPEND problems "${deb}: Package ${package}, Version ${version}, Source ${source}\n")
    endif()
    # What it links, each with the version it was built against, and nothing of the other's.
    foreach(library IN LISTS needs)
        if(NOT depends MATCHES "(^|, )${library} \\(>= [^)]+\\)")
            string(APPEND problems "${deb}: Depends lacks ${library}: ${depends}\n")
        endif()
    endforeach()
    if(SANITIZED)
        set(shuns "")
    endif()
    foreach(library IN LISTS shuns)
        if(depends MATCHES "(^|, )${library}")
            string(APPEND problems "${deb}: Depends has ${library}: ${depends}\n")
        endif()
    endforeach()
    # apt-cache search finds it by any of these, and esnconv's tells what it reads and writes.
    set(words "ESN" "MEID" "pseudo-ESN" "esnconv" "IMEI" "EID")
    if(name STREQUAL "esnconv")
        list(APPEND words "IMEISV" "TSV" "CSV" "JSON Lines" "-i FILE" "-o FILE")
    endif()
    foreach(word IN LISTS words)
        string(FIND "${description}" "${word}" at)
        if(at LESS 0)
            string(APPEND problems "${deb}: the description does not name ${word}\n")
        endif()
    endforeach()

    execute_process(COMMAND "${DPKG_DEB}" -c "${WORK_DIR}/${deb}" OUTPUT_VARIABLE contents)
    # Folders rwxr-xr-x, files rw-r--r-- or rwxr-xr-x, whatever the umask they were built under
    # (symbolic links: the shared library's names, the man pages of the library's functions).
    string(REGEX MATCHALL "(^|\n)[^\n]+" entries "${contents}")
    foreach(entry IN LISTS entries)
        string(STRIP "${entry}" entry)
        if(NOT entry MATCHES "^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x|lrwxrwxrwx) root/root ")
            string(APPEND problems "${deb}: ${entry}\n")
        endif()
    endforeach()
    # Every file with the time of the changelog's newest entry.
    execute_process(COMMAND "${DPKG_DEB}" --fsys-tarfile "${WORK_DIR}/${deb}"
                    COMMAND tar -t -v --utc --full-time -f -
        OUTPUT_VARIABLE listing)
    execute_process(COMMAND date -u -d @${RELEASE_EPOCH} "+%Y-%m-%d %H:%M:%S"
        OUTPUT_VARIABLE release_time OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX MATCHALL "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9:]+" times "${listing}")
    list(REMOVE_DUPLICATES times)
    if(NOT times STREQUAL release_time)
        string(APPEND problems "${deb}: file times ${times}, not the changelog's ${release_time}\n")
    endif()
    foreach(file IN LISTS holds)
        string(FIND "${contents}" " ${file}\n" at)
        if(at LESS 0)
            string(APPEND problems "${deb} lacks ${file}\n")
        endif()
    endforeach()
    # No file in both: the two packages install side by side.
    string(REGEX MATCHALL " \\./[^\n]*[^/]\n" files "${contents}")
    foreach(file IN LISTS files)
        if(file IN_LIST all_files)
            string(APPEND problems "in both packages:${file}")
        endif()
    endforeach()
    list(APPEND all_files ${files})
endforeach()

# Every program and every module (shared object) carries dpkg-buildflags' hardening: a read-only
# GOT bound at start (relro, bind now), a stack protector, and programs position-independent.
# (The compiler's flags for fortifying and format strings are checked in the build's compile
# commands below.)
if(NOT SANITIZED)
    foreach(deb IN LISTS debs)
        string(REGEX REPLACE "_.*" "" name "${deb}")
        set(root "${WORK_DIR}/unpacked/${name}")
        file(MAKE_DIRECTORY "${root}")
        execute_process(COMMAND "${DPKG_DEB}" -x "${WORK_DIR}/${deb}" "${root}")
        file(GLOB programs "${root}/usr/bin/*")
        file(GLOB_RECURSE modules "${root}/*.so" "${root}/*.so.*")
        # The shared library's other names are links to it (the development package has one).
        list(FILTER modules EXCLUDE REGEX "/libparvonite-ids\\.so(\\.[0-9]+)?$")
        if(NOT programs AND NOT modules AND NOT name MATCHES "-dev$")
            string(APPEND problems "${deb}: no program in /usr/bin nor shared object\n")
        endif()
        foreach(binary IN LISTS programs modules)
            file(RELATIVE_PATH binary_name "${root}" "${binary}")
            execute_process(COMMAND "${READELF}" -W --file-header --program-headers --dynamic
                                    --dyn-syms "${binary}"
                OUTPUT_VARIABLE elf)
            set(facts "Type: +DYN|position-independent" "GNU_RELRO|relro"
                      "\\(FLAGS\\)[^\n]*BIND_NOW|bind now" " __stack_chk_fail|stack protector")
            if(binary IN_LIST programs)
                list(APPEND facts "Flags:[^\n]* PIE|PIE flag")
            endif()
            foreach(fact IN LISTS facts)
                string(REPLACE "|" ";" fact "${fact}")
                list(GET fact 0 pattern)
                list(GET fact 1 what)
                if(NOT elf MATCHES "${pattern}")
                    string(APPEND problems "${deb}: ${binary_name} is not hardened: no ${what}\n")
                endif()
            endforeach()
        endforeach()
    endforeach()
    file(READ "${BUILD_DIR}/compile_commands.json" commands)
    string(REGEX MATCHALL "\"command\": \"[^\n]*" commands "${commands}")
    foreach(command IN LISTS commands)
        foreach(flag -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2)
            string(FIND "${command}" " ${flag} " at)
            if(at LESS 0)
                string(REGEX REPLACE ".* -c " "" source "${command}")
                string(APPEND problems "compiled without ${flag}: ${source}\n")
            endif()
        endforeach()
    endforeach()
    if(NOT commands)
        string(APPEND problems "no compile commands in ${BUILD_DIR}/compile_commands.json\n")
    endif()
endif()

if(LINTIAN AND NOT problems)
    set(debs_full "")
    foreach(deb IN LISTS debs)
        list(APPEND debs_full "${WORK_DIR}/${deb}")
    endforeach()
    execute_process(
        COMMAND "${LINTIAN}" --info --display-info --pedantic --no-cfg ${debs_full}
        RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
    string(REGEX MATCHALL "(^|\n)[EWIPXOC]: [^\n]+" tags "${said}")
    foreach(line IN LISTS tags)
        string(STRIP "${line}" line)
        set(tag "")
        if(line MATCHES "^I: ([a-z0-9+.-]+)( [a-z]+)?: ([a-z0-9-]+)")
            set(tag "${CMAKE_MATCH_1}:${CMAKE_MATCH_3}")
        endif()
        if(NOT tag IN_LIST EXPLAINED_TAGS)
            string(APPEND problems "lintian: ${line}\n")
        endif()
    endforeach()
    if(NOT result EQUAL 0 AND NOT problems)
        string(APPEND problems "lintian failed (${result}):\n${said}\n")
    endif()
endif()

if(problems)
    message(FATAL_ERROR "${problems}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
