# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The man pages pass mandoc's and groff's checks without a word: no error, no warning, no style
# hint.
# -DMANDOC=… -DGROFF=… -DPAGES="a.1|b.1"

string(REPLACE "|" ";" PAGES "${PAGES}")
set(problems "")
foreach(page IN LISTS PAGES)
    execute_process(COMMAND "${MANDOC}" -T lint "${page}"
        RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT result EQUAL 0 OR said)
        string(APPEND problems "mandoc -T lint (${result}):\n${said}")
    endif()
    execute_process(COMMAND "${GROFF}" -ww -man -z "${page}"
        RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT result EQUAL 0 OR said)
        string(APPEND problems "groff -ww -man -z ${page} (${result}):\n${said}")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
