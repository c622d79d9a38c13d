// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esnconv/parallel.hpp"

#include "esnconv/converter.hpp"
#include "esnconv/line_reader.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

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
constexpr std::size_t spare_blocks = 3;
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
    bool converted = false;  // and not yet written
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

// How long a thread that has no block looks for one before it sleeps: a few blocks' reading, and
// short, as on a busy machine a thread that spins keeps the reading one from a core.
constexpr std::chrono::microseconds spin_time{20};

// A moment's rest in a loop that waits for another thread.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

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

// The reading thread fills blocks and hands them over; the threads take them in input order, and
// the one that finishes the oldest block not yet written writes it and every finished one after
// it, so that no thread waits for another to write. A thread that finds no block looks for one a
// while and then sleeps; a sleeper is woken only when more blocks wait than threads look for
// them, mostly by a thread that has just taken one, so that the reading thread seldom pays for a
// wake-up.
struct ParallelConversion::Pool {
    Pool(Format format, unsigned threads, std::size_t line_capacity, bool small_inputs_inline)
        : format(format), line_capacity(line_capacity), small_inputs_inline(small_inputs_inline),
          // A block for each thread and three more: one filled while the others convert, one
          // waiting for a thread, one written. More only hold more memory, and touching it, and
          // giving it back at the end, costs more than the slack they leave a thread that falls
          // behind; and threads only as many as leave those three.
          blocks(
              std::min(static_cast<std::size_t>(std::max(threads, 1U)) + spare_blocks, max_blocks)),
          threads(
              std::min(std::max(threads, 1U), static_cast<unsigned>(blocks.size() - spare_blocks))),
          slot_of(blocks.size()) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            free_blocks.push_back(blocks.size() - 1 - i);
        }
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { stop_workers(); }

    // Each thread starts two more before it takes a block, as a tree: the first block waits for
    // one thread to be made, not for all of them, the reading thread makes only one, and all run
    // after a few rounds rather than one round each.
    void start_workers() {
        if (!workers.empty()) {
            return;
        }
        workers.resize(threads);
        workers[0] = std::jthread([this] { start_worker(0); });
    }
    void start_worker(std::size_t i) {
        for (const std::size_t next : {2 * i + 1, 2 * i + 2}) {
            if (next < workers.size()) {
                workers[next] = std::jthread([this, next] { start_worker(next); });
            }
        }
        work();
    }
    void stop_workers() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        work_ready.notify_all();
        // In order: a thread is joined only after the one that made it, which comes before.
        for (std::jthread& worker : workers) {
            if (worker.joinable()) {
                worker.join();
            }
        }
        workers.clear();
    }

    void work() {
        while (true) {
            std::size_t index = 0;
            if (!claim(index)) {
                if (!spin_for_block() && !sleep_for_block()) {
                    return;
                }
                continue;
            }
            // More blocks wait than threads look for one: another sleeper is woken by this
            // thread, not by the reading one, which has no time to spare.
            wake_if_behind();
            Block& block = blocks[slot_of[index % blocks.size()]];
            convert_block(format, block, line_capacity);
            std::unique_lock lock(mutex);
            block.converted = true;
            write_converted(lock);
        }
    }

    // Takes the next block handed over, if any, without the lock.
    bool claim(std::size_t& index) {
        index = taken.load();
        while (index < published.load()) {
            if (taken.compare_exchange_weak(index, index + 1)) {
                return true;
            }
        }
        return false;
    }

    // Looks for a block a little without sleeping: the reading thread hands them over faster
    // than a thread converts one, so the wait is mostly short, and waking a sleeper costs the
    // reading thread as much as reading a block. Whether one is there.
    bool spin_for_block() {
        ++spinning;
        const auto until = std::chrono::steady_clock::now() + spin_time;
        bool found = false;
        for (unsigned i = 1;; ++i) {
            if (taken.load(std::memory_order_relaxed) < published.load(std::memory_order_relaxed)) {
                found = true;
                break;
            }
            pause();
            if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) {
                break;
            }
        }
        --spinning;
        return found;
    }

    // Sleeps until a block is handed over; false when the threads are to stop.
    bool sleep_for_block() {
        std::unique_lock lock(mutex);
        // Counted before looking, so that the reading thread, which hands over first and counts
        // the sleepers after, either sees this one or has its block seen.
        ++sleeping;
        work_ready.wait(lock, [&] { return stopping || taken.load() < published.load(); });
        --sleeping;
        return !stopping;
    }

    void wake_if_behind() {
        if (sleeping.load() > 0 && published.load() - taken.load() > spinning.load()) {
            // Under the lock, so that a thread about to sleep is either asleep or sees the block.
            { const std::lock_guard lock(mutex); }
            work_ready.notify_one();
        }
    }

    // Hands over the block just filled, whose slot_of entry is set.
    void submit(std::size_t count) {
        published.store(count);
        wake_if_behind();
    }

    // Writes the oldest blocks while they are converted, unless another thread does already.
    void write_converted(std::unique_lock<std::mutex>& lock) {
        if (writing) {
            return;
        }
        writing = true;
        while (finished < published.load()) {
            const std::size_t slot = slot_of[finished % blocks.size()];
            Block& block = blocks[slot];
            if (!block.converted) {
                break;
            }
            lock.unlock();
            const std::size_t held = write_block(block);
            lock.lock();
            block.converted = false;
            free_block(slot, held);
            ++finished;
            if (reader_waiting && published.load() - finished <= reader_target) {
                reader_woken.notify_one();
            }
        }
        writing = false;
    }

    // Writes a block's records and messages to the input's output, and makes the block ready for
    // reuse; what the block held. Called by one thread at a time, in input order.
    std::size_t write_block(Block& block) {
        std::string_view records = block.out.contents();
        if (!records.empty()) {
            if (format == Format::text && !written) {
                records.remove_prefix(1);
            }
            out->write_block(records);
            written = true;
        }
        if (!block.err.contents().empty()) {
            out->flush(); // records before a message reach a shared terminal first
            err->append(block.err.contents());
            err->flush();
        }
        all_converted = all_converted && block.all_converted;
        // A long line's block had no other beside it, so its size does not limit the others.
        const std::size_t held = block.size <= 2 * block_input
                                     ? block.out.contents().size() + block.err.contents().size()
                                     : 0;
        // What grew for long lines is given back.
        block.out.clear_and_shrink(block_output);
        block.err.clear_and_shrink(block_errors);
        if (block.room > block_input) {
            block.input = uninitialised_chars(block_input);
            block.room = block_input;
        }
        return held;
    }

    // Under the lock, or on the reading thread while no block is with the threads.
    void free_block(std::size_t slot, std::size_t held) {
        free_blocks.push_back(slot);
        largest_block = std::max(largest_block, held);
    }

    // The reading thread waits until at most target blocks are in flight.
    void wait_for_room(std::size_t target) {
        std::unique_lock lock(mutex);
        reader_target = target;
        reader_waiting = true;
        reader_woken.wait(lock, [&] { return published.load() - finished <= target; });
        reader_waiting = false;
    }

    const Format format;
    const std::size_t line_capacity;
    const bool small_inputs_inline;
    std::vector<Block> blocks;
    const unsigned threads;

    std::mutex mutex; // guards what follows, but for what the comments say
    std::condition_variable work_ready;
    std::condition_variable reader_woken;
    // The block of each one in flight, by its number modulo the blocks: a block written is taken
    // again first, so that when fewer are in flight than there are, the others are never
    // touched and hold no memory.
    std::vector<std::size_t> slot_of;
    std::vector<std::size_t> free_blocks;
    // Blocks filled (the reading thread's own), handed over, taken by a thread (these two
    // without the lock), and written, in order, over all inputs so far.
    std::size_t submitted = 0;
    std::atomic<std::size_t> published{0};
    std::atomic<std::size_t> taken{0};
    std::size_t finished = 0;
    std::atomic<std::size_t> sleeping{0}; // threads waiting for a block
    std::atomic<std::size_t> spinning{0}; // threads looking for one without sleeping
    bool writing = false;                 // a thread is writing blocks
    bool reader_waiting = false;
    std::size_t reader_target = 0; // the reading thread is woken when this many are in flight
    bool stopping = false;
    // Records and messages of the largest block of short lines written in this input, or 0.
    std::size_t largest_block = 0;

    // The input's output, set before its first block is handed over; then its own only by the
    // thread that writes, and the caller's again once every block is written.
    OutputBuffer* out = nullptr;
    OutputBuffer* err = nullptr;
    bool written = false; // text records are separated by a blank line
    bool all_converted = true;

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
    return conversion.convert(in_fd, out, err, records_before, source);
}

