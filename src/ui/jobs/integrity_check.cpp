// The database's own check of its pages (PRAGMA quick_check) over a read-only connection of its own.
#include "ui/jobs/integrity_check.h"

#include "store/store.h"

namespace tesmora::ui::jobs {

Result<std::vector<std::string>> quick_check(const std::filesystem::path& dir)
{
    auto store = store::Store::open_read_only(dir);
    if (!store) return fail(std::move(store.error()));
    return store->quick_check();
}

} // namespace tesmora::ui::jobs
