/*
 * Turns the counts given by the store into the JSON answers of three tools: a list with one object
 * per hashtag, a list with one object per folder, and a single object of totals. The lists keep
 * the store's order, and a store error is passed on as it is.
 */
#include "mcp/count_tools.h"

#include "store/store.h"

namespace tesmora::mcp {

Result<Json> lister_hashtags(store::Store& store)
{
    auto counts = store.hashtag_counts();
    if (!counts) return std::unexpected(counts.error());
    // Made an array at once, so that a store without hashtags answers [] and not null.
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
    // As for the hashtags, no folders gives [].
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
    // The store keeps each note's counts: only the notes written since the last call are read.
    auto counts = store.live_text_counts();
    if (!counts) return std::unexpected(counts.error());
    Json result = Json::object();
    result["notes"] = counts->notes;
    result["mots"] = counts->words;
    result["taches_faites"] = counts->tasks_done;
    result["taches"] = counts->tasks;
    return result;
}

} // namespace tesmora::mcp
