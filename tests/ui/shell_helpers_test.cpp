/*
 * Tests the small functions behind the shell and the lists without opening a window: labels,
 * parsing, the status bar's figures, sort orders, counts and the photo search. The interface
 * language is shared state, so a test whose text depends on it sets it before the check. Notes are
 * made in memory by note() and listed(), and ListIndex is fed by hand: what add_live() counted in,
 * remove_live() must be given again to count out.
 */
#include "secrets/digest.h"
#include "store/store.h"
#include "ui/lists/counts.h"
#include "ui/lists/list_index.h"
#include "ui/lists/note_listing.h"
#include "ui/lists/orderings.h"
#include "ui/notes/note_filter.h"
#include "ui/process/key_bindings.h"
#include "ui/shell/status_bar.h"
#include "ui/shell/window_size.h"
#include "ui/theme/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::process;
using namespace tesmora::ui::shell;
using namespace std::chrono_literals;
namespace theme = tesmora::ui::theme;

TEST(FormatCount, GroupsDigitsByThreeWithTheLanguagesSeparator)
{
    struct Case
    {
        uint64_t count;
        const char* english;
        const char* french;
    };
    // Groups are cut from the right and keep their zeros, as 073 does in the largest value. The
    // French separator U+202F is a narrow space that does not allow a line break.
    const Case cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1\u202F000"},
        {1234567, "1,234,567", "1\u202F234\u202F567"},
        {std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615",
         "18\u202F446\u202F744\u202F073\u202F709\u202F551\u202F615"},
    };
    for (const auto& c : cases) {
        theme::set_language("en");
        EXPECT_EQ(format_count(c.count), c.english);
        theme::set_language("fr");
        EXPECT_EQ(format_count(c.count), c.french);
    }
}

TEST(RelativeDayLabel, NamesTodayYesterdayAndOtherwiseTheWeekday)
{
    using std::chrono::day;
    using std::chrono::month;
    using std::chrono::year;
    using std::chrono::year_month_day;
    // Today is an argument, so no clock is involved. The first of January puts yesterday in
    // another year, which a comparison of day numbers alone would miss.
    const year_month_day new_year{year(2026), month(1), day(1)};
    struct Case
    {
        year_month_day date, today;
        const char* french;
        const char* english;
    };
    // Only today and yesterday have words of their own: the next day already gets its weekday and
    // date. The year is left out even for a date in 2027.
    const Case cases[] = {
        {new_year, new_year, "Aujourd'hui", "Today"},
        {{year(2025), month(12), day(31)}, new_year, "Hier", "Yesterday"},
        {{year(2025), month(12), day(25)}, new_year, "jeudi 25 décembre", "Thursday, December 25"},
        {{year(2026), month(1), day(2)}, new_year, "vendredi 2 janvier", "Friday, January 2"},
        {{year(2027), month(8), day(9)}, new_year, "lundi 9 août", "Monday, August 9"},
    };
    for (const auto& c : cases) {
        theme::set_language("fr");
        EXPECT_EQ(relative_day_label(c.date, c.today), c.french);
        theme::set_language("en");
        EXPECT_EQ(relative_day_label(c.date, c.today), c.english);
    }
}

TEST(WindowSize, ReadsWidthXHeightAndFallsBackOnAnythingElse)
{
    struct Case
    {
        std::optional<std::string_view> value;
        QSizeF size;
    };
    const QSizeF fallback(1320, 840);
    // Each side is read as a floating-point number, so 1.5e3 is 1500 and a leading plus is
    // allowed. The whole text must fit: a capital X, a space or a second sign sends both sides to
    // the fallback. Minus zero equals zero, so it makes no height either.
    const Case cases[] = {
        {std::nullopt, fallback},
        {"1600x900", {1600, 900}},
        {"1.5e3x800", {1500, 800}},
        {"+600x800", {600, 800}},
        {"1600X900", fallback},
        {"1600x", fallback},
        {"x900", fallback},
        {" 1600x900", fallback},
        {"1600x900 ", fallback},
        {"1600x900x2", fallback},
        {"+-600x800", fallback},
        {"nan(1)x800", fallback},
        // Numbers that read but make no window.
        {"infx800", fallback},
        {"NaNx800", fallback},
        {"0x800", fallback},
        {"-600x800", fallback},
        {"600x-0", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? std::string(*c.value) : std::string("(unset)"));
        EXPECT_EQ(window_size(c.value), c.size);
    }
}

