// What the imports gave, kept per note: through every writer of the note (the store, another
// connection, plain SQL that knows nothing of imports) the base stays what the import gave, a
// purge leaves only its digest, and a note that arrives with a source is taken as it arrived.
#include "../support/temp_dir.h"
#include "sql_probe.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tesmora::records::Note;
using tesmora::store::ImportBase;
using tesmora::store::ImportBaseWrite;
using tesmora::store::ImportOrigin;
using tesmora::store::NoteText;
using tesmora::store::Store;
using tesmora::store::text_of;
using tesmora::testing::sql_column;
using tesmora::testing::sql_exec;
using tesmora::testing::TempDir;

Note imported(const std::string& source, const std::string& body)
{
    Note note = Note::create("Titre", body, "Dossier");
    note.source = source;
    return note;
}

// The digest is made from the body at this moment, so a check can tell when a base was written:
// once the note is edited, a digest that still spells the old body proves the base was not made
// again. In the first test, a base put with held set reads back as trusted.
ImportBaseWrite held_base(const Note& note, ImportOrigin origin = ImportOrigin::source)
{
    return ImportBaseWrite{.note_id = note.id,
                           .origin = origin,
                           .text = text_of(note),
                           .digest = "d-" + note.body,
                           .held = true,
                           .modified = std::nullopt};
}

// Gives nothing both for a note without a base and for a failed read, but a missing note or an
// error also fails the test here. So EXPECT_FALSE(base_of(...)) passes only when the note is there
// and has no base.
std::optional<ImportBase> base_of(const Store& store, const std::string& id,
                                  ImportOrigin origin = ImportOrigin::source)
{
    auto note = store.get_note(id);
    EXPECT_TRUE(note && *note) << id;
    // The EXPECT above does not stop the function, and a function that returns a value cannot use
    // ASSERT, so the dereference below needs its own guard.
    if (!note || !*note) return std::nullopt;
    auto base = store.import_base(**note, origin);
    EXPECT_TRUE(base) << base.error().full();
    return base ? *base : std::nullopt;
}

