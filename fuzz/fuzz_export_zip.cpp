// A zip archive named for import: the own export with its pictures, or any other archive, which
// takes the road of the other formats. The store's changes are rolled back after each input.
#include "fuzz_support.h"

#include "import/import_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora;
    const auto path = fuzz::as_file(fuzz::text_of(data, size), "archive.zip");
    store::Store& store = fuzz::scratch_store();
    // Small bounds: an entry that inflates beyond them is refused, as a larger one is at import.
    const import::ReadLimits limits{.file_bytes = 4 << 20, .total_bytes = 16 << 20};
    fuzz::rolled_back(store, [&] { (void)import::import_path(store, path, limits); });
    // Pictures of applied images are files beside the store; they go with each input.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(store.dir() / "images", ignored))
        std::filesystem::remove(entry.path(), ignored);
    return 0;
}
