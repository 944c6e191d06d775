#include "mcp/tools.h"

#include "mcp/count_tools.h"
#include "mcp/note_tools.h"
#include "mcp/task_tools.h"
#include "mcp/tool_args.h"
#include "store/store.h"

#include <string>

namespace tesmora::mcp {
namespace {

using Tool = Result<Json> (*)(store::Store&, const ToolArgs&);

template <Result<Json> (*counting)(store::Store&)>
Result<Json> without_arguments(store::Store& store, const ToolArgs&)
{
    return counting(store);
}

// A tool that writes reads the note it changes and writes it back. Run in one write transaction,
// the read, the change and the write are one step for every other connection: appends from
// several assistants at once all stay, and a note moved to the trash meanwhile stays there.
enum class Access { Reads, Writes };

struct ToolEntry
{
    std::string_view name;
    Tool run;
    Access access;
};

constexpr ToolEntry tools[] = {
    {"lister_notes", lister_notes, Access::Reads},
    {"chercher_notes", chercher_notes, Access::Reads},
    {"lire_note", lire_note, Access::Reads},
    {"creer_note", creer_note, Access::Writes},
    {"modifier_note", modifier_note, Access::Writes},
    {"supprimer_note", supprimer_note, Access::Writes},
    {"lister_taches", lister_taches, Access::Reads},
    {"cocher_tache", cocher_tache, Access::Writes},
    {"ajouter_tache", ajouter_tache, Access::Writes},
    {"lister_hashtags", without_arguments<lister_hashtags>, Access::Reads},
    {"lister_dossiers", without_arguments<lister_dossiers>, Access::Reads},
    {"statistiques", without_arguments<statistiques>, Access::Reads},
};

Result<Json> run_writing_tool(store::Store& store, Tool run, const ToolArgs& args)
{
    Result<Json> value = Json();
    auto done = store.write_transaction([&]() -> Result<void> {
        value = run(store, args);
        if (!value) return fail(value.error());
        return {};
    });
    if (!done) return fail(done.error());
    return value;
}

} // namespace

Result<Json> call_mcp_tool(store::Store& store, std::string_view name, const Json& arguments)
{
    for (const auto& tool : tools) {
        if (tool.name != name) continue;
        if (tool.access == Access::Reads) return tool.run(store, ToolArgs(arguments));
        return run_writing_tool(store, tool.run, ToolArgs(arguments));
    }
    return fail("outil inconnu : " + std::string(name));
}

} // namespace tesmora::mcp
