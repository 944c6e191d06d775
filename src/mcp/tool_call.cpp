#include "mcp/tools.h"

#include "mcp/count_tools.h"
#include "mcp/note_tools.h"
#include "mcp/task_tools.h"
#include "mcp/tool_args.h"

#include <string>
#include <utility>

namespace tesmora::mcp {
namespace {

using Tool = Result<Json> (*)(store::Store&, const ToolArgs&);

template <Result<Json> (*counting)(store::Store&)>
Result<Json> without_arguments(store::Store& store, const ToolArgs&)
{
    return counting(store);
}

constexpr std::pair<std::string_view, Tool> tools[] = {
    {"lister_notes", lister_notes},
    {"chercher_notes", chercher_notes},
    {"lire_note", lire_note},
    {"creer_note", creer_note},
    {"modifier_note", modifier_note},
    {"supprimer_note", supprimer_note},
    {"lister_taches", lister_taches},
    {"cocher_tache", cocher_tache},
    {"ajouter_tache", ajouter_tache},
    {"lister_hashtags", without_arguments<lister_hashtags>},
    {"lister_dossiers", without_arguments<lister_dossiers>},
    {"statistiques", without_arguments<statistiques>},
};

} // namespace

Result<Json> call_mcp_tool(store::Store& store, std::string_view name, const Json& arguments)
{
    for (const auto& [tool_name, run] : tools) {
        if (tool_name == name) return run(store, ToolArgs(arguments));
    }
    return fail("outil inconnu : " + std::string(name));
}

} // namespace tesmora::mcp
