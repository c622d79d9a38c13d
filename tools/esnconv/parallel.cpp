// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esnconv/parallel.hpp"

#include "esnconv/converter.hpp"
#include "esnconv/line_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <semaphore>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace esnconv {

namespace {

// Large enough that handing a block to a thread costs little beside converting it, small enough
// that its results stay in cache until they are written, and that the records of all blocks in
// flight stay within a few tens of MiB: a block of short lines gives some 20 times its size.
constexpr std::size_t block_input = std::size_t{1} << 15;
constexpr std::size_t block_output = std::size_t{1} << 20;
constexpr std::size_t block_errors = std::size_t{1} << 12;
// Blocks in flight, whatever the number of threads: more gain nothing, the output being written
// by one.
constexpr std::size_t max_blocks = 32;
// What the blocks in flight may hold in records and messages together. A block's share depends on
// its lines (a block of failing one-character lines in JSON gives 70 times its size), so the
// blocks in flight are as many as the largest block of short lines written so far leaves room
// for; before the first is written, one is taken to be as large as this.
constexpr std::size_t held_budget = std::size_t{12} << 20;
constexpr std::size_t first_block_guess = std::size_t{2} << 20;

// A block of whole lines and what one thread makes of it.
struct Block {
    // Not zeroed: only what is read is looked at.
    std::unique_ptr<char[]> input = uninitialised_chars(block_input);
    std::size_t room = block_input; // the size of input
    std::size_t size = 0;           // bytes of lines in input
    std::size_t first_line = 1;
    bool after_cr = false; // the block before ended in "\r", so a "\n" first belongs to it
    OutputBuffer out{block_output};
    OutputBuffer err{block_errors};
    bool all_converted = true;
    std::string_view source; // of the input the lines come from, as Converter::set_source
    std::binary_semaphore done{0};
    bool converted_here = false; // by the reading thread, which need not wait for done
};

void convert_block(Format format, Block& block, std::size_t line_capacity) {
    Converter converter(format, block.out, block.err);
    converter.set_source(block.source);
    // Every text record then starts with the blank line that separates it from the record
    // before; the writer drops the first one when no record came before.
    converter.follow_records();
    converter.convert_lines(std::string_view(block.input.get(), block.size), block.first_line,
                            line_capacity, block.after_cr);
    block.all_converted = converter.all_converted();
}

// The blocks handed to the threads, taken in input order.
struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t submitted = 0;
    std::size_t taken = 0;
    bool stopping = false;
};

// Whether a read would return at once.
bool input_ready(int fd) {
    pollfd request{fd, POLLIN, 0};
    return ::poll(&request, 1, 0) > 0;
}

// Offset just after the last line end in text, or npos.
std::size_t after_last_line_end(const char* text, std::size_t size) {
    for (std::size_t i = size; i-- > 0;) {
        if (text[i] == '\n' || text[i] == '\r') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

} // namespace

struct ParallelConversion::Pool {
    Pool(Format format, unsigned threads, std::size_t line_capacity, bool small_inputs_inline)
        : format(format), line_capacity(line_capacity), small_inputs_inline(small_inputs_inline),
          // Two blocks per thread: one converting, one waiting, while the oldest is written;
          // and threads only as many as can have a block.
          blocks(std::min(2 * static_cast<std::size_t>(std::max(threads, 1U)), max_blocks)),
          threads(std::min(std::max(threads, 1U), static_cast<unsigned>(blocks.size()))),
          slot_of(blocks.size()) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            free_blocks.push_back(blocks.size() - 1 - i);
        }
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { stop_workers(); }

    void start_workers() {
        if (!workers.empty()) {
            return;
        }
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([this] {
                while (true) {
                    std::size_t index = 0;
                    {
                        std::unique_lock lock(queue.mutex);
                        queue.ready.wait(
                            lock, [&] { return queue.stopping || queue.taken < queue.submitted; });
                        if (queue.stopping) {
                            return;
                        }
                        index = queue.taken++;
                    }
                    Block& block = blocks[slot_of[index % blocks.size()]];
                    convert_block(format, block, line_capacity);
                    block.done.release();
                }
            });
        }
    }
    void stop_workers() {
        {
            const std::lock_guard lock(queue.mutex);
            queue.stopping = true;
        }
        queue.ready.notify_all();
        workers.clear(); // joins
    }

    const Format format;
    const std::size_t line_capacity;
    const bool small_inputs_inline;
    std::vector<Block> blocks;
    const unsigned threads;
    // The block of each one in flight, by its number modulo the blocks: a block written is taken
    // again first, so that when fewer are in flight than there are, the others are never
    // touched and hold no memory.
    std::vector<std::size_t> slot_of;
    std::vector<std::size_t> free_blocks;
    // Blocks handed out and blocks written, in order, over all inputs so far.
    std::size_t submitted = 0;
    std::size_t finished = 0;
    Queue queue;
    std::vector<std::jthread> workers;
};

