// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An input (standard input or a file) converted on several threads: the input is cut into blocks
// of whole lines, each block is converted by one of the threads into memory, and the results are
// written in input order while later blocks are still being read and converted. The output is the
// same as that of one Converter reading line by line, except that within a block the messages on
// standard error follow the block's records.

#include "esnconv/records.hpp"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace esnconv {

struct ParallelResult {
    bool all_converted = true;
    int read_error = 0; // errno of a failed read, or 0
    bool wrote_records = false;
};

// Inputs converted one after another by one set of threads, started when the first input that
// needs them comes: many small files cost no more than on one thread. line_capacity: the longest
// line converted; longer ones are errors, as with LineReader. At most one block per thread and
// three more are in flight, and no more than a fixed budget for their records and messages leaves
// room for, of a fixed size but for one that holds a line longer than a block, which is converted
// with none beside it.
class ParallelConversion {
  public:
    // small_inputs_inline: while no block of an input is with the threads, the whole input read
    // into one block (a small file), the lines of a first read that came short and every block
    // of a terminal are converted on the calling thread, which costs less than handing them over
    // and gives a terminal's user each line's record at once; off, every block goes to a thread.
    ParallelConversion(Format format, unsigned threads, std::size_t line_capacity,
                       bool small_inputs_inline = true);
    ParallelConversion(const ParallelConversion&) = delete;
    ParallelConversion& operator=(const ParallelConversion&) = delete;
    ~ParallelConversion();

    // One input, written to out and err before it returns. Lines are numbered from 1.
    // records_before: records were written before, which text output separates. source: as
    // Converter::set_source.
    ParallelResult convert(int in_fd, OutputBuffer& out, OutputBuffer& err, bool records_before,
                           std::string_view source = {});

    struct Pool;

  private:
    std::unique_ptr<Pool> pool_;
};

// One input on threads of its own, every block handed to one of them.
ParallelResult convert_in_parallel(Format format, int in_fd, OutputBuffer& out, OutputBuffer& err,
                                   unsigned threads, std::size_t line_capacity, bool records_before,
                                   std::string_view source = {});

} // namespace esnconv
