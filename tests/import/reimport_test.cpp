// Importing a note again over what was done to it since its last import: the import rewrites only
// what changed in the file, merges by lines when both changed, and keeps the file's version as a
// conflict copy where both changed the same lines or where nothing tells which side changed.
#include "import/import_merge.h"
#include "import/import_note.h"
#include "import/import_report.h"
#include "records/uuid.h"
#include "store/store.h"
#include "sync/note_merge.h"

#include "import_test_support.h"

#include <functional>

namespace tesmora::import {
namespace {

using records::Note;

constexpr const char* key = "md:~0123456789abcdef/note.md";

Note from_file(const std::string& body, int64_t time = 1000)
{
    Note n;
    n.id = records::new_uuid();
    n.title = "note";
    n.body = body;
    n.source = key;
    n.created = time;
    n.modified = time;
    return n;
}

// A store of its own for each case.
struct CaseStore
{
    testing::TempDir dir;
    store::Store db = store::Store::open(dir.path()).value();

    Note stored() const
    {
        auto found = db.note_by_source(key);
        EXPECT_TRUE(found && found->has_value());
        return found && found->has_value() ? **found : Note{};
    }

    // Every note but the imported one, as title and body.
    std::vector<std::pair<std::string, std::string>> others() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        const auto all = db.notes_since(0, 1000);
        for (const auto& [rev, n] : *all) {
            if (n.source != key) out.emplace_back(n.title, n.body);
        }
        return out;
    }

