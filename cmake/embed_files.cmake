# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes a C++ file that holds files' bytes, for pictures built into a program:
#   cmake -DOUTPUT=out.cpp -DNAMESPACE=ns -DFUNCTION=name -DFILES="a.png|b.png" -P embed_files.cmake
# defines std::span<const std::span<const std::uint8_t>> ns::name(), the files in order.

string(REPLACE "|" ";" FILES "${FILES}")
set(text "// Generated from ${FILES}\n#include <cstdint>\n#include <span>\n\nnamespace ${NAMESPACE} {\nnamespace {\n")
set(index 0)
set(spans "")
foreach(file IN LISTS FILES)
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
    string(APPEND text "const std::uint8_t file_${index}[] = {\n${bytes}};\n")
    string(APPEND spans "    std::span<const std::uint8_t>(file_${index}),\n")
    math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "const std::span<const std::uint8_t> files[] = {\n${spans}};\n} // namespace\n\n"
       "std::span<const std::span<const std::uint8_t>> ${FUNCTION}() {\n    return files;\n}\n\n"
       "} // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
