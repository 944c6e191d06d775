// When SQLite rebalances a b-tree node whose new pages are out of order, it swaps their numbers,
// parking one page for a moment under the number of the lock page (the page holding the byte at
// 1 GiB, which never holds data). SQLite's page cache then takes that number as the largest it has
// held, and the end of the write transaction, which drops the pages past the database's end, goes
// over its whole hash table instead of the few slots past that end. A connection whose cache is
// full (32 MiB after a whole reading of the notes) went over thousands of slots at every such
// commit, which is most saves of a note: a save cost twice what it did on a fresh connection.
//
// This cache hands every call to SQLite's own and keeps that one number apart: the lock page is
// held under key 0, which SQLite never asks for, so the largest key stays that of a real page.

#include "store/page_cache.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace tesmora::store {

namespace {

// SQLite's own cache, as it was before this one took its place.
sqlite3_pcache_methods2 sqlite_cache{};
// The cache in place, when it is this one (or the same one of another copy of this code in the
// process: the program library beside the launcher has its own).
sqlite3_pcache_methods2 in_place{};
bool installed = false;

// What this cache's methods carry as their argument, by which a copy of this code finds the cache
// already in place.
char own_mark[] = "tesmora: the lock page kept apart";

constexpr unsigned lock_byte = 0x40000000;
constexpr unsigned parked_key = 0;

struct Cache
{
    sqlite3_pcache* inner = nullptr;
    unsigned lock_page = parked_key; // none for a page size that has none
};

Cache* cache_of(sqlite3_pcache* cache)
{
    return reinterpret_cast<Cache*>(cache);
}

// The key SQLite's cache holds a page under: its own number, but the lock page's.
unsigned inner_key(const Cache* cache, unsigned key)
{
    return key == cache->lock_page ? parked_key : key;
}

int init(void*)
{
    return sqlite_cache.xInit ? sqlite_cache.xInit(sqlite_cache.pArg) : SQLITE_OK;
}

void shutdown(void*)
{
    if (sqlite_cache.xShutdown) sqlite_cache.xShutdown(sqlite_cache.pArg);
}

sqlite3_pcache* create(int page_size, int extra_size, int purgeable)
{
    sqlite3_pcache* inner = sqlite_cache.xCreate(page_size, extra_size, purgeable);
    if (inner == nullptr) return nullptr;
    auto* cache = static_cast<Cache*>(sqlite3_malloc(sizeof(Cache)));
    if (cache == nullptr) {
        sqlite_cache.xDestroy(inner);
        return nullptr;
    }
    cache->inner = inner;
    // The lock page's number as SQLite's b-tree computes it.
    cache->lock_page = page_size > 0 ? lock_byte / static_cast<unsigned>(page_size) + 1 : parked_key;
    return reinterpret_cast<sqlite3_pcache*>(cache);
}

void set_size(sqlite3_pcache* cache, int pages)
{
    sqlite_cache.xCachesize(cache_of(cache)->inner, pages);
}

int page_count(sqlite3_pcache* cache)
{
    return sqlite_cache.xPagecount(cache_of(cache)->inner);
}

sqlite3_pcache_page* fetch(sqlite3_pcache* cache, unsigned key, int create_flag)
{
    Cache* own = cache_of(cache);
    return sqlite_cache.xFetch(own->inner, inner_key(own, key), create_flag);
}

void unpin(sqlite3_pcache* cache, sqlite3_pcache_page* page, int discard)
{
    sqlite_cache.xUnpin(cache_of(cache)->inner, page, discard);
}

void rekey(sqlite3_pcache* cache, sqlite3_pcache_page* page, unsigned old_key, unsigned new_key)
{
    Cache* own = cache_of(cache);
    sqlite_cache.xRekey(own->inner, page, inner_key(own, old_key), inner_key(own, new_key));
}

// Drops every page numbered `limit` or more; SQLite's cache drops those it holds under their own
// numbers, and the lock page, held under the smallest key, is dropped here.
void truncate(sqlite3_pcache* cache, unsigned limit)
{
    Cache* own = cache_of(cache);
    if (own->lock_page != parked_key && limit <= own->lock_page) {
        if (sqlite3_pcache_page* parked = sqlite_cache.xFetch(own->inner, parked_key, 0))
            sqlite_cache.xUnpin(own->inner, parked, 1);
    }
    sqlite_cache.xTruncate(own->inner, limit);
}

void destroy(sqlite3_pcache* cache)
{
    Cache* own = cache_of(cache);
    sqlite_cache.xDestroy(own->inner);
    sqlite3_free(own);
}

void shrink(sqlite3_pcache* cache)
{
    sqlite_cache.xShrink(cache_of(cache)->inner);
}

const sqlite3_pcache_methods2 own_cache{
    1, own_mark, init, shutdown, create, set_size, page_count, fetch, unpin, rekey, truncate, destroy, shrink,
};

// Before main, so that no thread, and no test's connection of its own, can start SQLite first.
[[maybe_unused]] const bool installed_at_start = install_page_cache();

} // namespace

bool install_page_cache()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Both are refused once SQLite has started: its own cache then stays.
        sqlite3_pcache_methods2 current{};
        if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &current) != SQLITE_OK) return;
        if (current.pArg != nullptr && std::strcmp(static_cast<const char*>(current.pArg), own_mark) == 0) {
            in_place = current;
            installed = true;
            return;
        }
        if (!current.xCreate || !current.xFetch || !current.xTruncate) return;
        sqlite_cache = current;
        installed = sqlite3_config(SQLITE_CONFIG_PCACHE2, &own_cache) == SQLITE_OK;
        if (installed) in_place = own_cache;
    });
    return installed;
}

const sqlite3_pcache_methods2* installed_page_cache()
{
    return installed ? &in_place : nullptr;
}

} // namespace tesmora::store