TEST(KeyBindings, TheTwoBindingsParseAndJunkDoesNot)
{
    EXPECT_EQ(parse_keystroke("ctrl-n"), QKeySequence(Qt::ControlModifier | Qt::Key_N));
    EXPECT_EQ(parse_keystroke("ctrl-f"), QKeySequence(Qt::ControlModifier | Qt::Key_F));
    EXPECT_EQ(parse_keystroke("ctrl-shift-f"),
              QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F));
    EXPECT_FALSE(parse_keystroke("ctrl-"));
    EXPECT_FALSE(parse_keystroke("hyper-n"));
    EXPECT_FALSE(parse_keystroke(""));
    // Goes through KEY_BINDINGS itself, so an entry the parser cannot read fails here and is named
    // in the message.
    for (const auto& binding : KEY_BINDINGS)
        EXPECT_TRUE(parse_keystroke(binding.keystroke)) << binding.keystroke;
}

TEST(StatusBarFigures, ShownCountRoundsAndClamps)
{
    // Halves round up. Converting a double outside the range of the integer type is undefined in
    // C++, so negative, NaN and huge values have to be caught first: the first two become 0 and
    // the last the largest count.
    EXPECT_EQ(shown_count(1234.5), 1235u);
    EXPECT_EQ(shown_count(1234.49), 1234u);
    EXPECT_EQ(shown_count(-3), 0u);
    EXPECT_EQ(shown_count(std::nan("")), 0u);
    EXPECT_EQ(shown_count(1e30), std::numeric_limits<uint64_t>::max());
    theme::set_language("en");
    EXPECT_EQ(format_count(shown_count(1234.5)), "1,235");
    theme::set_language("fr");
    EXPECT_EQ(format_count(shown_count(1234.5)), "1\u202F235");
}

TEST(StatusBarFigures, WordGainFadesOverOnePointEightSeconds)
{
    // The alpha falls in a straight line, 1 - t / 1.8 with t in seconds: half at 900 ms and about
    // 0.0056 at 1790 ms. From 1800 ms on there is no value at all, rather than an alpha of 0.
    EXPECT_DOUBLE_EQ(*word_gain_alpha(0s), 1.0);
    EXPECT_NEAR(*word_gain_alpha(900ms), 0.5, 1e-9);
    ASSERT_TRUE(word_gain_alpha(1790ms));
    EXPECT_NEAR(*word_gain_alpha(1790ms), 0.01 / 1.8, 1e-9);
    EXPECT_FALSE(word_gain_alpha(1800ms));
    EXPECT_FALSE(word_gain_alpha(5s));
}

namespace {

records::Note note(std::string id, int64_t modified, bool pinned = false)
{
    records::Note n;
    n.id = std::move(id);
    n.modified = modified;
    n.pinned = pinned;
    return n;
}

std::vector<records::ListedNote> listed(const std::vector<records::Note>& notes)
{
    std::vector<records::ListedNote> out;
    for (const auto& n : notes)
        out.push_back(listed_note_of(n, 0));
    return out;
}

std::vector<std::string> ids(const std::vector<records::ListedNote>& notes)
{
    std::vector<std::string> out;
    for (const auto& n : notes)
        out.push_back(n.id);
    return out;
}

} // namespace

TEST(Orderings, NotesPinnedFirstThenNewestThenTheNewerRow)
{
    std::vector<records::ListedNote> notes = listed(
        {note("a", 5), note("old-pin", 1, true), note("b", 9), note("c", 5), note("new-pin", 7, true)});
    // Row ids follow the input, which gives a row 1 and c row 4. Both were modified at 5, so the
    // higher row id decides and c comes first.
    for (std::size_t i = 0; i < notes.size(); ++i)
        notes[i].rowid = static_cast<int64_t>(i + 1);
    std::sort(notes.begin(), notes.end(), ListIndex::comes_before);
    EXPECT_EQ(ids(notes), (std::vector<std::string>{"new-pin", "old-pin", "b", "c", "a"}));

    // The timeline ignores pinning: the old pinned note stands at its date.
    std::vector<std::size_t> positions = {0, 1, 2, 3, 4};
    // Only the positions are sorted; notes keeps the order from above. By date the positions
    // become 2, 0, 3, 4, 1.
    sort_timeline_indices(positions, notes);
    std::vector<std::string> order;
    for (auto p : positions)
        order.push_back(notes[p].id);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "new-pin", "c", "a", "old-pin"}));
}

