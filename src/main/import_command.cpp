// `tesmora import PATH...`: every path imported in turn; a path that fails, or a file inside it, is
// reported and the rest follows, and only the exit code remembers it.
#include "main/commands.h"
#include "main/open_store.h"

#include "import/import_path.h"
#include "store/store.h"
#include "ui/jobs/import_lines.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <cstdio>

namespace tesmora::main {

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
    auto store = open_store_to_write();
    if (!store) {
        fmt::print(stderr, "tesmora : {}\n", store.error().full());
        return 1;
    }
    // The lines about the notes' content follow the language of the interface.
    ui::theme::set_language(store->meta_get("lang").value_or("auto"));
    bool any_failed = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& path = args[i];
        auto report = import::import_path(*store, path);
        if (!report) {
            std::fflush(stdout);
            fmt::print(stderr, "{}: {}\n", path, report.error().full());
            any_failed = true;
            continue;
        }
        fmt::print("{}: {} — {} créées, {} mises à jour, {} ignorées\n", path, label_list(report->sources),
                   report->created, report->updated, report->skipped);
        if (report->attachments_left_out > 0)
            fmt::print("  {}\n", ui::jobs::attachments_left_out_line(report->attachments_left_out));
        std::fflush(stdout);
        for (const auto& line : report->errors)
            fmt::print(stderr, "  {}\n", line);
        // A file of the path that could not be imported is a failure too, once the others are in.
        if (!report->errors.empty()) any_failed = true;
    }
    return any_failed ? 1 : 0;
}

} // namespace tesmora::main
