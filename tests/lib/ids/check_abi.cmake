# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The shared object as programs link it: its SONAME, exactly the pv_ functions exported (each in
# its version node), and its ABI as the kept description has it. Any change of the interface fails
# until the description is made again (the target ids_abi_update), after raising the SONAME when
# programs built against the old interface could break.
# -DLIBRARY=… -DSONAME=… -DREADELF=… -DABIDW=… -DABIDIFF=… -DKEPT=… -DWORK_DIR=… -DABIDW_OPTIONS=…

set(problems "")
execute_process(COMMAND "${READELF}" --wide --dynamic "${LIBRARY}"
    RESULT_VARIABLE result OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "Library soname: \\[${SONAME}\\]")
    string(APPEND problems "the SONAME is not ${SONAME}:\n${dynamic}\n")
endif()

execute_process(COMMAND "${READELF}" --wide --dyn-syms "${LIBRARY}"
    RESULT_VARIABLE result OUTPUT_VARIABLE table)
string(REPLACE "\n" ";" table "${table}")
set(exported "")
foreach(line IN LISTS table)
    # Defined in a section (Ndx a number), which leaves out the version node (ABS).
    if(line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ [A-Z]+ +[A-Z]+ +[A-Z]+ +[0-9]+ ([^ ]+)$")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT exported)
set(expected pv_convert@@PARVONITE_IDS_1 pv_error_text@@PARVONITE_IDS_1
    pv_record_json@@PARVONITE_IDS_1 pv_version@@PARVONITE_IDS_1)
if(NOT exported STREQUAL expected)
    string(APPEND problems "exported: ${exported}\nexpected: ${expected}\n")
endif()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(current "${WORK_DIR}/current.abi")
string(REPLACE "|" ";" ABIDW_OPTIONS "${ABIDW_OPTIONS}")
execute_process(COMMAND "${ABIDW}" ${ABIDW_OPTIONS} --out-file "${current}" "${LIBRARY}"
    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "abidw failed (${result}): ${said}")
endif()
execute_process(COMMAND "${ABIDIFF}" "${KEPT}" "${current}"
    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
# abidiff's status is a set of bits: 1 an error, 2 a usage error, 4 a change, 8 an incompatible one.
# A type that changes size or layout is only a change (4) to abidiff, but breaks programs too.
if(result GREATER_EQUAL 4)
    string(APPEND problems "the ABI changed. If this breaks programs built against the old one "
        "(a symbol removed, a type's size or layout changed), raise the SONAME in lib/ids; then "
        "make the description again (ids_abi_update):\n${said}\n")
elseif(NOT result EQUAL 0)
    string(APPEND problems "abidiff failed (${result}): ${said}\n")
endif()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
