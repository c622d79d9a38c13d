// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a pseudo-ESN, and an MEID's whole record, cannot be cheaper than: libcrypto's SHA-1 of the
// MEID's 7 bytes, called the usual way. SHA1_* are deprecated in OpenSSL 3 but what a caller would
// write; the baseline uses them.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

inline void bare_sha1_of_7_bytes(benchmark::State& state) {
    unsigned char bytes[7] = {0xA1, 0x00, 0x00, 0x00, 0x92, 0x96, 0xF2};
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes);
        SHA_CTX context;
        SHA1_Init(&context);
        SHA1_Update(&context, bytes, sizeof bytes);
        SHA1_Final(digest, &context);
        benchmark::DoNotOptimize(digest);
    }
}