    int64_t revision() const { return db.highest_note_rev().value(); }
};

TEST(Reimport, WhatChangedSinceTheLastImportDecides)
{
    using Copies = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char* name;
        std::string first;
        // What was done to the note after the first import.
        std::function<void(store::Store&, Note&)> since;
        std::string second;
        std::string body;
        bool deleted = false;
        bool purged = false;
        Copies copies;
        ImportReport counts;
    };
    const auto edit = [](std::string body) {
        return [body](store::Store& s, Note& n) {
            n.body = body;
            ASSERT_TRUE(s.save_note(n));
        };
    };
    const auto nothing = [](store::Store&, Note&) {};
    const auto counts = [](uint64_t created, uint64_t updated, uint64_t skipped) {
        return ImportReport{
            .sources = {}, .errors = {}, .created = created, .updated = updated, .skipped = skipped};
    };
    const std::string copy_title = "note" + std::string(sync::conflict_copy_suffix);
    const std::vector<Case> cases = {
        {"the same file over an edited note",
         "a\nb",
         edit("a\nb\najouté"),
         "a\nb",
         "a\nb\najouté",
         false,
         false,
         {},
         counts(0, 0, 1)},
        {"a changed file over a note left alone",
         "a\nb",
         nothing,
         "a\nB",
         "a\nB",
         false,
         false,
         {},
         counts(0, 1, 0)},
        {"both changed, other lines",
         "a\nb\nc",
         edit("A\nb\nc"),
         "a\nb\nC",
         "A\nb\nC",
         false,
         false,
         {},
         counts(0, 1, 0)},
        {"both changed, one line each way",
         "a\nb",
         edit("a\nà moi"),
         "a\nà eux",
         "a\nà moi",
         false,
         false,
         {{copy_title, "a\nà eux"}},
         counts(1, 0, 1)},
        {"both made the same change", "a", edit("b"), "b", "b", false, false, {}, counts(0, 0, 1)},
        {"the same file over a trashed note",
         "a",
         [](store::Store& s, Note& n) { ASSERT_TRUE(s.trash_note(n.id)); },
         "a",
         "a",
         true,
         false,
         {},
         counts(0, 0, 1)},
        {"the same file over a purged note",
         "a",
         [](store::Store& s, Note& n) { ASSERT_TRUE(s.purge_note(n.id)); },
         "a",
         "",
         true,
         true,
         {},
         counts(0, 0, 1)},
        {"a changed file over a purged note",
         "a",
         [](store::Store& s, Note& n) { ASSERT_TRUE(s.purge_note(n.id)); },
         "b",
         "b",
         false,
         false,
         {},
         counts(0, 1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseStore at;
        store::Store& db = at.db;
        ImportReport first;
        ASSERT_TRUE(import_note(db, from_file(c.first), first));
        Note note = at.stored();
        c.since(db, note);

        ImportReport second;
        ASSERT_TRUE(import_note(db, from_file(c.second, 2000), second));
        EXPECT_EQ(second, c.counts);
        const Note now = at.stored();
        EXPECT_EQ(now.id, note.id);
        EXPECT_EQ(now.body, c.body);
        EXPECT_EQ(now.deleted, c.deleted);
        EXPECT_EQ(now.purged, c.purged);
        EXPECT_EQ(at.others(), c.copies);

        // The same file once more writes nothing: it is what the last import gave.
        const int64_t before = at.revision();
        ImportReport third;
        ASSERT_TRUE(import_note(db, from_file(c.second, 3000), third));
        EXPECT_EQ(third, counts(0, 0, 1));
        EXPECT_EQ(at.revision(), before);
    }
}

TEST(Reimport, WhereTheLastImportIsNotKnownHereNothingOfTheNoteIsDropped)
{
    // Notes that came from a peer or an export, as they arrived, then edited here or not.
    struct Case
    {
        const char* name;
        std::string arrived;
        std::optional<std::string> edited;
        std::string file;
        bool rewritten;
        bool copy;
        int64_t arrived_at = 500;
    };
    const std::vector<Case> cases = {
        {"the file is what arrived, the note edited since", "a\nb", "tout autre", "a\nb", false, false},
        {"the file holds the note and more", "a\nc", std::nullopt, "a\nb\nc", true, false},
        {"the note holds the file and more", "a\nb\nc", std::nullopt, "a\nc", false, false},
        {"each holds a line the other lacks", "a\nb", "a\nb\nici", "a\nlà", false, true},
        {"nothing in common", "a", std::nullopt, "b", false, true},
        // What an earlier version of the importer gave, with the file's own time: no one touched it.
        {"the file's own time, untouched since", "a\nb", std::nullopt, "a\nc", true, false, 2000},
        {"the file's own time, edited since", "a\nb", "a\nb\nici", "a\nc", false, true, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseStore at;
        store::Store& db = at.db;
        Note note = from_file(c.arrived, c.arrived_at);
        ASSERT_TRUE(db.put_note(note));
        if (c.edited) {
            note.body = *c.edited;
            ASSERT_TRUE(db.save_note(note));
        }
        ImportReport report;
        ASSERT_TRUE(import_note(db, from_file(c.file, 2000), report));
        if (c.rewritten) {
            EXPECT_EQ(at.stored().id, note.id);
            note.body = c.file;
            EXPECT_EQ(at.stored().body, c.file);
        } else {
            EXPECT_EQ(at.stored(), note);
        }
        const auto copies = at.others();
        if (c.copy) {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(copies[0].second, c.file);
        } else {
            EXPECT_TRUE(copies.empty());
        }
        // From then on what this import gave is known: the same file again changes nothing, and a
        // change of the file is merged with the note.
        const int64_t before = at.revision();
        ASSERT_TRUE(import_note(db, from_file(c.file, 3000), report));
        EXPECT_EQ(at.revision(), before);
        ASSERT_TRUE(import_note(db, from_file(c.file + "\nfin du fichier", 4000), report));
        EXPECT_EQ(at.stored().body, note.body + "\nfin du fichier");
        EXPECT_EQ(at.others().size(), copies.size());
    }
}

TEST(ImportMerge, MergesAndContainment)
{
    using store::NoteText;
    const NoteText base{"T", "a\nb\nc", "F"};
    const auto merged = merge_text(base, NoteText{"T2", "a\nB\nc", "F"}, NoteText{"T", "a\nb\nc\nd", "G"});
    EXPECT_EQ(merged.text, (NoteText{"T2", "a\nB\nc\nd", "G"}));
    EXPECT_FALSE(merged.conflicted);
    EXPECT_TRUE(merge_text(base, NoteText{"X", "a\nb\nc", "F"}, NoteText{"Y", "a\nb\nc", "F"}).conflicted);

    EXPECT_TRUE(holds_all_of(NoteText{"T", "x\na\ny\nb", "F"}, NoteText{"T", "a\nb", "F"}));
    EXPECT_FALSE(holds_all_of(NoteText{"T", "b\na", "F"}, NoteText{"T", "a\nb", "F"}));
    EXPECT_FALSE(holds_all_of(NoteText{"T", "a\nb", "F"}, NoteText{"T", "a\nb", "G"}));
    EXPECT_TRUE(holds_all_of(NoteText{"T", "a", "F"}, NoteText{"T", "", "F"}));

    // The digest tells the three texts apart wherever one ends and the next begins.
    EXPECT_NE(import_digest(NoteText{"ab", "c", ""}), import_digest(NoteText{"a", "bc", ""}));
    EXPECT_NE(import_digest(NoteText{"a", "b", "c"}), import_digest(NoteText{"a", "bc", ""}));
    EXPECT_EQ(import_digest(NoteText{"a", "b", "c"}).size(), 16u);
}

} // namespace
} // namespace tesmora::import
