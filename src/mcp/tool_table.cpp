/*
 * Builds the list of tools once and turns it into the JSON that announces them. The small schema
 * helpers feed make_tools, whose result mcp_tools keeps and hands out by reference.
 * mcp_tool_definitions walks that list and has mcp_tool_definition wrap each entry's name,
 * description, properties and required names. The run and write pointers and the access flag stay
 * out of the JSON; they serve whoever carries out a call.
 */
#include "mcp/tool_table.h"

#include "mcp/count_tools.h"
#include "mcp/note_tools.h"
#include "mcp/task_tools.h"

#include <optional>

namespace tesmora::mcp {
namespace {

// A property schema with its keys in the order type, default, description, each only when given.
Json property(const char* type, std::optional<Json> fallback = std::nullopt,
              const char* description = nullptr)
{
    Json schema = Json::object();
    schema["type"] = type;
    // Tests whether a default was given, not its value: property("boolean", false) still announces
    // "default": false, while property("integer") has no default key.
    if (fallback) schema["default"] = *fallback;
    if (description != nullptr) schema["description"] = description;
    return schema;
}

Json string_property(const char* description = nullptr)
{
    return property("string", std::nullopt, description);
}

Json properties(std::initializer_list<std::pair<const char*, Json>> members)
{
    Json object = Json::object();
    for (const auto& [name, schema] : members)
        object[name] = schema;
    return object;
}

// Gives a tool that needs only the store the signature that McpTool::run expects. The tool is a
// template argument because run is a plain function pointer, which cannot carry a captured value;
// each tool wrapped this way gets a function of its own.
template <Result<Json> (*counting)(store::Store&)>
Result<Json> without_arguments(store::Store& store, ToolArgs&)
{
    return counting(store);
}

// Designated initializers must follow the order of McpTool's fields. A field left out takes its
// default: write is then null, and a forgotten access would count as Reads, the first enumerator,
// even for a tool that writes.
std::vector<McpTool> make_tools()
{
    using enum ToolAccess;
    std::vector<McpTool> tools;
    // The 50 is only what the client is told: run is handed the store and the arguments, not this
    // schema, so a default changed here has to be matched in the tool.
    tools.push_back({.name = "lister_notes",
                     .description = "List notes (most recent first) with id, title, folder, hashtags, dates "
                                    "and a short preview. Filter by folder or hashtag.",
                     .properties = properties({{"dossier", string_property("Folder path")},
                                               {"hashtag", string_property("Without #")},
                                               {"limite", property("integer", 50)}}),
                     .required = {},
                     .run = lister_notes,
                     .access = Reads});
    // The one entry with a write function: it also receives the SearchCache and returns finished
    // text, where run returns a Json value. Both have to give the same answer for the same
    // arguments.
    tools.push_back(
        {.name = "chercher_notes",
         .description = "Full-text search in titles and bodies.",
         .properties = properties({{"requete", string_property()}, {"limite", property("integer", 30)}}),
         .required = {"requete"},
         .run = chercher_notes,
         .access = Reads,
         .write = chercher_notes_text});
    tools.push_back(
        {.name = "lire_note",
         .description = "Read a whole note by id.",
         .properties = properties(
             {{"id", string_property()},
              {"reveal_secrets", property("boolean", false, "Include confirmed passwords in clear")}}),
         .required = {"id"},
         .run = lire_note,
         .access = Reads});
    tools.push_back(
        {.name = "creer_note",
         .description = "Create a note. Use #hashtags in the body and `- [ ] ` lines for tasks.",
         .properties = properties(
             {{"titre", string_property()}, {"corps", string_property()}, {"dossier", string_property()}}),
         .required = {"corps"},
         .run = creer_note,
         .access = Writes});
    tools.push_back({.name = "modifier_note",
                     .description = "Edit a note: replace title/body/folder, or append text at the end.",
                     .properties = properties({{"id", string_property()},
                                               {"titre", string_property()},
                                               {"corps", string_property()},
                                               {"dossier", string_property()},
                                               {"ajouter", string_property("Text appended on a new line")}}),
                     .required = {"id"},
                     .run = modifier_note,
                     .access = Writes});
    tools.push_back({.name = "supprimer_note",
                     .description = "Move a note to the trash.",
                     .properties = properties({{"id", string_property()}}),
                     .required = {"id"},
                     .run = supprimer_note,
                     .access = Writes});
    tools.push_back(
        {.name = "lister_taches",
         .description = "List tasks (`- [ ]` lines) across all notes, with note id and line number.",
         .properties =
             properties({{"inclure_faites", property("boolean", false)}, {"hashtag", string_property()}}),
         .required = {},
         .run = lister_taches,
         .access = Reads});
    // faite announces true, so a call with only the two required arguments is announced as
    // checking the task, not unchecking it.
    tools.push_back(
        {.name = "cocher_tache",
         .description = "Check or uncheck a task, given its note id and line number (from lister_taches).",
         .properties = properties({{"note_id", string_property()},
                                   {"ligne", property("integer")},
                                   {"faite", property("boolean", true)}}),
         .required = {"note_id", "ligne"},
         .run = cocher_tache,
         .access = Writes});
    tools.push_back({.name = "ajouter_tache",
                     .description = "Add a task to a note (default: the « Tâches » note, created if needed).",
                     .properties = properties({{"texte", string_property()}, {"note_id", string_property()}}),
                     .required = {"texte"},
                     .run = ajouter_tache,
                     .access = Writes});
    // The empty object keeps "properties" an object in the announced schema of a tool without
    // arguments.
    tools.push_back({.name = "lister_hashtags",
                     .description = "All hashtags with the number of notes using each.",
                     .properties = Json::object(),
                     .required = {},
                     .run = without_arguments<lister_hashtags>,
                     .access = Reads});
    tools.push_back({.name = "lister_dossiers",
                     .description = "All folders with their note counts.",
                     .properties = Json::object(),
                     .required = {},
                     .run = without_arguments<lister_dossiers>,
                     .access = Reads});
    tools.push_back({.name = "statistiques",
                     .description = "Word count, note count and task score.",
                     .properties = Json::object(),
                     .required = {},
                     .run = without_arguments<statistiques>,
                     .access = Reads});
    return tools;
}

} // namespace

const std::vector<McpTool>& mcp_tools()
{
    // Built on the first call; the language guarantees that concurrent first calls build it once.
    // The reference stays valid until static objects are destroyed at exit.
    static const std::vector<McpTool> tools = make_tools();
    return tools;
}

Json mcp_tool_definition(const std::string& name, const std::string& description, Json props,
                         const std::vector<std::string>& required)
{
    Json schema = Json::object();
    schema["type"] = "object";
    schema["properties"] = std::move(props);
    // Made an array before the loop so that a tool with nothing required announces [] instead of
    // lacking the key.
    schema["required"] = Json::array();
    for (const auto& argument : required)
        schema["required"].push_back(argument);

    Json definition = Json::object();
    definition["name"] = name;
    definition["description"] = description;
    definition["inputSchema"] = std::move(schema);
    return definition;
}

Json mcp_tool_definitions()
{
    Json definitions = Json::array();
    // The table is const, so each definition gets its own copy of the properties. supprimer_note,
    // for example, gets the inputSchema {"type": "object", "properties": {"id": {"type":
    // "string"}}, "required": ["id"]}.
    for (const McpTool& tool : mcp_tools())
        definitions.push_back(
            mcp_tool_definition(tool.name, tool.description, tool.properties, tool.required));
    return definitions;
}

} // namespace tesmora::mcp
