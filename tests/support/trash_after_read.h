#pragma once
// Another connection moves a note to the trash at the worst moment for a read-change-write: just
// after the watched connection has read the notes, before its next statement runs. Code that reads
// and writes in one write transaction holds the write lock by then, so the trash waits for its
// commit and comes after it; code that reads and writes in separate steps lets the trash in
// between and then writes the note back live.

#include "store/store.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace tesmora::testing {

class TrashAfterRead
{
public:
    // Watches `watched` from now on; the trash is made through a store of its own on `dir`.
    TrashAfterRead(sqlite3* watched, std::filesystem::path dir, std::string note_id)
        : watched_(watched), dir_(std::move(dir)), note_id_(std::move(note_id))
    {
        sqlite3_trace_v2(watched_, SQLITE_TRACE_STMT, &TrashAfterRead::on_statement, this);
    }
    TrashAfterRead(const TrashAfterRead&) = delete;
    TrashAfterRead& operator=(const TrashAfterRead&) = delete;
    ~TrashAfterRead() { (void)finish(); }

    // Stops watching and waits for the trash: whether it was made and succeeded.
    bool finish()
    {
        sqlite3_trace_v2(watched_, 0, nullptr, nullptr);
        if (trasher_.joinable()) trasher_.join();
        return trashed_;
    }

private:
    static int on_statement(unsigned, void* context, void* statement, void*)
    {
        auto& self = *static_cast<TrashAfterRead*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (!sql || self.started_) return 0;
        if (!self.read_seen_) {
            self.read_seen_ = std::strncmp(sql, "SELECT", 6) == 0 && std::strstr(sql, "FROM notes WHERE");
            return 0;
        }
        self.started_ = true;
        self.trasher_ = std::thread([&self] {
            auto store = store::Store::open(self.dir_);
            const bool done = store && store->trash_note(self.note_id_).has_value();
            std::lock_guard lock(self.mutex_);
            self.trashed_ = done;
            self.done_ = true;
            self.changed_.notify_all();
        });
        // Long enough for a trash that meets no lock; one that waits for this connection's lock
        // goes on waiting after this returns.
        std::unique_lock lock(self.mutex_);
        self.changed_.wait_for(lock, std::chrono::milliseconds(500), [&] { return self.done_; });
        return 0;
    }

    sqlite3* watched_;
    std::filesystem::path dir_;
    std::string note_id_;
    bool read_seen_ = false;
    bool started_ = false;
    std::thread trasher_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool trashed_ = false;
};

} // namespace tesmora::testing