TEST(ListCounts, FolderCountsIncludeEveryAncestorInPathOrder)
{
    std::vector<records::Note> notes = {note("1", 0), note("2", 0), note("3", 0), note("4", 0), note("5", 0)};
    notes[0].folder = "a";
    notes[1].folder = "a/b";
    notes[2].folder = "a/b";
    notes[3].folder = "";
    notes[4].folder = "x//y";
    ListIndex index;
    for (const auto& listed_note : listed(notes))
        index.add_live(listed_note);
    // Folder a has 1 note of its own and 2 from a/b, hence 3. The empty path counts only notes
    // without a folder, not all five. x//y is cut at each slash without merging the pair, which
    // gives the ancestor x/.
    EXPECT_EQ(index.folder_counts(),
              (std::vector<FolderCount>{{"", 1}, {"a", 3}, {"a/b", 2}, {"x", 1}, {"x/", 1}, {"x//y", 1}}));

    // A note counted out takes its share from every ancestor; a path nobody holds any more goes.
    index.remove_live(listed(notes)[4]);
    EXPECT_EQ(index.folder_counts(), (std::vector<FolderCount>{{"", 1}, {"a", 3}, {"a/b", 2}}));
}

TEST(Orderings, PhotoQueryTrimsLeadingHashesAndLowerCases)
{
    // Outer white space goes first, then the leading hashes, and nothing is trimmed after that, so
    // "# chat" keeps its inner space. White space and case are handled beyond ASCII.
    EXPECT_EQ(photo_query("#Chat"), "chat");
    EXPECT_EQ(photo_query("##"), "");
    EXPECT_EQ(photo_query("  ##  "), "");
    EXPECT_EQ(photo_query("# chat"), " chat");
    EXPECT_EQ(photo_query("\u00A0ÉTÉ\u2003"), "été");
}

TEST(Orderings, PhotoItemsOfLiveNotesMatchingWordsTitleOrBody)
{
    std::vector<records::Note> notes = {note("n1", 0), note("n2", 0)};
    notes[0].title = "Vacances";
    notes[0].body = "La PLAGE de sable";
    notes[1].title = "Chat";
    ImagesByNote images;
    auto image = [](std::string id, std::string note_id, int64_t created, std::vector<std::string> words) {
        records::ImageInfo info;
        info.id = std::move(id);
        info.note_id = std::move(note_id);
        info.created = created;
        info.words = std::move(words);
        return info;
    };
    // The dates differ from the order of insertion, so sorting shows. No live note has the id of
    // the last list, so i4 must stay out although its word is plage.
    images["n1"] = {image("i1", "n1", 10, {"soleil"}), image("i2", "n1", 30, {})};
    images["n2"] = {image("i3", "n2", 20, {"chaton"})};
    images["trashed"] = {image("i4", "trashed", 40, {"plage"})};

    // The store's word on the notes' texts, as the window asks it.
    const NotesHolding holding = [&notes](std::string_view query,
                                          std::span<const records::ListedNote* const> asked) {
        // Answers go by position: out[i] belongs to asked[i], so a note that is not found still
        // has to add its false.
        std::vector<bool> out;
        for (const records::ListedNote* listed : asked) {
            const auto full = std::find_if(notes.begin(), notes.end(),
                                           [&](const records::Note& n) { return n.id == listed->id; });
            out.push_back(full != notes.end() &&
                          ui::notes::text_matches_query(query, full->title, full->body));
        }
        return std::optional<std::vector<bool>>(std::move(out));
    };
    const NotesHolding unreadable = [](std::string_view, std::span<const records::ListedNote* const>) {
        return std::optional<std::vector<bool>>();
    };
    auto select = [&](std::string_view query) {
        auto items = photo_items(images, listed(notes), query, holding);
        sort_photo_items(items);
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item.image.id);
        return out;
    };
    EXPECT_EQ(select(""), (std::vector<std::string>{"i2", "i3", "i1"}));
    // A match in a note's text brings all its photos, so i2 comes without having any words. A
    // match in a photo's words brings that photo alone: sol is found in soleil, giving i1 but not
    // i2.
    EXPECT_EQ(select("plage"), (std::vector<std::string>{"i2", "i1"}));
    EXPECT_EQ(select("chat"), (std::vector<std::string>{"i3"}));
    EXPECT_EQ(select("sol"), (std::vector<std::string>{"i1"}));
    EXPECT_EQ(select("nothing"), std::vector<std::string>{});
    EXPECT_EQ(photo_items(images, listed(notes), "chat", holding)[0].title, "Chat");
    // A store that cannot tell about the texts: only the words find photos.
    EXPECT_EQ(photo_items(images, listed(notes), "plage", unreadable).size(), 0u);
    EXPECT_EQ(photo_items(images, listed(notes), "sol", unreadable).size(), 1u);
    EXPECT_EQ(photo_word_labels({"chat", "plage"}), (std::vector<std::string>{"#chat", "#plage"}));

    // An untitled note whose first line holds a confirmed password names its photos masked.
    notes[1].title = "";
    notes[1].body = "wifi: Zk8#qLm2vP";
    notes[1].secrets.yes = {secrets::short_digest("Zk8#qLm2vP")};
    // The mask is eight dots for a password of ten characters, so it does not give the length
    // away. The photo itself is found by its own word.
    EXPECT_EQ(photo_items(images, listed(notes), "chaton", holding)[0].title, "wifi: ••••••••");
}

