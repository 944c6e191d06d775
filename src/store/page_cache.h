#pragma once
// The page cache under every SQLite connection of the process: SQLite's own, with the number of
// the database's lock page kept apart (see page_cache.cpp for why).

struct sqlite3_pcache_methods2;

namespace tesmora::store {

// Puts the cache in place of SQLite's own for the whole process. SQLite takes a page cache only
// before it is first used, so this runs as the program starts, before any connection can open
// (and again at every open, where it does nothing). Whether the cache is in place.
bool install_page_cache();

// The cache's methods, as SQLite calls them, once it is in place; none otherwise.
const sqlite3_pcache_methods2* installed_page_cache();

} // namespace tesmora::store