TEST(ImportBases, TheBaseStaysWhatTheImportGaveThroughEveryWriterAndAPurgeKeepsOnlyItsDigest)
{
    TempDir tmp;
    Store store = Store::open(tmp.path()).value();
    Store other = Store::open(tmp.path()).value();
    Note note = imported("md:~0123456789abcdef/a.md", "ligne 1\nligne 2");
    // The base goes in before its note has a row. Writing the note afterwards must leave it alone:
    // the untrusted base without a digest, which the next test finds for a note that merely
    // arrived, would fail the checks in the loop.
    const std::vector<ImportBaseWrite> bases = {held_base(note)};
    ASSERT_TRUE(store.put_import_bases(bases));
    ASSERT_TRUE(store.put_new_notes(std::span(&note, 1)));
    // Taken before the steps run, because they change the note itself through their captured
    // reference.
    const NoteText given = text_of(note);

    struct Step
    {
        const char* name;
        std::function<void()> write;
    };
    // The steps build on one another: each one writes to what the former left, and the base is
    // checked after every one. The first writes nothing, so a fault in the setup shows before any
    // edit.
    const std::vector<Step> steps = {
        {"nothing written", [] {}},
        {"an edit by the store",
         [&] {
             note.body += "\najoutée";
             ASSERT_TRUE(store.save_note(note));
         }},
        {"an edit by another connection",
         [&] {
             note.title = "Autre titre";
             ASSERT_TRUE(other.save_note(note));
         }},
        {"plain SQL", [&] { ASSERT_TRUE(sql_exec(store, "UPDATE notes SET folder='Ailleurs'")); }},
        {"the trash", [&] { ASSERT_TRUE(store.trash_note(note.id)); }},
        {"a restore", [&] { ASSERT_TRUE(store.restore_note(note.id)); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // An ASSERT that fails inside a step leaves only the lambda; the checks below still run,
        // under the name of the step.
        step.write();
        const auto base = base_of(store, note.id);
        ASSERT_TRUE(base);
        EXPECT_TRUE(base->trusted);
        EXPECT_EQ(base->text, given);
        EXPECT_EQ(base->digest, "d-ligne 1\nligne 2");
    }
    // What the user purged is not kept, here or anywhere: only the digest tells what was imported.
    ASSERT_TRUE(store.purge_note(note.id));
    const auto purged = base_of(store, note.id);
    ASSERT_TRUE(purged);
    EXPECT_EQ(purged->text, std::nullopt);
    EXPECT_EQ(purged->digest, "d-ligne 1\nligne 2");
    // Asked of the table itself and not of this note's base, so a body kept under another origin
    // would be found too.
    EXPECT_EQ(sql_column(store, "SELECT count(*) FROM import_bases WHERE body LIKE '%ligne%'"),
              std::vector<std::string>{"0"});
    // A note that goes from the table takes its bases with it.
    ASSERT_TRUE(sql_exec(store, "DELETE FROM notes"));
    // The row was deleted by plain SQL, without the store's methods, so it is the database that
    // has to remove the bases.
    EXPECT_EQ(sql_column(store, "SELECT count(*) FROM import_bases"), std::vector<std::string>{"0"});
}

TEST(ImportBases, ANoteArrivingWithASourceIsTakenAsItArrivedAndAnImportedBaseIsKeptPerOrigin)
{
    TempDir tmp;
    Store store = Store::open(tmp.path()).value();
    const Note from_peer = imported("keep:a.json", "tel quel");
    const Note made_here = Note::create("Ici", "sans source", "");
    Note batch = imported("sn:u1", "par lot");
    // A tombstone has a source but no text left. It arrives already purged, so there is nothing to
    // take as its base.
    Note tombstone = imported("md:b.md", "");
    tombstone.title.clear();
    tombstone.deleted = tombstone.purged = true;
    ASSERT_TRUE(store.put_note(from_peer));
    ASSERT_TRUE(store.put_note(made_here));
    ASSERT_TRUE(store.put_new_notes(std::span(&batch, 1)));
    ASSERT_TRUE(store.put_note(tombstone));

    // The two notes came in by different ways, one by put_note and the other by put_new_notes, and
    // both must leave the same kind of base.
    for (const Note* note : std::initializer_list<const Note*>{&from_peer, &batch}) {
        const auto base = base_of(store, note->id);
        ASSERT_TRUE(base) << note->source;
        // No import vouched for this text: it is only what the note held on arrival, hence not
        // trusted and without a digest.
        EXPECT_FALSE(base->trusted);
        EXPECT_EQ(base->text, text_of(*note));
        EXPECT_EQ(base->digest, std::nullopt);
    }
    EXPECT_FALSE(base_of(store, made_here.id));
    EXPECT_FALSE(base_of(store, tombstone.id));

    // The base of an export copy stands beside that of the source, each with its own text.
    Note edited = from_peer;
    // Only the copy is edited; from_peer keeps the arrival text and serves below as the expected
    // base of the source.
    edited.body = "changé";
    ASSERT_TRUE(store.save_note(edited));
    ImportBaseWrite copy = held_base(edited, ImportOrigin::export_copy);
    // held_base leaves the time empty, so reading 1234 back shows that it was stored with the base
    // of this origin.
    copy.modified = 1234;
    ASSERT_TRUE(store.put_import_bases(std::span(&copy, 1)));
    EXPECT_EQ(base_of(store, from_peer.id)->text, text_of(from_peer));
    const auto of_copy = base_of(store, from_peer.id, ImportOrigin::export_copy);
    ASSERT_TRUE(of_copy);
    EXPECT_EQ(of_copy->text, text_of(edited));
    EXPECT_EQ(of_copy->modified, 1234);
    const auto read = store.imported_note(from_peer.id, ImportOrigin::export_copy);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->base->modified, 1234);
    // The lookup by source gives the note as it stands now, with the body "changé", beside the
    // base of the source, which still has "tel quel".
    const auto by_source = store.imported_note_by_source("keep:a.json");
    ASSERT_TRUE(by_source && *by_source);
    EXPECT_EQ((*by_source)->note.body, "changé");
    EXPECT_EQ((*by_source)->base->text, text_of(from_peer));
}

TEST(ImportBases, AStoreFromBeforeTheBasesTakesItsImportedNotesAsTheyStand)
{
    TempDir tmp;
    Note imported_note = imported("md:/old/a.md", "importée avant");
    const Note own = Note::create("Ici", "sans source", "");
    Note purged = imported("md:/old/b.md", "purgée");
    {
        // This scope closes the store, so that the one opened below has to find the table missing
        // and make it again.
        Store store = Store::open(tmp.path()).value();
        for (const Note* note : std::initializer_list<const Note*>{&imported_note, &own, &purged})
            ASSERT_TRUE(store.put_note(*note));
        // Purged while the bases still exist; the table is then dropped, and with it whatever the
        // purge had kept.
        ASSERT_TRUE(store.purge_note(purged.id));
        // As a store of an earlier version is: no bases, and nothing that keeps them.
        for (const char* sql : {"DROP TRIGGER import_bases_arrived", "DROP TRIGGER import_bases_edited",
                                "DROP TRIGGER import_bases_purged", "DROP TRIGGER import_bases_removed",
                                "DROP TABLE import_bases"})
            ASSERT_TRUE(sql_exec(store, sql)) << sql;
        // Edited while nothing records bases, so what the import gave is lost. The best that
        // reopening can take is the text with this line added, and it must not pass for trusted.
        imported_note.body += "\nmodifiée avant la mise à jour";
        ASSERT_TRUE(store.save_note(imported_note));
    }
    Store store = Store::open(tmp.path()).value();
    const auto base = base_of(store, imported_note.id);
    ASSERT_TRUE(base);
    EXPECT_FALSE(base->trusted);
    EXPECT_EQ(base->text, text_of(imported_note));
    EXPECT_FALSE(base_of(store, own.id));
    EXPECT_FALSE(base_of(store, purged.id));
}

TEST(ImportBases, NotesAndSettingsOfAPrefixAreReadInKeyOrderAndNoOthers)
{
    TempDir tmp;
    Store store = Store::open(tmp.path()).value();
    // The sources lie close around the prefix "md:~aaa/". "md:~aa" is shorter than it,
    // "md:~aab/z.md" differs at the last letter, and "md:~aaa0" comes just after the range, since
    // '0' is the character that follows '/'. They are put out of order, so the sorted answer is
    // not the order of writing.
    for (const char* source : {"md:~aab/z.md", "md:~aaa/y.md", "md:~aa", "md:~aaa/x.md", "md:~aaa0"})
        ASSERT_TRUE(store.put_note(imported(source, source)));
    const auto notes = store.imported_notes_with_prefix("md:~aaa/");
    ASSERT_TRUE(notes) << notes.error().full();
    std::vector<std::string> sources;
    for (const auto& n : *notes) {
        sources.push_back(n.note.source);
        EXPECT_TRUE(n.base && n.base->text == text_of(n.note)) << n.note.source;
    }
    EXPECT_EQ(sources, (std::vector<std::string>{"md:~aaa/x.md", "md:~aaa/y.md"}));

    // The same trap for settings: ';' is the character after ':', so "markdown_folder;x" is just
    // past the range, and "markdown_folde" falls short of the prefix.
    for (const char* key :
         {"markdown_folder:/b", "markdown_folder:/a", "markdown_folde", "markdown_folder;x"})
        ASSERT_TRUE(store.meta_set(key, "v"));
    const auto settings = store.meta_with_prefix("markdown_folder:");
    ASSERT_TRUE(settings);
    std::vector<std::string> keys;
    for (const auto& [key, value] : *settings)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"markdown_folder:/a", "markdown_folder:/b"}));
}

} // namespace
