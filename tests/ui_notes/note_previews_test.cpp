// The lists keep no bodies: what a row or a card previews is read from the store, masked, and kept
// for the version of the note the lists hold.

#include "../support/temp_dir.h"
#include "secrets/digest.h"
#include "secrets/redact.h"
#include "store/store.h"
#include "ui/lists/note_listing.h"
#include "ui/lists/note_previews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesmora;
using tesmora::ui::lists::NotePreview;
using tesmora::ui::lists::NotePreviews;

namespace {

class Previews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto opened = store::Store::open(tmp.path());
        ASSERT_TRUE(opened.has_value()) << opened.error().full();
        store.emplace(std::move(*opened));
    }

    records::ListedNote put(records::Note& note)
    {
        EXPECT_TRUE(store->put_note(note).has_value());
        return ui::lists::listed_note_of(note, 0);
    }

    tesmora::testing::TempDir tmp;
    std::optional<store::Store> store;
    NotePreviews previews;
};

TEST_F(Previews, AListedNotePreviewsItsMaskedBodyAndTitle)
{
    records::Note note =
        records::Note::create("", "mot de passe : Zk8#qLm2vP\n\n# Titre\n- [ ] appeler #travail\nfin", "");
    note.secrets.yes.push_back(secrets::short_digest("Zk8#qLm2vP"));
    const records::ListedNote listed = put(note);
    EXPECT_EQ(listed.title, std::string("mot de passe : ") + secrets::password_mask);
    EXPECT_FALSE(listed.titled);
    EXPECT_EQ(listed.tags.all(), std::vector<std::string>{"travail"});
    EXPECT_EQ(listed.tasks.size(), 1u);
    EXPECT_EQ(listed.body_size, note.body.size());

    const NotePreview& preview = previews.of(*store, listed);
    EXPECT_EQ(preview.words.find("Zk8#qLm2vP"), std::string::npos);
    EXPECT_EQ(preview.words.rfind(std::string("mot de passe : ") + secrets::password_mask, 0), 0u)
        << preview.words;
    // A heading does not make a card line.
    EXPECT_EQ(preview.card_lines,
              (std::vector<std::string>{std::string("mot de passe : ") + secrets::password_mask,
                                        "- [ ] appeler #travail", "fin"}));
    EXPECT_EQ(listed.preview_lines, preview.card_lines.size());
}

TEST_F(Previews, APhotosLineIsNotPreviewed)
{
    records::Note note = records::Note::create(
        "Garage",
        "![capture](tesmora:0b7e4c1a-93f2-4d7e-a1c5-2f6b8d9e0a11)\nReçu du garage\n"
        "  ![capture](tesmora:5d2c9f7e-1b3a-4c8d-9e6f-7a0b1c2d3e4f)  \r\nà payer ![x](y) avant lundi",
        "");
    const NotePreview& preview = previews.of(*store, put(note));
    EXPECT_EQ(preview.words, "Reçu du garage à payer ![x](y) avant lundi");
    EXPECT_EQ(preview.card_lines,
              (std::vector<std::string>{"Reçu du garage", "à payer ![x](y) avant lundi"}));
}

TEST_F(Previews, ThePreviewFollowsTheVersionTheListsHold)
{
    records::Note note = records::Note::create("Note", "first text", "");
    note.modified = 1000;
    const records::ListedNote first = put(note);
    EXPECT_EQ(previews.of(*store, first).words, "first text");

    // The store moves ahead of the lists: the version they hold keeps its preview until they
    // hold the next one.
    note.body = "second text, longer";
    note.modified = 2000;
    const records::ListedNote second = put(note);
    EXPECT_EQ(previews.of(*store, first).words, "first text");
    EXPECT_EQ(previews.of(*store, second).words, "second text, longer");

    // A note gone from the store previews nothing, and is asked again.
    records::ListedNote missing = second;
    missing.id = "no-such-note";
    EXPECT_TRUE(previews.of(*store, missing).words.empty());
    EXPECT_TRUE(previews.of(*store, missing).card_lines.empty());
}

TEST_F(Previews, TheLeastLatelyDrawnAreForgottenPastTheCapacity)
{
    // Past twice the capacity the oldest are dropped: a note drawn again then reads the store
    // anew, while one drawn lately keeps what it showed.
    std::vector<records::Note> notes;
    std::vector<records::ListedNote> listed;
    const std::size_t count = 2 * NotePreviews::capacity + 1;
    for (std::size_t i = 0; i < count; ++i) {
        notes.push_back(records::Note::create("n", "text " + std::to_string(i), ""));
        notes.back().modified = 5000;
    }
    ASSERT_TRUE(store->put_new_notes(notes).has_value());
    for (const auto& note : notes)
        listed.push_back(ui::lists::listed_note_of(note, 0));
    for (const auto& note : listed)
        previews.of(*store, note);

    // Rewritten behind the lists' back with the same time and size: only a forgotten preview
    // shows it.
    for (std::size_t i : {std::size_t{0}, count - 2}) {
        records::Note changed = notes[i];
        changed.body = "TEXT " + std::to_string(i);
        ASSERT_TRUE(store->put_note(changed).has_value());
    }
    EXPECT_EQ(previews.of(*store, listed[count - 2]).words, "text " + std::to_string(count - 2));
    EXPECT_EQ(previews.of(*store, listed[0]).words, "TEXT 0");
}

} // namespace
