/*
 * Builds the list of import candidates from a folder, a zip archive or a single file. Folders are
 * walked with a stack of directory iterators, archives by recursion, and both filter on names
 * before reading anything. One ReadBudget passes through every read, and a refusal by it inside an
 * archive ends the whole collection, while a damaged entry only adds an error line. Streamed
 * candidates keep a path, plus an entry index when they lie in an archive, from which
 * open_streamed opens them later.
 */
#include "import/collect.h"

#include "import/read_budget.h"
#include "import/utf8_bytes.h"
#include "import/zip_archive.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <system_error>

namespace tesmora::import {

namespace fs = std::filesystem;

namespace {

// Touches only the bytes A to Z, so multi-byte UTF-8 sequences pass unchanged and the locale has
// no say.
std::string lower_ascii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

// A hidden file or folder (its name begins with '.'), or anything under "__MACOSX".
bool has_hidden_component(std::string_view name)
{
    std::string_view rest = name;
    while (true) {
        const std::size_t slash = rest.find('/');
        // Without a further slash the count is npos and the part is the whole rest, so the last
        // component is tested before the loop ends. A component "." or ".." counts as hidden too.
        const std::string_view part = rest.substr(0, slash);
        if ((!part.empty() && part.front() == '.') || part == "__MACOSX") return true;
        if (slash == std::string_view::npos) return false;
        rest.remove_prefix(slash + 1);
    }
}

std::string path_text(const fs::path& path)
{
    return utf8_text(path.string());
}

// The path from the root, links of the folders resolved, so that one file reached by two routes is
// still one location.
std::string location_of(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    // Resolves links in the part of the path that exists and normalises the remainder. If that
    // fails, the location falls back to a purely textual clean-up of the absolute path.
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return path_text(ec ? absolute.lexically_normal() : resolved);
}

// Archives in archives are read like archives in folders, down to this many archives around a
// file: far beyond any real export, and a bound on the archives held open at once.
constexpr std::size_t max_archive_nesting = 8;

// The entries of an open archive found at `location`. Entries of the archive at `path`, a file of
// its own, are left to be read as a stream where their kind asks for it; those of an archive held
// in memory are read whole.
Result<void> collect_archive(const ZipArchive& archive, const std::string& location,
                             const std::optional<fs::path>& path, std::size_t nesting, ReadBudget& budget,
                             CollectedFiles& collected)
{
    // Counts the names met in this one archive, since a zip may hold several entries of the same
    // name: two entries "a.md" get occurrences 1 and 2, which tells them apart although their
    // locations are equal.
    std::map<std::string, unsigned, std::less<>> seen;
    for (uint64_t i = 0; i < archive.size(); ++i) {
        auto entry = archive.entry(i);
        if (!entry) {
            // Without a readable entry there is no name to show, so the line gives its position,
            // counted from 1.
            collected.errors.push_back(fmt::format("#{}: {}", i + 1, entry.error().message()));
            continue;
        }
        const std::string& name = entry->name;
        if (name.ends_with('/') || name.ends_with('\\') || entry->symlink) continue;
        // Tested separately because "zip" is not among the importable extensions; the next line
        // would otherwise drop inner archives.
        const bool inner_archive = is_archive_name(name);
        if (!inner_archive && !is_importable_name(name)) continue;
        // The outermost archive has nesting 1, so archives down to level 8 are opened and one
        // found inside level 8 becomes an error line.
        if (inner_archive && nesting >= max_archive_nesting) {
            collected.errors.push_back(
                fmt::format("{}: archive trop profondément imbriquée / archive nested too deeply", name));
            continue;
        }
        ImportFile file{.mtime = std::nullopt,
                        .name = name,
                        .bytes = {},
                        .location = fmt::format("{}/{}", location, name),
                        .occurrence = inner_archive ? 1 : ++seen[name],
                        .streamed = std::nullopt,
                        .archive_entry = true};
        // Only an archive with a path can be reopened later. The same kind of entry in an
        // in-memory archive falls through and is read whole, because that archive is gone once
        // this call's caller moves on.
        if (!inner_archive && path && is_streamed_name(name)) {
            file.streamed = StreamedFile{.path = *path, .entry = i};
            collected.files.push_back(std::move(file));
            continue;
        }
        auto bytes = archive.read(i, budget);
        if (!bytes) {
            // A refused budget stops everything; any other read failure concerns this entry alone
            // and the loop goes on.
            if (budget.refused()) return fail(fmt::format("{}: {}", name, bytes.error().message()));
            collected.errors.push_back(fmt::format("{}: {}", name, bytes.error().message()));
            continue;
        }
        if (inner_archive) {
            auto inner = ZipArchive::open_bytes(std::move(*bytes));
            if (!inner) {
                collected.errors.push_back(fmt::format("{}: {}", name, inner.error().message()));
                continue;
            }
            // Passing no path marks the inner archive as held in memory. Its files get locations
            // such as "/x/outer.zip/inner.zip/a.md", and they join the same collected lists.
            auto read = collect_archive(*inner, file.location, std::nullopt, nesting + 1, budget, collected);
            // Each level puts its entry name in front, so the final message reads as a trail, for
            // example "inner.zip: a.md: ...".
            if (!read) return fail(fmt::format("{}: {}", name, read.error().message()));
            continue;
        }
        file.bytes = std::move(*bytes);
        collected.files.push_back(std::move(file));
    }
    return {};
}

Result<void> collect_zip(const fs::path& path, ReadBudget& budget, CollectedFiles& collected)
{
    auto archive = ZipArchive::open(path);
    if (!archive) return fail(archive.error());
    // Starts at nesting 1 and hands over the path, which is what lets entries of this archive be
    // streamed.
    return collect_archive(*archive, location_of(path), path, 1, budget, collected);
}

// A file of its own: read whole into the candidate, or, for a candidate read as a stream, only
// opened to see that it can be (a regular file within the budget).
Result<void> read_candidate(const fs::path& path, ReadBudget& budget, ImportFile& file)
{
    if (is_streamed_name(file.name)) {
        // The opened stream is dropped at the end of this statement; only the path is kept, and
        // open_streamed opens the file again when its content is wanted.
        if (auto opened = stream_regular_file(path, budget); !opened) return fail(opened.error());
        file.streamed = StreamedFile{.path = path, .entry = std::nullopt};
        return {};
    }
    auto bytes = read_regular_file(path, budget);
    if (!bytes) return fail(bytes.error());
    file.bytes = std::move(*bytes);
    return {};
}

std::optional<int64_t> mtime_millis(const fs::directory_entry& entry)
{
    std::error_code ec;
    const auto written = entry.last_write_time(ec);
    if (ec) return std::nullopt;
    // The file clock's epoch depends on the platform, so the time is converted to the system clock
    // before it is counted from 1970. Earlier times give no value.
    const auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
    if (since_epoch.count() < 0) return std::nullopt;
    return std::chrono::floor<std::chrono::milliseconds>(since_epoch).count();
}

Result<void> add_folder_file(const fs::path& root, const fs::directory_entry& entry, ReadBudget& budget,
                             CollectedFiles& collected)
{
    // Must come before the name filter below, which does not accept "zip".
    if (has_zip_extension(entry.path())) {
        if (auto inner = collect_zip(entry.path(), budget, collected); !inner) {
            return fail(fmt::format("{}: {}", path_text(entry.path().lexically_relative(root)),
                                    inner.error().message()));
        }
        return {};
    }
    fs::path relative = entry.path().lexically_relative(root);
    // lexically_relative yields an empty path when it can form no relative one; the full path then
    // serves as the name.
    if (relative.empty()) relative = entry.path();
    std::string name = path_text(relative);
    // Names use forward slashes from here on, as the hidden-component and "Items" tests split on
    // '/' only.
    std::ranges::replace(name, '\\', '/');
    // Checked before any read, so files that are not candidates neither use the budget nor cause
    // errors.
    if (!is_importable_name(name)) return {};

    ImportFile file{.mtime = mtime_millis(entry),
                    .name = std::move(name),
                    .bytes = {},
                    .location = location_of(entry.path())};
    if (auto read = read_candidate(entry.path(), budget, file); !read)
        return fail(fmt::format("{}: {}", file.name, read.error().message()));
    collected.files.push_back(std::move(file));
    return {};
}

// Depth-first, each folder's content right after its own entry, in the order the system lists
// them. Folders that cannot be opened are left out; links are never followed.
Result<CollectedFiles> collect_folder(const fs::path& root, ReadBudget& budget)
{
    CollectedFiles collected;
    std::vector<fs::directory_iterator> stack;
    std::error_code ec;
    stack.emplace_back(root, ec);
    // A root that cannot be opened gives an empty collection, not an error.
    if (ec) return collected;
    while (!stack.empty()) {
        fs::directory_iterator& it = stack.back();
        if (it == fs::directory_iterator()) {
            stack.pop_back();
            continue;
        }
        // The entry is copied and the iterator advanced before a subfolder is pushed: push_back
        // may move the stack's elements and leave the reference `it` dangling. The parent then
        // resumes at its next entry once the subfolder is done.
        const fs::directory_entry entry = *it;
        it.increment(ec);
        if (ec) {
            // An error while listing ends that folder's listing only.
            it = fs::directory_iterator();
            ec.clear();
        }
        // Describes a symbolic link itself and not its target, so links match neither branch below
        // and cannot lead the walk into a loop.
        const fs::file_status status = entry.symlink_status(ec);
        if (ec) {
            ec.clear();
            continue;
        }
        if (fs::is_directory(status)) {
            fs::directory_iterator inner(entry.path(), ec);
            if (ec) {
                ec.clear();
                continue;
            }
            stack.push_back(std::move(inner));
        } else if (fs::is_regular_file(status)) {
            if (auto added = add_folder_file(root, entry, budget, collected); !added)
                return fail(added.error());
        }
    }
    return collected;
}

} // namespace

std::optional<std::string> lower_extension(std::string_view name)
{
    // The last dot of the whole name counts, even one in a folder: "a.b/c" gives "b/c", which
    // matches no known extension, and "note." gives an empty text.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return lower_ascii(name.substr(dot + 1));
}

bool has_zip_extension(const fs::path& path)
{
    // The standard library sees no extension in a file named just ".zip", so such a file is not
    // taken for an archive.
    return lower_ascii(path.extension().string()) == ".zip";
}

bool is_archive_name(std::string_view name)
{
    // A name without a dot yields no value, which compares unequal to "zip".
    return !has_hidden_component(name) && lower_extension(name) == "zip";
}

Result<ReadSome> open_streamed(const StreamedFile& file, ReadBudget& budget)
{
    if (file.entry) return ZipArchive::stream_entry(file.path, *file.entry, budget);
    return stream_regular_file(file.path, budget);
}

bool is_streamed_name(std::string_view name)
{
    return lower_extension(name) == "enex";
}

bool is_importable_name(std::string_view name)
{
    if (has_hidden_component(name)) return false;
    const auto ext = lower_extension(name);
    if (!ext) return false;
    return *ext == "md" || *ext == "markdown" || *ext == "txt" || *ext == "json" || *ext == "enex";
}

bool is_outside_items_folder(std::string_view name)
{
    // Matches a whole folder name, case-sensitively, at any depth: "Items/a.md" and "x/Items/a.md"
    // are inside, "MyItems/a.md" and "items/a.md" are outside.
    return !name.starts_with("Items/") && name.find("/Items/") == std::string_view::npos;
}

void drop_items_folder_files(std::vector<ImportFile>& files)
{
    std::erase_if(files, [](const ImportFile& f) { return !is_outside_items_folder(f.name); });
}

Result<CollectedFiles> collect_import_files(const fs::path& path, ReadBudget& budget)
{
    std::error_code ec;
    // An error here counts as "not a folder", so a missing path goes on to the archive or file
    // branch and fails there with that read's message.
    if (fs::is_directory(path, ec)) return collect_folder(path, budget);
    CollectedFiles collected;
    if (has_zip_extension(path)) {
        if (auto done = collect_zip(path, budget, collected); !done) return fail(done.error());
        return collected;
    }
    // A file named directly skips the name filter: it becomes a candidate whatever its extension.
    ImportFile file{.mtime = std::nullopt,
                    .name = path_text(path.filename()),
                    .bytes = {},
                    .location = location_of(path)};
    if (auto read = read_candidate(path, budget, file); !read) return fail(read.error());
    collected.files.push_back(std::move(file));
    return collected;
}

} // namespace tesmora::import
