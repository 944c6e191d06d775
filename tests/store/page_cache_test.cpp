#include "../support/temp_dir.h"
#include "../support/test_seed.h"
#include "records/uuid.h"
#include "store/page_cache.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::testing::TempDir;

constexpr int page_size = 4096;
// The lock page of a database of 4 KiB pages: the page that holds the byte at 1 GiB.
constexpr unsigned lock_page = (1u << 30) / page_size + 1;

// A cache of the process's page cache, as a connection's pager makes one, whose pages carry their
// own number in their first bytes.
class CachePages
{
public:
    CachePages() : methods_(tesmora::store::installed_page_cache())
    {
        // SQLite makes caches only once started: their memory is its own.
        if (methods_ && sqlite3_initialize() == SQLITE_OK) cache_ = methods_->xCreate(page_size, 64, 1);
        if (cache_) methods_->xCachesize(cache_, 100);
    }
    ~CachePages()
    {
        if (cache_) methods_->xDestroy(cache_);
    }
    CachePages(const CachePages&) = delete;
    CachePages& operator=(const CachePages&) = delete;

    bool ready() const { return cache_ != nullptr; }

    // A page made under `key`, marked with `mark`, and left unpinned as SQLite leaves a page.
    void put(unsigned key, unsigned mark)
    {
        sqlite3_pcache_page* page = methods_->xFetch(cache_, key, 2);
        ASSERT_NE(page, nullptr) << key;
        std::memcpy(page->pBuf, &mark, sizeof mark);
        methods_->xUnpin(cache_, page, 0);
    }
    // The mark of the page held under `key`; none when there is none.
    std::optional<unsigned> mark(unsigned key)
    {
        sqlite3_pcache_page* page = methods_->xFetch(cache_, key, 0);
        if (!page) return std::nullopt;
        unsigned mark = 0;
        std::memcpy(&mark, page->pBuf, sizeof mark);
        methods_->xUnpin(cache_, page, 0);
        return mark;
    }
    // The b-tree's way of moving pages: fetched (pinned), then given another number.
    void move(unsigned from, unsigned to)
    {
        sqlite3_pcache_page* page = methods_->xFetch(cache_, from, 0);
        ASSERT_NE(page, nullptr) << from;
        methods_->xRekey(cache_, page, from, to);
        methods_->xUnpin(cache_, page, 0);
    }
    void truncate(unsigned limit) { methods_->xTruncate(cache_, limit); }
    int count() const { return methods_->xPagecount(cache_); }

private:
    const sqlite3_pcache_methods2* methods_ = nullptr;
    sqlite3_pcache* cache_ = nullptr;
};

// The lock page is held apart from the others, and dropped as they are: a truncation drops every
// page numbered at or past its limit, the lock page with them, and no other.
TEST(PageCache, DropsEveryPagePastTheLimitTheLockPageIncluded)
{
    ASSERT_NE(tesmora::store::installed_page_cache(), nullptr)
        << "SQLite started before the cache was put in place";
    struct Case
    {
        const char* what;
        std::vector<unsigned> pages;
        unsigned limit;
        std::set<unsigned> kept;
    };
    const std::vector<Case> cases{
        {"a limit past every page",
         {1, 5, lock_page, lock_page + 1},
         lock_page + 2,
         {1, 5, lock_page, lock_page + 1}},
        {"a limit just past the lock page",
         {1, 5, lock_page, lock_page + 1},
         lock_page + 1,
         {1, 5, lock_page}},
        {"a limit at the lock page", {1, 5, lock_page, lock_page + 1}, lock_page, {1, 5}},
        {"a limit below every page but the first", {1, 5, lock_page, lock_page + 1}, 2, {1}},
        {"everything", {1, 5, lock_page}, 1, {}},
        {"no lock page", {3, 9}, 4, {3}},
    };
    for (const Case& c : cases) {
        CachePages cache;
        ASSERT_TRUE(cache.ready()) << c.what;
        for (unsigned page : c.pages)
            cache.put(page, page);
        cache.truncate(c.limit);
        EXPECT_EQ(cache.count(), static_cast<int>(c.kept.size())) << c.what;
        for (unsigned page : c.pages) {
            const auto mark = cache.mark(page);
            if (c.kept.count(page)) {
                EXPECT_EQ(mark, page) << c.what << ": page " << page;
            } else {
                EXPECT_FALSE(mark.has_value()) << c.what << ": page " << page << " is still there";
            }
        }
    }
}

// Two pages swapped as the b-tree swaps them, through the lock page's number, hold each other's
// content after, and nothing is left under the lock page.
TEST(PageCache, PagesSwappedThroughTheLockPageKeepTheirContents)
{
    CachePages cache;
    ASSERT_TRUE(cache.ready());
    cache.put(10, 1010);
    cache.put(3, 1003);
    cache.put(lock_page - 1, 1001);
    cache.move(10, lock_page);
    EXPECT_EQ(cache.mark(lock_page), 1010u);
    cache.move(3, 10);
    cache.move(lock_page, 3);
    EXPECT_EQ(cache.mark(3), 1010u);
    EXPECT_EQ(cache.mark(10), 1003u);
    EXPECT_FALSE(cache.mark(lock_page).has_value());
    EXPECT_EQ(cache.mark(lock_page - 1), 1001u);
    EXPECT_EQ(cache.count(), 3);
    // The end of a write transaction: nothing past the database's end.
    cache.truncate(11);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.mark(3), 1010u);
    EXPECT_EQ(cache.mark(10), 1003u);
}

// A connection whose page cache holds the whole store saves notes that grow and shrink (their
// pages split, merge and are renumbered); another connection then reads every note as it was
// saved, and the database checks whole.
TEST(PageCache, NotesSavedThroughAFullCacheReadBackWhole)
{
    TempDir tmp;
    Store store = Store::open(tmp.path()).value();
    std::mt19937 random(tesmora::testing::test_seed());
    std::vector<Note> notes;
    for (int i = 0; i < 1500; ++i)
        notes.push_back(
            Note::create("note " + std::to_string(i), std::string(200 + random() % 1800, 'a' + i % 26), ""));
    ASSERT_TRUE(store.put_new_notes(notes).has_value());
    ASSERT_TRUE(store.live_notes().has_value()); // every page of the notes in the cache

    std::map<std::string, std::string> bodies;
    for (int edit = 0; edit < 400; ++edit) {
        Note& note = notes[random() % notes.size()];
        note.body = edit % 3 == 0 ? note.body.substr(0, note.body.size() / 2)
                                  : note.body + std::string(100 + random() % 900, 'z');
        auto saved = store.save_note(note);
        ASSERT_TRUE(saved.has_value()) << saved.error().full();
        bodies[note.id] = note.body;
    }

    Store other = Store::open(tmp.path()).value();
    for (const auto& [id, body] : bodies) {
        auto read = other.get_note(id);
        ASSERT_TRUE(read.has_value() && read->has_value()) << id;
        EXPECT_EQ((*read)->body, body) << id;
    }
    EXPECT_EQ(other.live_notes().value().size(), notes.size());
    auto problems = other.quick_check();
    ASSERT_TRUE(problems.has_value()) << problems.error().full();
    EXPECT_TRUE(problems->empty()) << problems->front();
}

} // namespace
