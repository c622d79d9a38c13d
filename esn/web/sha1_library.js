// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The JavaScript side of sha1_web.cpp: the module is created with a `sha1` function (a Uint8Array
// in, its 20-byte digest out), which the worker takes from @noble/hashes.
mergeInto(LibraryManager.library, {
  parvonite_web_sha1: function (data, size, digest) {
    const result = Module['sha1'](HEAPU8.subarray(data, data + size));
    if (result.length !== 20) {
      abort(`SHA-1 gave ${result.length} bytes`);
    }
    HEAPU8.set(result, digest);
  },
});
