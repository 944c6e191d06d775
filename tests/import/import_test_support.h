#pragma once
// Helpers shared by the import tests: temporary folders, fixture files, a note collector standing
// in for the store, and zip archives built at run time.

#include "import/import_file.h"
#include "import/import_note.h"
#include "import/read_budget.h"
#include "import/zip_archive.h"
#include "import/zip_writer.h"
#include "records/records.h"

#include "../support/temp_dir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tesmora::import::testing {

namespace fs = std::filesystem;

using tesmora::testing::TempDir;

inline fs::path fixture(const std::string& relative)
{
    return fs::path(TESMORA_FIXTURES) / "import" / relative;
}

inline std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline ImportFile fixture_file(const std::string& relative, const std::string& name)
{
    return ImportFile{
        .mtime = std::nullopt, .name = name, .bytes = read_file(fixture(relative)), .location = {}};
}

// Stands in for the store: keeps every note handed over.
struct Collected
{
    std::vector<records::Note> notes;
    NoteSink sink()
    {
        return [this](records::Note note) -> Result<void> {
            notes.push_back(std::move(note));
            return {};
        };
    }
};

// A zip archive with these (name, content) entries, in order.
inline void make_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    fs::create_directories(path.parent_path());
    auto writer = ZipWriter::create(path);
    ASSERT_TRUE(writer) << writer.error().message();
    for (const auto& [name, bytes] : entries)
        ASSERT_TRUE(writer->add_bytes(name, bytes));
    const auto closed = writer->close();
    ASSERT_TRUE(closed) << closed.error().message();
}

// One entry of an archive built by make_zip_entries: sealed with a password (AES), or stored as
// is with one byte of its data changed afterwards, so that its checksum fails when it is read.
struct ZipEntrySpec
{
    std::string name;
    std::string bytes;
    bool encrypted = false;
    bool damaged = false;
};

// The entries in order; names may repeat (as some archivers write them) and every content must be
// found nowhere else in the archive.
inline void make_zip_entries(const fs::path& path, const std::vector<ZipEntrySpec>& entries)
{
    fs::create_directories(path.parent_path());
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr) << code;
    // The archive writer refuses a name twice: a repeated name is written as a stand-in of the same
    // length, put right in the written bytes afterwards (no checksum covers names).
    std::vector<std::pair<std::string, std::string>> renamed;
    for (const auto& entry : entries) {
        std::string name = entry.name;
        if (zip_name_locate(archive, name.c_str(), 0) >= 0) {
            name[0] = static_cast<char>('A' + renamed.size());
            ASSERT_LT(zip_name_locate(archive, name.c_str(), 0), 0) << name;
            renamed.emplace_back(name, entry.name);
        }
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.encrypted) {
            ASSERT_EQ(zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret"), 0)
                << zip_strerror(archive);
        }
        if (entry.damaged) {
            ASSERT_EQ(zip_set_file_compression(archive, at, ZIP_CM_STORE, 0), 0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0);
    std::string bytes = read_file(path);
    const auto replace_all = [&bytes](const std::string& from, const std::string& to) {
        for (std::size_t at = bytes.find(from); at != std::string::npos;
             at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
    };
    for (const auto& [stand_in, name] : renamed)
        replace_all(stand_in, name);
    for (const auto& entry : entries) {
        if (!entry.damaged) continue;
        const std::size_t at = bytes.find(entry.bytes);
        ASSERT_NE(at, std::string::npos) << entry.name;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The export document inside an archive, empty when there is none.
inline std::string read_zip_document(const fs::path& path)
{
    auto archive = ZipArchive::open(path);
    if (!archive) return {};
    const auto index = archive->find("tesmora-export.json");
    if (!index) return {};
    ReadBudget budget;
    auto bytes = archive->read(*index, budget);
    return bytes ? std::move(*bytes) : std::string();
}

// Every regular file under a folder as (relative name, content) entries, sorted by name.
inline std::vector<std::pair<std::string, std::string>> folder_entries(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file())
            entries.emplace_back(e.path().lexically_relative(folder).string(), read_file(e.path()));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

inline int64_t utc_ms(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0, int ms = 0)
{
    using namespace std::chrono;
    const auto days = sys_days(year_month_day{year(y), month(m), day(d)}).time_since_epoch().count();
    return ((static_cast<int64_t>(days) * 24 + hh) * 60 + mm) * 60000 + ss * 1000 + ms;
}

} // namespace tesmora::import::testing
