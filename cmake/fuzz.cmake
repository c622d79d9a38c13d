# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# libFuzzer targets (the fuzz preset, clang). The code under test is compiled into each target
# from its sources, so that it carries the fuzzer's coverage instrumentation; what it links
# besides stays uninstrumented. Each target's corpus also runs as an ordinary test through
# tests/support/fuzz_corpus_main.cpp, in every build.
if(PARVONITE_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PARVONITE_FUZZ needs clang (the fuzz preset uses clang++)")
endif()

# parvonite_fuzz_target(<name> SOURCES <files> [LIBRARIES <libraries>])
function(parvonite_fuzz_target name)
    if(NOT PARVONITE_FUZZ)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "" "SOURCES;LIBRARIES")
    add_executable(${name} ${FUZZ_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES})
endfunction()
