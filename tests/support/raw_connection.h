#pragma once
// The SQLite handle of a store, for tests and benchmarks that run statements of their own on that
// very connection: its limits, a trace of its statements, a transaction around the store's writes,
// SQL that goes around the store as an older build or another program would write it.

#include "store/store.h"

struct sqlite3;

namespace tesmora::store::testing {

struct RawConnection
{
    static sqlite3* of(const Store& store) { return store.connection(); }
};

} // namespace tesmora::store::testing

namespace tesmora::testing {

inline sqlite3* raw_connection(const store::Store& store)
{
    return store::testing::RawConnection::of(store);
}

} // namespace tesmora::testing
