#include "parallel.hpp"

#include "converter.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <semaphore>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace esnconv {

namespace {

// What one thread makes of one block.
struct Part {
    std::string_view text; // whole lines; the last one may lack its line end at the input's end
    std::size_t first_line = 1;
    bool too_long = false; // text is the beginning of one line longer than the round buffer
    std::vector<char> out;
    std::vector<char> err;
    bool all_converted = true;
    std::binary_semaphore start{0};
    std::binary_semaphore done{0};
};

constexpr std::size_t part_buffer = std::size_t{1} << 16;
constexpr std::size_t block_per_thread = std::size_t{1} << 16;

void convert_part(Format format, Part& part, std::size_t line_capacity) {
    OutputBuffer out(part.out, part_buffer);
    OutputBuffer err(part.err, part_buffer);
    Converter converter(format, out, err);
    if (part.too_long) {
        converter.convert(Origin::line, part.first_line, part.text, true);
    }
    std::string_view rest = part.too_long ? std::string_view() : part.text;
    std::size_t number = part.first_line;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const bool too_long = line.size() > line_capacity; // as LineReader counts, with any "\r"
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        converter.convert(Origin::line, number++, too_long ? line.substr(0, line_capacity) : line,
                          too_long);
    }
    out.flush();
    err.flush();
    part.all_converted = converter.all_converted();
}

// Whether a read would return at once: a round is not held back waiting for a slow writer.
bool input_ready(int fd) {
    pollfd request{fd, POLLIN, 0};
    return ::poll(&request, 1, 0) > 0;
}

} // namespace

ParallelResult convert_in_parallel(Format format, int in_fd, OutputBuffer& out, OutputBuffer& err,
                                   unsigned threads, std::size_t line_capacity,
                                   bool records_before) {
    threads = std::max(threads, 1U);
    // Rounds of a few blocks per thread keep the results in cache and the threads busy while
    // the results before theirs are written; the buffer still holds a whole line of the
    // longest length.
    std::vector<char> buffer(std::max(threads * block_per_thread, line_capacity) + 1);
    std::vector<Part> parts(threads);
    // One thread per part for the whole run, started and awaited through the part's semaphores,
    // and stopped however this function is left.
    bool stopping = false;
    std::vector<std::jthread> workers;
    const auto stop_workers = [&] {
        stopping = true;
        for (Part& part : parts) {
            part.start.release();
        }
        workers.clear(); // joins
    };
    struct Stop {
        const decltype(stop_workers)& stop;
        ~Stop() { stop(); }
    } stop_at_exit{stop_workers};
    for (Part& part : parts) {
        workers.emplace_back([&] {
            while (true) {
                part.start.acquire();
                if (stopping) {
                    return;
                }
                convert_part(format, part, line_capacity);
                part.done.release();
            }
        });
    }
    std::size_t size = 0;      // bytes in buffer
    std::size_t next_line = 1; // number of the first line in buffer
    bool eof = false;
    bool skipping = false;         // inside the rest of a line that was too long
    bool written = records_before; // text records are separated by a blank line
    ParallelResult result;

    while (!eof || size > 0) {
        // Fill the buffer as far as the input allows without waiting, but wait for at least one
        // whole line.
        while (!eof && size < buffer.size()) {
            const bool have_line = std::memchr(buffer.data(), '\n', size) != nullptr;
            if (have_line && !input_ready(in_fd)) {
                break;
            }
            const ssize_t got = ::read(in_fd, buffer.data() + size, buffer.size() - size);
            if (got > 0) {
                size += static_cast<std::size_t>(got);
            } else if (got == 0) {
                eof = true;
            } else if (errno != EINTR) {
                result.read_error = errno;
                eof = true;
            }
        }
        if (skipping) {
            const auto* newline = static_cast<const char*>(std::memchr(buffer.data(), '\n', size));
            const std::size_t dropped =
                newline != nullptr ? static_cast<std::size_t>(newline - buffer.data()) + 1 : size;
            skipping = newline == nullptr && !eof;
            std::memmove(buffer.data(), buffer.data() + dropped, size - dropped);
            size -= dropped;
            continue;
        }

        // The lines to convert in this round, and what waits for the next.
        std::size_t used = size;
        bool one_long_line = false;
        if (!eof) {
            const char* last = nullptr;
            for (std::size_t i = size; i-- > 0;) {
                if (buffer[i] == '\n') {
                    last = buffer.data() + i;
                    break;
                }
            }
            if (last != nullptr) {
                used = static_cast<std::size_t>(last - buffer.data()) + 1;
            } else if (size == buffer.size()) {
                one_long_line = true;
                skipping = true;
            } else {
                continue;
            }
        }
        if (used == 0) {
            continue;
        }

        // Split at line ends into about equal parts.
        std::size_t parts_used = 0;
        if (one_long_line) {
            parts[0].text = std::string_view(buffer.data(), line_capacity);
            parts[0].first_line = next_line++;
            parts[0].too_long = true;
            parts_used = 1;
        } else {
            const std::string_view round(buffer.data(), used);
            std::size_t begin = 0;
            for (unsigned i = 0; i < threads && begin < used; ++i) {
                std::size_t end = used;
                if (i + 1 < threads) {
                    const std::size_t goal = begin + (used - begin) / (threads - i);
                    end = std::min(round.find('\n', std::max(goal, begin + 1) - 1), used - 1) + 1;
                }
                Part& part = parts[parts_used++];
                part.text = round.substr(begin, end - begin);
                part.first_line = next_line;
                part.too_long = false;
                next_line +=
                    static_cast<std::size_t>(std::count(part.text.begin(), part.text.end(), '\n'));
                begin = end;
            }
            if (eof && round.back() != '\n') {
                ++next_line; // the last line had no line end
            }
        }

        for (std::size_t i = 0; i < parts_used; ++i) {
            parts[i].out.clear();
            parts[i].err.clear();
            parts[i].start.release();
        }
        // Each part is written as soon as it and those before it are done, while later ones
        // are still converting.
        for (std::size_t i = 0; i < parts_used; ++i) {
            parts[i].done.acquire();
            const Part& part = parts[i];
            if (!part.out.empty()) {
                if (format == Format::text && written) {
                    out.push_back('\n');
                }
                out.append(std::string_view(part.out.data(), part.out.size()));
                written = true;
            }
            if (!part.err.empty()) {
                out.flush();
                err.append(std::string_view(part.err.data(), part.err.size()));
                err.flush();
            }
            result.all_converted = result.all_converted && part.all_converted;
            result.wrote_records = written;
        }
        out.flush();

        const std::size_t consumed = one_long_line ? size : used;
        std::memmove(buffer.data(), buffer.data() + consumed, size - consumed);
        size -= consumed;
    }
    return result;
}

} // namespace esnconv
