/*
 * Opens the store of the data directory, explaining a failed write open and turning a read into a
 * write open when no database is there yet.
 */
#include "main/open_store.h"

namespace tesmora::main {

Result<store::Store> open_store_to_write()
{
    const auto dir = store::data_dir();
    auto opened = store::Store::open(dir);
    if (!opened) return fail(store::explain_open_failure(dir, std::move(opened.error())));
    return opened;
}

Result<store::Store> open_store_to_read()
{
    const auto dir = store::data_dir();
    std::error_code ec;
    // A check that fails sets ec and gives false, so it takes the same way as a missing file.
    if (!std::filesystem::exists(dir / "tesmora.db", ec)) return open_store_to_write();
    return store::Store::open_read_only(dir);
}

} // namespace tesmora::main
