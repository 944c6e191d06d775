#pragma once
// Pieces shared by the fuzz targets: the input as text, a data directory with an open store that
// lives as long as the process, and the input written to a file for readers that take a path.

#include "store/store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace tesmora::fuzz {

inline std::string_view text_of(const uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A temporary folder of the process, removed when it ends.
inline const std::filesystem::path& scratch_dir()
{
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesmora-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_dir(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// One store for the whole run; each input's writes are rolled back by the target.
inline store::Store& scratch_store()
{
    static store::Store store = [] {
        auto opened = store::Store::open(scratch_dir() / "data");
        if (!opened) std::abort();
        return std::move(*opened);
    }();
    return store;
}

// Runs `work` inside a write transaction that is always rolled back, so that no input leaves
// anything in the store for the next one.
template <typename Work> void rolled_back(store::Store& store, Work work)
{
    (void)store.write_transaction([&]() -> Result<void> {
        work();
        return fail("rolled back");
    });
}

// The bytes as a file of the scratch folder, for readers that open a path.
inline std::filesystem::path as_file(std::string_view bytes, const char* name)
{
    const std::filesystem::path path = scratch_dir() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace tesmora::fuzz
