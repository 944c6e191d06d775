// A running `tesmora mcp` whose database is replaced under it: another database moved in over
// `tesmora.db`, or the store's files deleted and a new store made at the same path. The server's
// connection still holds the old files, which nobody reads any more: it refuses every tool call,
// saying why, and the log it wrote beside the old database is not read as the new one's.
#include "processes.h"

#include "store/store.h"

namespace tesmora::testing {
namespace {

TEST(ReplacedDatabase, TheMcpServerRefusesEveryCallAndTheNewStoreKeepsOnlyItsOwnNotes)
{
    enum class Replacement { MovedInOver, DeletedAndMadeAnew };
    for (const Replacement replacement : {Replacement::MovedInOver, Replacement::DeletedAndMadeAnew}) {
        SCOPED_TRACE(replacement == Replacement::MovedInOver ? "moved in over" : "deleted and made anew");
        TempDir root;
        const fs::path data = root.path() / "donnees";
        ASSERT_TRUE(store::Store::open(data));
        McpSession assistant(data);
        auto first = assistant.call("creer_note", Json{{"titre", "avant"}, {"corps", "ancienne base"}});
        ASSERT_TRUE(first) << assistant.last_error();

        // The new store, with a note of its own written by a program that keeps it open. A database
        // moved in over the old one stands beside the old one's log, which the server has been
        // writing: it is opened once the server has ended.
        std::optional<store::Store> writer;
        records::Note kept = records::Note::create("nouvelle", "écrite dans la nouvelle base", "");
        const auto write_new_store = [&] {
            auto opened = store::Store::open(data);
            ASSERT_TRUE(opened) << opened.error().message();
            writer.emplace(std::move(*opened));
            ASSERT_TRUE(writer->save_note(kept));
        };
        if (replacement == Replacement::MovedInOver) {
            const fs::path beside = root.path() / "sauvegarde";
            ASSERT_TRUE(store::Store::open(beside));
            fs::rename(beside / "tesmora.db", data / "tesmora.db");
        } else {
            for (const char* name : {"tesmora.db", "tesmora.db-wal", "tesmora.db-shm"})
                fs::remove(data / name);
            write_new_store();
        }

        for (int call = 0; call < 5; ++call) {
            SCOPED_TRACE(call);
            EXPECT_FALSE(assistant.call("creer_note", Json{{"titre", "refusée"}, {"corps", "x"}}));
            EXPECT_NE(assistant.last_error().find("a disparu ou a été remplacé"), std::string::npos)
                << assistant.last_error();
            EXPECT_NE(assistant.last_error().find("restart tesmora mcp"), std::string::npos);
            EXPECT_FALSE(assistant.call("lister_notes", Json::object()));
        }
        EXPECT_EQ(assistant.finish(), 0);
        if (replacement == Replacement::MovedInOver) write_new_store();

        // What the new store holds is all there, read by a program started now, and nothing else.
        ReadStore read = read_store_in_fresh_process(data);
        ASSERT_TRUE(read.read) << read.output;
        EXPECT_EQ(read.integrity, "ok");
        EXPECT_EQ(read.notes.size(), 1u) << read.output;
        EXPECT_TRUE(read.notes.count(kept.id)) << read.output;
        EXPECT_TRUE(read.titled("refusée").empty());
    }
}

} // namespace
} // namespace tesmora::testing
