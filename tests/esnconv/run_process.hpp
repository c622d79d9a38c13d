// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs a program with a given standard input and collects its standard output, standard error and
// exit status. Input and outputs go through private temporary files, so tests may run in
// parallel and no pipe can fill up.

#include <string>
#include <vector>

namespace esnconv_test {

struct ProcessResult {
    int exit_code = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input);

} // namespace esnconv_test
