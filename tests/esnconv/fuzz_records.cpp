// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for esnconv's line splitting and record writing: any bytes as standard input,
// read with a small line capacity (the first byte picks it) so that overlong lines and refills
// of the buffer come often, converted by the line reader in CSV, TSV and JSON, and in one of the
// formats (the first byte picks it) also by the threads of convert_in_parallel. Checks that every
// JSON record is valid JSON (nlohmann's parser, which also rejects bad UTF-8 and raw control
// characters), that every CSV and TSV record has the header's number of fields, that each record
// carries its line's number and input (in CSV and TSV, as it is when it needs no escape), that no
// CSV or TSV field holds a control byte or starts like a spreadsheet formula, and that the threads
// write exactly what the line reader's conversion writes.

#include "esn/text.hpp"
#include "esn/write_all.hpp"
#include "esnconv/converter.hpp"
#include "esnconv/line_reader.hpp"
#include "esnconv/output.hpp"
#include "esnconv/parallel.hpp"
#include "esnconv/records.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_records: %s\n", what);
        std::abort();
    }
}

// The bytes as a file that reads like standard input redirected from a file.
class MemoryFile {
  public:
    explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("fuzz_records", 0)) {
        require(fd_ >= 0, "memfd_create failed");
        require(esn::write_all(fd_, bytes), "write to the memory file failed");
        rewind();
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { ::close(fd_); }
    void rewind() const { require(::lseek(fd_, 0, SEEK_SET) == 0, "lseek failed"); }
    [[nodiscard]] int fd() const { return fd_; }

  private:
    int fd_;
};

struct ReadLine {
    std::size_t number;
    std::string text;
    bool too_long;
};

struct Output {
    std::string out;
    std::string err;
};

constexpr std::size_t echoed_when_too_long = 64;

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Converts line by line, as esnconv does with one job; the lines are kept for the checks.
Output convert_lines(esnconv::Format format, const MemoryFile& file, std::size_t capacity,
                     std::vector<ReadLine>* lines) {
    esnconv::OutputBuffer out(256);
    esnconv::OutputBuffer err(256);
    {
        esnconv::Converter converter(format, out, err);
        converter.begin();
        esnconv::LineReader reader(file.fd(), capacity, {});
        esnconv::Line line;
        std::size_t previous = 0;
        while (reader.next(line)) {
            require(line.number == previous + 1, "lines not numbered one after another");
            previous = line.number;
            require(line.text.size() <= capacity, "a line longer than the capacity");
            require(line.text.find('\n') == std::string_view::npos, "a line holds a line feed");
            if (lines != nullptr) {
                lines->push_back({line.number, std::string(line.text), line.too_long});
            }
            converter.convert(esnconv::Origin::line, line.number, line.text, line.too_long);
        }
        require(reader.error_number() == 0, "reading the memory file failed");
    }
    return {std::string(out.contents()), std::string(err.contents())};
}

Output convert_threads(esnconv::Format format, const MemoryFile& file, std::size_t capacity) {
    esnconv::OutputBuffer out(256);
    esnconv::OutputBuffer err(256);
    esnconv::Converter converter(format, out, err);
    converter.begin();
    const esnconv::ParallelResult result = esnconv::convert_in_parallel(
        format, file.fd(), out, err, 2, capacity, converter.wrote_records());
    require(result.read_error == 0, "reading the memory file failed");
    return {std::string(out.contents()), std::string(err.contents())};
}

// The lines that give a record, with the input that the record echoes.
struct Expected {
    std::size_t number;
    std::string input;
    bool too_long;
};

std::vector<Expected> expected_records(const std::vector<ReadLine>& lines) {
    std::vector<Expected> records;
    for (const ReadLine& line : lines) {
        if (line.too_long) {
            records.push_back({line.number, line.text.substr(0, echoed_when_too_long), true});
        } else if (!is_blank(line.text)) {
            records.push_back({line.number, line.text, false});
        }
    }
    return records;
}

// Whether text is UTF-8 as JSON takes it (no overlong forms, surrogates or code points past
// U+10FFFF): then a record holds it as it is, else with U+FFFD for what is not.
bool valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = esn::decode_utf8(text).length;
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

void check_json(const std::string& out, const std::vector<Expected>& expected) {
    std::size_t record = 0;
    std::string_view rest(out);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        require(end != std::string_view::npos, "a JSON record without its line end");
        const auto json = nlohmann::json::parse(rest.substr(0, end), nullptr, false);
        require(!json.is_discarded(), "a JSON record that is not valid JSON");
        require(json.is_object(), "a JSON record that is not an object");
        require(record < expected.size(), "more JSON records than lines to convert");
        const Expected& line = expected[record++];
        require(json.contains("line") && json["line"].is_number_unsigned() &&
                    json["line"].get<std::size_t>() == line.number,
                "a JSON record with the wrong line number");
        require(json.contains("kind") && json["kind"].is_string(), "a JSON record without kind");
        const auto kind = json["kind"].get<std::string>();
        require(kind == "ESN" || kind == "MEID" || kind == "IMEI" || kind == "IMEISV" ||
                    kind == "EID" || kind == "error",
                "a JSON record of no kind");
        // An EID's record holds its number and nothing of the other kinds'.
        require(kind != "EID" || (json.contains("eid") && json["eid"]["number"].is_string() &&
                                  json["eid"]["number"].get<std::string>().size() == 32 &&
                                  !json.contains("esn") && !json.contains("meid")),
                "an EID record without its number");
        require(!line.too_long || kind == "error", "an overlong line converted");
        require(json.contains("input") && json["input"].is_string(), "a JSON record without input");
        if (valid_utf8(line.input)) {
            require(json["input"].get<std::string>() == line.input,
                    "a JSON record whose input is not the line's");
        }
        rest.remove_prefix(end + 1);
    }
    require(record == expected.size(), "fewer JSON records than lines to convert");
}

