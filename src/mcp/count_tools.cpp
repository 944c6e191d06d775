#include "mcp/count_tools.h"

#include "analysis/lines.h"
#include "analysis/tasks.h"
#include "analysis/words.h"
#include "store/store.h"

namespace tesmora::mcp {

Result<Json> lister_hashtags(store::Store& store)
{
    auto counts = store.hashtag_counts();
    if (!counts) return std::unexpected(counts.error());
    Json list = Json::array();
    for (const auto& count : *counts) {
        Json entry = Json::object();
        entry["hashtag"] = count.tag;
        entry["notes"] = count.count;
        list.push_back(std::move(entry));
    }
    return list;
}

Result<Json> lister_dossiers(store::Store& store)
{
    auto counts = store.live_folder_counts();
    if (!counts) return std::unexpected(counts.error());
    Json list = Json::array();
    for (const auto& [folder, count] : *counts) {
        Json entry = Json::object();
        entry["dossier"] = folder;
        entry["notes"] = count;
        list.push_back(std::move(entry));
    }
    return list;
}

Result<Json> statistiques(store::Store& store)
{
    // The texts are read where SQLite holds them: no note is copied.
    std::size_t notes = 0, words = 0, tasks = 0, done = 0;
    auto visited = store.visit_live_texts([&](std::string_view title, std::string_view body) {
        ++notes;
        words += analysis::word_count(title) + analysis::word_count(body);
        for (auto line : analysis::split_lines(body)) {
            if (auto task = analysis::parse_task_line(line)) {
                ++tasks;
                if (task->done) ++done;
            }
        }
    });
    if (!visited) return std::unexpected(visited.error());
    Json result = Json::object();
    result["notes"] = notes;
    result["mots"] = words;
    result["taches_faites"] = done;
    result["taches"] = tasks;
    return result;
}

} // namespace tesmora::mcp
