#include "store/database_files.h"

#include <system_error>

#include <sys/stat.h>

namespace tesmora::store {

namespace fs = std::filesystem;

namespace {

// The database file, then its write-ahead log and shared-memory files, by the suffix of each.
constexpr const char* suffixes[] = {"", "-wal", "-shm"};

fs::path with_suffix(const fs::path& db, const char* suffix)
{
    fs::path file = db;
    file += suffix;
    return file;
}

} // namespace

fs::path database_file(const fs::path& dir)
{
    return dir / "tesmora.db";
}

void make_database_files_private(const fs::path& db)
{
    // A file that is not there (no log yet) has nothing to hide; one made later is made private
    // by the next open.
    for (const char* suffix : suffixes)
        (void)::chmod(with_suffix(db, suffix).c_str(), 0600);
}

bool is_database_file(const fs::path& dir, const fs::path& path)
{
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(path, ec);
    for (const char* suffix : suffixes) {
        const fs::path file = with_suffix(database_file(dir), suffix);
        std::error_code ignored;
        // The same name, or another name of the same file (a hard link): both only looked up.
        if (!ec && fs::weakly_canonical(file, ignored) == wanted) return true;
        if (fs::equivalent(file, path, ignored)) return true;
    }
    return false;
}

fs::path log_file(const fs::path& db)
{
    return with_suffix(db, "-wal");
}

std::optional<FileIdentity> file_identity(const fs::path& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

std::optional<FolderIdentity> data_folder_identity(const fs::path& dir)
{
    const auto folder = file_identity(dir);
    const auto database = folder ? file_identity(database_file(dir)) : std::nullopt;
    if (!database) return std::nullopt;
    return FolderIdentity{(*folder)[0], (*folder)[1], (*database)[0], (*database)[1]};
}

} // namespace tesmora::store