TEST(ListCounts, TagCountsFollowOneNoteThatCameChangedOrWent)
{
    auto with_body = [](std::string title, std::string body) {
        records::Note n;
        n.title = std::move(title);
        n.body = std::move(body);
        return listed_note_of(n, 0);
    };
    // #projet 2, #maison 1, #zen 1.
    const std::vector<records::ListedNote> start = {with_body("", "#projet #maison"),
                                                    with_body("", "#projet"), with_body("", "#zen")};
    struct Case
    {
        const char* name;
        std::optional<std::size_t> before; // which note of `start` changed or went
        std::optional<records::ListedNote> after;
        std::vector<records::TagCount> expected;
    };
    // In the third case maison loses its last use and must vanish from the list, not stay with a
    // count of 0.
    const std::vector<Case> cases = {
        {"same tags", 0, with_body("", "#maison #projet texte"), {{"projet", 2}, {"maison", 1}, {"zen", 1}}},
        {"a tag added", 1, with_body("", "#projet #Zen"), {{"zen", 2}, {"maison", 1}, {"projet", 2}}},
        {"the last use goes", 0, with_body("", "#projet rien"), {{"projet", 2}, {"zen", 1}}},
        {"a new note, tag in its title",
         std::nullopt,
         with_body("#neuf", "#projet"),
         {{"projet", 3}, {"maison", 1}, {"neuf", 1}, {"zen", 1}}},
        {"a note gone", 1, std::nullopt, {{"maison", 1}, {"projet", 1}, {"zen", 1}}},
    };
    for (const auto& c : cases) {
        ListIndex index;
        for (const auto& listed_note : start)
            index.add_live(listed_note);
        // A changed note is taken out in its old form and added in its new one. In the second case
        // projet goes 2, 1, 2 and zen goes from 1 to 2, as Zen folds to zen.
        if (c.before) index.remove_live(start[*c.before]);
        if (c.after) index.add_live(*c.after);
        std::vector<records::TagCount> expected = c.expected;
        // The rows above list their tags in no set order; sorting them with the store's own
        // function gives the order tag_counts() has to follow.
        store::sort_tag_counts(expected);
        EXPECT_EQ(index.tag_counts(), expected) << c.name;
    }
}

TEST(Orderings, FolderTagEntriesSkipTheOpenNote)
{
    std::vector<records::Note> notes = {note("open", 0), note("other", 0)};
    notes[0].body = "#a";
    notes[1].folder = "travail";
    notes[1].body = "#Projet #idee #projet";
    EXPECT_TRUE(folder_tag_entries(listed({notes[0]}), "open").empty());
    const auto entries = folder_tag_entries(listed(notes), "open");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].folder, "travail");
    // Projet and projet fold into one tag, and the tags come sorted, not in the order of the text.
    EXPECT_EQ(entries[0].tags, (std::vector<std::string>{"idee", "projet"}));
}
