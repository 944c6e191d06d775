// `tesmora export [PATH]` (or `exporter`): the export archive, by default "tesmora-YYYY-MM-DD.zip"
// in the working directory, named after today's local date.
#include "main/commands.h"

#include "import/export_archive.h"
#include "store/store.h"

#include <fmt/format.h>

#include <ctime>

namespace tesmora::cli {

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
    auto store = store::Store::open_default();
    if (!store) {
        fmt::print(stderr, "tesmora exporter : {}\n", store.error().message());
        return 1;
    }
    auto written = import::write_export(*store, path);
    if (!written) {
        fmt::print(stderr, "tesmora exporter : {}\n", written.error().message());
        return 1;
    }
    fmt::print("{} note(s) → {}\n", *written, path);
    return 0;
}

} // namespace tesmora::cli
