/*
 * Builds JSON replies and cuts request targets for the routes.
 */
#include "sync/request.h"

#include "records/records_json.h"

#include <nlohmann/json.hpp>

namespace tesmora::sync {

SyncReply respond_json(int status, const nlohmann::ordered_json& json)
{
    return SyncReply{status, records::write_json(json, records::JsonLayout::compact)};
}

std::pair<std::string_view, std::string_view> split_target(std::string_view target)
{
    auto mark = target.find('?');
    if (mark == std::string_view::npos) return {target, {}};
    // Both parts are views into `target`, whose text must outlive them; "/a?b?c" gives "/a" and
    // "b?c".
    return {target.substr(0, mark), target.substr(mark + 1)};
}

} // namespace tesmora::sync
