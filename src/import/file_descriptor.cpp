/*
 * Closes owned descriptors and makes temporary files whose name is already gone when the caller
 * receives them.
 */
#include "import/file_descriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace tesmora::import {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0) ::close(fd_);
}

Result<FileDescriptor> unnamed_temporary_file(std::string_view what)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    // mkostemp writes the name it picked over the six X's, so this must be a writable string, and
    // unlink then removes that name.
    std::string name = ((ec ? std::filesystem::path("/tmp") : folder) / "tesmora-XXXXXX").string();
    FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) return fail(Error(std::strerror(errno)).context("creating " + std::string(what)));
    ::unlink(name.c_str());
    return file;
}

} // namespace tesmora::import
