#pragma once
// A text read from a stream into a private file and mapped into memory: it reads as one string
// without being held in the heap, and the pages that its reader has passed are given back as the
// reading goes, so that a document of any size costs little memory to read through once.

#include "error/result.h"
#include "import/read_budget.h"

#include <cstddef>
#include <string_view>

namespace tesmora::import {

class SpooledText
{
public:
    // Copies what `source` gives, to its end, into an unnamed file of the system's temporary folder
    // (removed from its folder at once: nothing stays behind, whatever ends the process). The error
    // is the source's, or the system's text.
    static Result<SpooledText> from(const ReadSome& source);

    SpooledText(SpooledText&& other) noexcept;
    SpooledText& operator=(SpooledText&&) = delete;
    SpooledText(const SpooledText&) = delete;
    ~SpooledText();

    std::string_view text() const;
    // Gives back the memory of the pages wholly before `offset`; read again, they come back from
    // the file.
    void release_before(std::size_t offset);

private:
    SpooledText(int fd, void* map, std::size_t size) : fd_(fd), map_(map), size_(size) {}

    int fd_ = -1;
    void* map_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
};

} // namespace tesmora::import
