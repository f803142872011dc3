#pragma once
// Shared by the fuzz targets: a quiet log, a private data root and a check that stops the
// run (so libFuzzer keeps the input) when a parser breaks its own promise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/Log.h"

namespace fuzz {

// Parsers log what they refuse; thousands of runs a second must not all reach stderr.
inline void quietLog() { rt::setLogSink([](std::string_view) {}); }

// A fresh folder under the temporary folder, removed when the run ends.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tardimo-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchFolder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
