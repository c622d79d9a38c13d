// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The places that esnconv's lines come from, as the command line gives them.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

namespace esnconv {

// One place that lines come from, in the order of the command line.
struct Item {
    enum class Kind { argument, standard_input, file } kind;
    std::string text;   // the identifier, or the file's name
    std::size_t number; // an argument's position among the IDs
};

// Whether the lines come from more than one source, so that records and messages say which:
// the arguments are one source however many there are, standard input one however often it is
// named, and each file one of its own.
[[nodiscard]] inline bool several_sources(std::span<const Item> items) {
    const auto any = [&](Item::Kind kind) {
        return std::ranges::any_of(items, [&](const Item& item) { return item.kind == kind; });
    };
    const auto files = std::ranges::count_if(
        items, [](const Item& item) { return item.kind == Item::Kind::file; });
    return static_cast<std::size_t>(any(Item::Kind::argument)) +
               static_cast<std::size_t>(any(Item::Kind::standard_input)) +
               static_cast<std::size_t>(files) >
           1;
}

} // namespace esnconv
