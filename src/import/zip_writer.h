#pragma once
// Writing zip archives that are the same bytes for the same content: every entry is Deflate at
// level 6, dated 1980-01-01 00:00 and marked as a regular file with mode 0644.

#include "error/result.h"

#include <filesystem>
#include <list>
#include <memory>
#include <string>

struct zip;
struct zip_source;

namespace tesmora::import {

class ZipWriter
{
public:
    // Nothing is written until close(); the archive then replaces any file at the path.
    static Result<ZipWriter> create(const std::filesystem::path& path);

    // The entry's content is read from the file when the archive is closed; a large file is
    // compressed at once, on several threads.
    Result<void> add_file(const std::string& name, const std::filesystem::path& file);
    Result<void> add_bytes(const std::string& name, std::string bytes);
    // Compresses and writes every entry; the error is the archive writer's text.
    Result<void> close();

private:
    struct Discard
    {
        void operator()(zip* archive) const;
    };
    explicit ZipWriter(zip* archive) : archive_(archive) {}
    Result<void> add_source(const std::string& name, zip_source* source);

    std::unique_ptr<zip, Discard> archive_;
    std::list<std::string> held_; // contents of add_bytes, alive until close()
};

} // namespace tesmora::import
