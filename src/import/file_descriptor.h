#pragma once
// An open file descriptor, closed with its owner; and the unnamed temporary files that an import
// or an export keeps its large in-between data in.

#include "error/result.h"

#include <string_view>
#include <utility>

namespace tesmora::import {

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A file of the system's temporary folder, open for reading and writing, whose name is removed at
// once: nothing stays behind, whatever ends the process. `what` names it in the error.
Result<FileDescriptor> unnamed_temporary_file(std::string_view what);

} // namespace tesmora::import
