#pragma once
// The database of a data directory and the files SQLite keeps beside it (its write-ahead log and
// shared memory). Nothing but SQLite opens them: closing any descriptor of one of these files
// drops every POSIX lock the process holds on it, SQLite's own included.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tesmora::store {

// The database file of the data directory `dir`.
std::filesystem::path database_file(const std::filesystem::path& dir);

// Gives the database file `db` and its companions owner access only, by path. SQLite creates the
// log and the shared memory with the mode of the database file, so tightening that one before the
// first statement covers them; the files of an older install are tightened too.
void make_database_files_private(const std::filesystem::path& db);

// Whether `path` names the database of `dir` or one of its companions, under any name: nothing may
// be written over them, and opening them outside SQLite is already harmful.
bool is_database_file(const std::filesystem::path& dir, const std::filesystem::path& path);

// The write-ahead log of the database file `db`.
std::filesystem::path log_file(const std::filesystem::path& db);

// The device and inode of a file (or folder); none when it cannot be found.
using FileIdentity = std::array<uint64_t, 2>;
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// The device and inode of the data directory and of its database file: a folder deleted or
// replaced, or another database moved in over this one, changes them, while the connections opened
// before go on reading and writing the files they opened, which nobody else sees any more. None
// when either cannot be found.
using FolderIdentity = std::array<uint64_t, 4>;
std::optional<FolderIdentity> data_folder_identity(const std::filesystem::path& dir);

} // namespace tesmora::store