ParallelResult ParallelConversion::convert(int in_fd, OutputBuffer& out, OutputBuffer& err,
                                           bool records_before, std::string_view source) {
    Pool& pool = *pool_;
    std::vector<Block>& blocks = pool.blocks;
    // Every block of inputs before is written: the output state is this thread's until the first
    // block is handed over.
    pool.out = &out;
    pool.err = &err;
    pool.written = records_before;
    pool.all_converted = true;
    pool.largest_block = 0;
    bool handed_over = false; // a block of this input to the threads

    ParallelResult result;
    // What the input is, asked only once a read has come short and more may follow: a small file
    // read whole by its first read is never asked about, which would cost as much as reading it.
    enum class Kind { unknown, regular, terminal, other };
    Kind kind = Kind::unknown;
    const auto kind_of_input = [&] {
        if (kind == Kind::unknown) {
            struct stat status {};
            if (::fstat(in_fd, &status) == 0 && S_ISREG(status.st_mode)) {
                kind = Kind::regular;
            } else {
                kind = ::isatty(in_fd) != 0 ? Kind::terminal : Kind::other;
            }
        }
        return kind;
    };
    // A regular file never keeps a read waiting: asking whether it would costs a system call on
    // every block.
    const auto ready = [&] { return kind_of_input() == Kind::regular || input_ready(in_fd); };
    // The input's first read came short: its lines are all there is for now, or all there is.
    bool short_start = false;
    bool first_read = true;

    std::vector<char> carry; // the beginning of a line whose end is not read yet
    std::size_t next_line = 1;
    bool eof = false;
    bool skipping = false; // inside the rest of a line that was too long
    bool after_cr = false; // the lines so far ended in "\r"

    // Fills a block with whole lines, reading as far as the input allows without waiting but
    // waiting for at least one line; false when the input has no more. What is converted meanwhile
    // is written by the threads, so a reader waiting for input has its records.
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
            if (line_start > 0 && (size >= block_input || short_start || !ready())) {
                break;
            }
            if (size == block.room) {
                grow(2 * block.room, size);
            }
            char* fresh = block.input.get() + size;
            // A block's worth at a time, and no more once a line has ended: the room that grew for
            // a long line is not filled with short ones, whose records are many times larger.
            const std::size_t want = line_start > 0 ? block_input - size : block_input;
            const std::size_t asked = std::min(block.room - size, want);
            const ssize_t got = ::read(in_fd, fresh, asked);
            short_start = first_read && got > 0 && static_cast<std::size_t>(got) < asked;
            first_read = first_read && got < 0;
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
            if (size - line_start > pool.line_capacity + 1) {
                size = line_start + pool.line_capacity + 1;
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
        std::size_t slot = 0;
        {
            // Until a block of this input is handed over, none is with the threads and every one
            // of the inputs before is written (this thread saw so under the lock): the blocks are
            // this thread's alone, and the lock is not needed to take one.
            std::unique_lock lock(pool.mutex, std::defer_lock);
            if (handed_over) {
                lock.lock();
                const std::size_t in_flight = std::clamp(
                    held_budget / (pool.largest_block > 0 ? pool.largest_block : first_block_guess),
                    std::size_t{2}, blocks.size());
                if (pool.submitted - pool.finished >= in_flight) {
                    // Woken when a quarter are written, not for every block.
                    lock.unlock();
                    pool.wait_for_room(in_flight - std::max<std::size_t>(1, in_flight / 4));
                    lock.lock();
                }
            }
            slot = pool.free_blocks.back();
            pool.free_blocks.pop_back();
            pool.slot_of[pool.submitted % blocks.size()] = slot;
        }
        Block& block = blocks[slot];
        if (!fill(block)) {
            std::unique_lock lock(pool.mutex, std::defer_lock);
            if (handed_over) {
                lock.lock();
            }
            pool.free_blocks.push_back(slot);
            break;
        }
        if (block.size > 2 * block_input) {
            // A long line (a block is the carry, less than a block, and a block's worth):
            // converted with no other block in flight, so that the records held stay within the
            // budget whatever the lines.
            pool.wait_for_room(0);
        }
        block.source = source;
        // Converted and written here, without waking a thread, while no block of the input is
        // with the threads: the whole input (a small file), the lines of a first read that came
        // short (a small file, or a pipe's first lines), and every block of a terminal, whose
        // user waits for each line's record.
        if (pool.small_inputs_inline && !handed_over &&
            (eof || std::exchange(short_start, false) || kind_of_input() == Kind::terminal)) {
            convert_block(pool.format, block, pool.line_capacity);
            pool.free_block(slot, pool.write_block(block));
            // Written out already, before the next read, which may wait.
            if (eof) {
                break;
            }
            continue;
        }
        handed_over = true;
        pool.start_workers();
        pool.submit(++pool.submitted);
    }
    if (handed_over) {
        pool.wait_for_room(0);
    }
    out.flush();
    result.all_converted = pool.all_converted;
    result.wrote_records = pool.written;
    return result;
}

} // namespace esnconv
