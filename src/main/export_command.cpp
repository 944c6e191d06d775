// `tesmora export [PATH]` (or `exporter`): the export archive, by default "tesmora-YYYY-MM-DD.zip"
// in the working directory, named after today's local date.
#include "main/commands.h"
#include "main/open_store.h"

#include "import/export_archive.h"

#include <fmt/format.h>

#include <ctime>

namespace tesmora::main {

namespace {

std::string default_export_name()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return fmt::format("tesmora-{}.zip", date);
}

} // namespace

int run_export(const Args& args)
{
    const std::string path = args.size() > 1 ? args[1] : default_export_name();
    // Exporting only reads: a data folder that cannot be written can still be exported.
    auto store = open_store_to_read();
    if (!store) {
        fmt::print(stderr, "tesmora exporter : {}\n", store.error().full());
        return 1;
    }
    auto written = import::write_export(*store, path);
    if (!written) {
        fmt::print(stderr, "tesmora exporter : {}\n", written.error().full());
        return 1;
    }
    fmt::print("{} note(s) → {}\n", *written, path);
    return 0;
}

} // namespace tesmora::main
