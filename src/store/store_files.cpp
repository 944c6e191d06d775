#include "store/store_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tesmora::store {

namespace {

Error file_error(const char* what, const std::filesystem::path& path)
{
    return Error(std::strerror(errno)).context(std::string(what) + " " + path.string());
}

} // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path)
{
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(file_error("reading", path));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(file_error("reading", path));
    return bytes;
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes)
{
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail(file_error("writing", path));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return fail(file_error("writing", path));
    return {};
}

} // namespace tesmora::store