// RFC 4180 records: fields separated by commas, quoted fields with doubled quotes, records ending
// at a line feed outside quotes.
std::vector<std::vector<std::string>> parse_csv(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    bool was_quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            require(field.empty() && !was_quoted, "a CSV quote inside a field");
            quoted = true;
            was_quoted = true;
        } else if (c == ',' || c == '\n') {
            fields.push_back(std::move(field));
            field.clear();
            was_quoted = false;
            if (c == '\n') {
                records.push_back(std::move(fields));
                fields.clear();
            }
        } else {
            require(!was_quoted, "CSV text after a closing quote");
            field += c;
        }
    }
    require(!quoted && field.empty() && fields.empty(), "CSV output that does not end a record");
    return records;
}

// Whether a field would be shown as it stands: printable ASCII but the backslash (and, in TSV,
// the quote), not starting like a formula.
bool needs_no_escape(std::string_view text, bool tsv) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '\\' || (tsv && c == '"')) {
            return false;
        }
    }
    // A sign after blanks is a formula too, once a spreadsheet has trimmed them.
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ||
           std::string_view("=+-@").find(text[first]) == std::string_view::npos;
}

void check_fields_are_safe(const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        for (const char c : field) {
            const auto byte = static_cast<unsigned char>(c);
            require(byte >= 0x20 && byte != 0x7F, "a CSV or TSV field with a control byte");
        }
        require(field.empty() ||
                    std::string_view("=+-@").find(field.front()) == std::string_view::npos,
                "a CSV or TSV field that a spreadsheet takes for a formula");
    }
}

void check_delimited(const std::vector<std::vector<std::string>>& records,
                     const std::vector<Expected>& expected, bool tsv) {
    require(!records.empty(), "CSV without its header");
    const std::size_t columns = records.front().size();
    require(columns == 20 && records.front().front() == "line", "a CSV header of the wrong form");
    require(records.size() == expected.size() + 1, "CSV records not one for each line");
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto& fields = records[i];
        const Expected& line = expected[i - 1];
        require(fields.size() == columns, "a CSV record without the header's number of fields");
        require(fields[0] == std::to_string(line.number), "a CSV record with the wrong line");
        require(fields[1] == "ESN" || fields[1] == "MEID" || fields[1] == "IMEI" ||
                    fields[1] == "IMEISV" || fields[1] == "EID" || fields[1] == "error",
                "a CSV record of no kind");
        require(!line.too_long || fields[1] == "error", "an overlong line converted");
        require(!needs_no_escape(line.input, tsv) || fields[2] == line.input,
                "a CSV record whose input is not the line's");
        check_fields_are_safe(fields);
    }
}

void check_csv(const std::string& out, const std::vector<Expected>& expected) {
    check_delimited(parse_csv(out), expected, false);
}

void check_tsv(const std::string& out, const std::vector<Expected>& expected) {
    std::vector<std::vector<std::string>> records;
    std::string_view rest(out);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        require(end != std::string_view::npos, "a TSV record without its line end");
        std::vector<std::string> fields(1);
        for (const char c : rest.substr(0, end)) {
            if (c == '\t') {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        records.push_back(std::move(fields));
        rest.remove_prefix(end + 1);
    }
    check_delimited(records, expected, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The capacity above the echo of an overlong line, so that both ways of cutting it echo the
    // same. The threads run for one format an input: setting them up costs more than the rest.
    const std::size_t capacity = echoed_when_too_long + 1 + (data[0] & 63);
    constexpr esnconv::Format formats[] = {esnconv::Format::csv, esnconv::Format::json,
                                           esnconv::Format::text, esnconv::Format::tsv};
    const esnconv::Format threaded = formats[data[0] >> 6];
    const MemoryFile file(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    std::vector<ReadLine> lines;
    const Output csv = convert_lines(esnconv::Format::csv, file, capacity, &lines);
    const std::vector<Expected> expected = expected_records(lines);
    check_csv(csv.out, expected);
    file.rewind();
    const Output json = convert_lines(esnconv::Format::json, file, capacity, nullptr);
    check_json(json.out, expected);
    file.rewind();
    const Output tsv = convert_lines(esnconv::Format::tsv, file, capacity, nullptr);
    check_tsv(tsv.out, expected);

    file.rewind();
    const Output by_lines = threaded == esnconv::Format::csv    ? csv
                            : threaded == esnconv::Format::json ? json
                            : threaded == esnconv::Format::tsv
                                ? tsv
                                : convert_lines(threaded, file, capacity, nullptr);
    file.rewind();
    const Output by_threads = convert_threads(threaded, file, capacity);
    require(by_threads.out == by_lines.out, "the threads wrote other records than one reader");
    require(by_threads.err == by_lines.err, "the threads reported other errors than one reader");
    return 0;
}
