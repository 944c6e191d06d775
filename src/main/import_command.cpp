// `tesmora import PATH...`: every path imported in turn; a path that fails is reported and the next
// one follows, and only the exit code remembers it.
#include "main/commands.h"

#include "import/import_path.h"
#include "store/store.h"

#include <fmt/format.h>

#include <cstdio>

namespace tesmora::cli {

namespace {

// ["Markdown", "Evernote"]
std::string label_list(const std::vector<std::string>& labels)
{
    std::string out = "[";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) out += ", ";
        out += '"' + labels[i] + '"';
    }
    return out + "]";
}

} // namespace

int run_import(const Args& args)
{
    auto store = store::Store::open_default();
    if (!store) {
        fmt::print(stderr, "tesmora : {}\n", store.error().message());
        return 1;
    }
    bool any_failed = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& path = args[i];
        auto report = import::import_path(*store, path);
        if (!report) {
            std::fflush(stdout);
            fmt::print(stderr, "{}: {}\n", path, report.error().message());
            any_failed = true;
            continue;
        }
        fmt::print("{}: {} — {} créées, {} mises à jour, {} ignorées\n", path, label_list(report->sources),
                   report->created, report->updated, report->skipped);
        std::fflush(stdout);
        for (const auto& line : report->errors)
            fmt::print(stderr, "  {}\n", line);
    }
    return any_failed ? 1 : 0;
}

} // namespace tesmora::cli
