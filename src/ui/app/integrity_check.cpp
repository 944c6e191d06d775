// The database is read back whole through a read-only connection: every note row, live or in the
// trash, and every image row. A page that was overwritten or cut fails the read that reaches it,
// which names the damage ("database disk image is malformed"). Each kind of row is read on its own,
// so that a damaged page of notes does not hide one of the images.
#include "ui/app/integrity_check.h"

#include "store/store.h"

namespace tesmora::ui::app {

namespace {

// Notes read per query.
constexpr std::size_t rows_per_read = 2048;

} // namespace

Result<std::vector<std::string>> quick_check(const std::filesystem::path& dir)
{
    auto store = store::Store::open_read_only(dir);
    if (!store) return fail(std::move(store.error()));
    std::vector<std::string> problems;
    const auto note = [&](const Error& error) { problems.push_back(error.message()); };
    int64_t after = 0;
    for (;;) {
        auto page = store->listed_page(after, rows_per_read);
        if (!page) {
            note(page.error());
            break;
        }
        if (page->empty()) break;
        after = page->back().rowid;
        if (page->size() < rows_per_read) break;
    }
    if (auto counts = store->listed_counts(); !counts) note(counts.error());
    if (auto images = store->live_images(); !images) note(images.error());
    if (auto highest = store->highest_note_rev(); !highest) note(highest.error());
    if (auto tags = store->hashtag_counts(); !tags) note(tags.error());
    return problems;
}

} // namespace tesmora::ui::app