ParallelConversion::ParallelConversion(Format format, unsigned threads, std::size_t line_capacity,
                                       bool small_inputs_inline)
    : pool_(std::make_unique<Pool>(format, threads, line_capacity, small_inputs_inline)) {}

ParallelConversion::~ParallelConversion() = default;

ParallelResult convert_in_parallel(Format format, int in_fd, OutputBuffer& out, OutputBuffer& err,
                                   unsigned threads, std::size_t line_capacity, bool records_before,
                                   std::string_view source) {
    ParallelConversion conversion(format, threads, line_capacity, false);
    return conversion.convert(in_fd, ParallelConversion::is_regular_file(in_fd), out, err,
                              records_before, source);
}

bool ParallelConversion::is_regular_file(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

ParallelResult ParallelConversion::convert(int in_fd, bool regular_file, OutputBuffer& out,
                                           OutputBuffer& err, bool records_before,
                                           std::string_view source) {
    Pool& pool = *pool_;
    const Format format = pool.format;
    const std::size_t line_capacity = pool.line_capacity;
    std::vector<Block>& blocks = pool.blocks;
    std::vector<std::size_t>& slot_of = pool.slot_of;
    std::vector<std::size_t>& free_blocks = pool.free_blocks;
    Queue& queue = pool.queue;
    std::size_t& submitted = pool.submitted;
    std::size_t& finished = pool.finished;
    const std::size_t first_of_input = submitted;

    ParallelResult result;
    bool written = records_before;                 // text records are separated by a blank line
    std::size_t largest_block = first_block_guess; // records and messages of one block
    const auto write_oldest = [&] {
        const std::size_t slot = slot_of[finished++ % blocks.size()];
        Block& block = blocks[slot];
        if (block.converted_here) {
            block.converted_here = false;
        } else {
            block.done.acquire();
        }
        std::string_view records = block.out.contents();
        if (!records.empty()) {
            if (format == Format::text && !written) {
                records.remove_prefix(1);
            }
            out.write_block(records);
            written = true;
        }
        if (!block.err.contents().empty()) {
            out.flush(); // records before a message reach a shared terminal first
            err.append(block.err.contents());
            err.flush();
        }
        result.all_converted = result.all_converted && block.all_converted;
        if (block.size <= 2 * block_input) { // a long line's block had no other beside it
            largest_block =
                std::max(largest_block, block.out.contents().size() + block.err.contents().size());
        }
        // What grew for long lines is given back.
        block.out.clear_and_shrink(block_output);
        block.err.clear_and_shrink(block_errors);
        if (block.room > block_input) {
            block.input = uninitialised_chars(block_input);
            block.room = block_input;
        }
        free_blocks.push_back(slot);
    };
    const auto write_blocks = [&] {
        while (finished < submitted) {
            write_oldest();
        }
        out.flush();
    };

    // A regular file never keeps a read waiting: asking whether it would costs a system call on
    // every block.
    const auto ready = [&] { return regular_file || input_ready(in_fd); };

    std::vector<char> carry; // the beginning of a line whose end is not read yet
    std::size_t next_line = 1;
    bool eof = false;
    bool skipping = false; // inside the rest of a line that was too long
    bool after_cr = false; // the lines so far ended in "\r"

    // Fills a block with whole lines, reading as far as the input allows without waiting but
    // waiting for at least one line; false when the input has no more.
    const auto fill = [&](Block& block) {
        // Room for what is carried over and a read of a whole block after it.
        const auto grow = [&](std::size_t room, std::size_t kept) {
            auto input = uninitialised_chars(room);
            std::copy(block.input.get(), block.input.get() + kept, input.get());
            block.input = std::move(input);
            block.room = room;
        };
        if (block.room < carry.size() + block_input) {
            block.input.reset();
            grow(carry.size() + block_input, 0);
        }
        std::copy(carry.begin(), carry.end(), block.input.get());
        std::size_t size = carry.size();
        std::size_t line_start = 0; // of the line not yet ended
        while (!eof) {
            if (line_start > 0 && (size >= block_input || !ready())) {
                break;
            }
            if (line_start == 0 && !ready()) {
                write_blocks(); // about to wait for input: what is converted goes out first
            }
            if (size == block.room) {
                grow(2 * block.room, size);
            }
            char* fresh = block.input.get() + size;
            // A block's worth at a time, and no more once a line has ended: the room that grew for
            // a long line is not filled with short ones, whose records are many times larger.
            const std::size_t want = line_start > 0 ? block_input - size : block_input;
            const ssize_t got = ::read(in_fd, fresh, std::min(block.room - size, want));
            if (got == 0) {
                eof = true;
                break;
            }
            if (got < 0) {
                if (errno != EINTR) {
                    result.read_error = errno;
                    eof = true;
                }
                continue;
            }
            auto fresh_size = static_cast<std::size_t>(got);
            if (skipping) {
                const char* line_end = find_line_end(fresh, fresh + fresh_size);
                if (line_end == nullptr) {
                    continue;
                }
                const auto dropped = static_cast<std::size_t>(line_end - fresh);
                std::memmove(fresh, line_end, fresh_size - dropped);
                fresh_size -= dropped;
                skipping = false;
            }
            if (const std::size_t after = after_last_line_end(fresh, fresh_size);
                after != std::string_view::npos) {
                line_start = size + after;
            }
            size += fresh_size;
            // A line longer than the capacity keeps one character more than that, so that it is
            // converted as too long, and the rest up to its end is dropped.
            if (size - line_start > line_capacity + 1) {
                size = line_start + line_capacity + 1;
                skipping = true;
            }
        }
        const std::size_t used = eof ? size : line_start;
        const char* lines = block.input.get();
        carry.assign(lines + used, lines + size);
        block.size = used;
        block.first_line = next_line;
        block.after_cr = after_cr;
        const std::string_view whole(lines, used);
        next_line += count_line_ends(whole, after_cr);
        if (used > 0) {
            const char last = lines[used - 1];
            after_cr = last == '\r';
            if (eof && last != '\n' && last != '\r') {
                ++next_line; // the last line has no line end
            }
        }
        return used > 0;
    };

    while (true) {
        const std::size_t in_flight =
            std::clamp(held_budget / largest_block, std::size_t{2}, blocks.size());
        while (submitted - finished >= in_flight) {
            write_oldest();
        }
        const std::size_t slot = free_blocks.back();
        free_blocks.pop_back();
        slot_of[submitted % blocks.size()] = slot;
        Block& block = blocks[slot];
        if (!fill(block)) {
            free_blocks.push_back(slot);
            break;
        }
        if (block.size > 2 * block_input) {
            // A long line (a block is the carry, less than a block, and a block's worth):
            // converted with no other block in flight, so that the records held stay within the
            // budget whatever the lines.
            write_blocks();
        }
        block.source = source;
        if (pool.small_inputs_inline && eof && submitted == first_of_input) {
            // The whole input in one block: converted here, without waking a thread. No block
            // is in flight, so the threads skip it.
            convert_block(format, block, line_capacity);
            block.converted_here = true;
            const std::lock_guard lock(queue.mutex);
            ++submitted;
            queue.submitted = submitted;
            queue.taken = submitted;
            continue;
        }
        pool.start_workers();
        {
            const std::lock_guard lock(queue.mutex);
            ++submitted;
            queue.submitted = submitted;
        }
        queue.ready.notify_one();
    }
    write_blocks();
    result.wrote_records = written;
    return result;
}

} // namespace esnconv
