# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Fuzz targets. Each target's seed corpus runs as an ordinary test in every build, through
# tests/support/fuzz_corpus_main.cpp; the fuzz preset (PARVONITE_FUZZ, clang) also builds the
# target for libFuzzer (scripts/fuzz.sh). That build compiles the whole tree with the fuzzer's
# coverage and the sanitizers (the top CMakeLists.txt), so a target links the very libraries the
# programs use, instrumented, instead of compiling their sources again.
include_guard(GLOBAL)

# parvonite_fuzz_target(<name> SOURCE <file> LIBRARIES <libraries> CORPUS <folders or files>)
# defines the test <name>_corpus and, in the fuzz build, the fuzz target <name>.
function(parvonite_fuzz_target name)
    cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "SOURCE" "LIBRARIES;CORPUS")
    add_executable(${name}_corpus ${FUZZ_SOURCE}
                   ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/support/fuzz_corpus_main.cpp)
    target_link_libraries(${name}_corpus PRIVATE ${FUZZ_LIBRARIES})
    add_test(NAME ${name}_corpus COMMAND ${name}_corpus ${FUZZ_CORPUS})
    if(PARVONITE_FUZZ)
        add_executable(${name} ${FUZZ_SOURCE})
        target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    endif()
endfunction()
