// A search that remembers what it read before (as the MCP server does between calls) answers what
// a search run afresh answers, while another connection writes notes between the searches: texts
// that come to hold the query or stop holding it, notes moved up or down the list or to the same
// time as others, pinned, trashed, restored, purged, new notes, and the rows numbered again by a
// VACUUM.
#include "../support/temp_dir.h"
#include "sql_probe.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using tesmora::records::Note;
using tesmora::store::FoundNote;
using tesmora::store::RememberedWalk;
using tesmora::store::SearchMemory;
using tesmora::store::Store;

// What a caller keeps: the decisions, the last walk, and the id of each note it was given whole,
// by row and revision.
class Memory final : public SearchMemory
{
public:
    // A decision counts only for the revision it was made on. After remember(7, 3, true), kept(7,
    // 3) gives true, while kept(7, 4) gives nothing, as for a row never met, so changed text is
    // judged again.
    std::optional<bool> kept(int64_t rowid, int64_t rev) const override
    {
        auto found = decisions.find(rowid);
        if (found == decisions.end() || found->second.first != rev) return std::nullopt;
        return found->second.second;
    }
    // Overwrites the row's earlier decision, so remembered() counts rows, not revisions.
    void remember(int64_t rowid, int64_t rev, bool kept) override { decisions[rowid] = {rev, kept}; }
    bool holds(int64_t rowid, int64_t rev) const override
    {
        auto found = held.find(rowid);
        return found != held.end() && found->second.first == rev;
    }
    std::size_t remembered() const override { return decisions.size(); }
    // Points into last_walk itself, so a later remember_walk changes what an earlier pointer
    // shows.
    const RememberedWalk* walk() const override { return last_walk ? &*last_walk : nullptr; }
    void remember_walk(RememberedWalk walk) override { last_walk = std::move(walk); }

    std::unordered_map<int64_t, std::pair<int64_t, bool>> decisions;
    // Filled by the test from the notes it receives, never through the SearchMemory interface.
    std::unordered_map<int64_t, std::pair<int64_t, std::string>> held; // rev and id
    std::optional<RememberedWalk> last_walk;
};

const char* const words[] = {"réunion", "Réunion", "RÉUNION", "plan", "budget", "lundi", "zz", "été"};

// Gives zero to five words, so empty texts occur too. About one separator in three is a newline,
// so "été" followed by "budget" does not always match the query "été budget".
std::string text_of(std::mt19937& rng)
{
    std::string text;
    for (int n = static_cast<int>(rng() % 6); n > 0; --n)
        text += std::string(words[rng() % std::size(words)]) + (rng() % 3 == 0 ? "\n" : " ");
    return text;
}

TEST(SearchMemory, AnswersAsASearchAfreshWhileAnotherConnectionWrites)
{
    const unsigned seed = std::random_device{}();
    // The seed differs on each run; the trace prints it on failure so that the sequence can be
    // repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    tesmora::testing::TempDir tmp;
    auto opened = Store::open(tmp.path());
    ASSERT_TRUE(opened) << opened.error().full();
    Store& reader = *opened;
    auto other = Store::open(tmp.path());
    ASSERT_TRUE(other) << other.error().full();
    Store& writer = *other;

    // Modified times from a narrow range, so that many notes share one.
    auto some_time = [&rng] { return int64_t{1'700'000'000'000} + static_cast<int64_t>(rng() % 40); };
    // Ids are never taken out, even after a purge: a purged note can be drawn again, and get_note
    // must still return it.
    std::vector<std::string> ids;
    auto add = [&] {
        Note note = Note::create(rng() % 4 == 0 ? words[rng() % std::size(words)] : "", text_of(rng), "");
        note.modified = some_time();
        ASSERT_TRUE(writer.put_note(note));
        ids.push_back(note.id);
    };
    for (int i = 0; i < 80; ++i)
        add();

    const std::vector<std::string> queries = {"réunion", "plan", "", "zz", "été budget"};
    // One memory per query, kept across all rounds, because a decision made for "plan" says
    // nothing about "zz".
    std::map<std::string, Memory> memories;
    for (int round = 0; round < 300; ++round) {
        const std::string& id = ids[rng() % ids.size()];
        auto stored = writer.get_note(id);
        ASSERT_TRUE(stored && *stored);
        Note note = **stored;
        // Cases 0 to 4 break and go on to the searches. The others continue with the next round,
        // so purges, new notes and a VACUUM can pile up before the next search meets them
        // together.
        switch (rng() % 10) {
        case 0:
            note.title = words[rng() % std::size(words)];
            break;
        case 1:
            note.body = text_of(rng);
            break;
        case 2:
            note.modified = some_time();
            break;
        case 3:
            note.pinned = !note.pinned;
            break;
        case 4:
            note.deleted = !note.deleted;
            break;
        case 5:
            if (rng() % 4 == 0) {
                ASSERT_TRUE(writer.purge_note(id));
            }
            continue;
        case 6:
            // This may reallocate ids and leave the reference id dangling, so nothing may read id
            // after it in this round.
            add();
            continue;
        case 7:
            if (rng() % 8 == 0) {
                ASSERT_TRUE(tesmora::testing::sql_exec(writer, "VACUUM"));
            }
            continue;
        default:
            continue; // nothing written
        }
        // An edit drawn for a purged note is dropped, but the searches below still run.
        if (!note.purged) {
            ASSERT_TRUE(writer.put_note(note));
        }

        for (int search = 0; search < 2; ++search) {
            const std::string& query = queries[rng() % queries.size()];
            // At most 380 notes can exist, 80 plus one per round, so 1000 never cuts the list
            // while the small limits usually can.
            const std::size_t limits[] = {1, 3, 10, 1000};
            const std::size_t limit = limits[rng() % std::size(limits)];
            SCOPED_TRACE("round " + std::to_string(round) + ", " + query + ", limit " +
                         std::to_string(limit));
            Memory& memory = memories[query];
            auto found = reader.search_note_rows(query, limit, {}, memory);
            ASSERT_TRUE(found) << found.error().full();
            // Nothing is written between the two searches, so both answer for the same state of
            // the store.
            auto afresh = reader.search_notes(query, limit);
            ASSERT_TRUE(afresh) << afresh.error().full();
            ASSERT_EQ(found->size(), afresh->size());
            for (std::size_t k = 0; k < found->size(); ++k) {
                const FoundNote& f = (*found)[k];
                const Note& expected = (*afresh)[k];
                // The revision is read through the writer by the expected id, so a result carrying
                // an outdated revision fails here.
                const auto rev = tesmora::testing::sql_column(writer, "SELECT rev FROM notes WHERE id='" +
                                                                          expected.id + "'");
                ASSERT_EQ(rev, std::vector<std::string>{std::to_string(f.rev)}) << k;
                if (f.note) {
                    EXPECT_EQ(f.note->id, expected.id) << k;
                    EXPECT_EQ(f.note->title, expected.title) << k;
                    EXPECT_EQ(f.note->body, expected.body) << k;
                    EXPECT_EQ(f.note->modified, expected.modified) << k;
                    // Replaces whatever note the row held before, since a VACUUM may have given
                    // the row to another one.
                    memory.held[f.rowid] = {f.rev, f.note->id};
                } else {
                    // A note may be left out only if this memory holds that row at that revision.
                    // Checking first also keeps the operator[] below from inserting an empty
                    // entry.
                    ASSERT_TRUE(memory.holds(f.rowid, f.rev)) << k;
                    EXPECT_EQ(memory.held[f.rowid].second, expected.id) << k;
                }
            }
        }
    }
}

} // namespace
