#include "mcp/tool_table.h"

#include <optional>

namespace tesmora::mcp {
namespace {

// A property schema with its keys in the order type, default, description, each only when given.
Json property(const char* type, std::optional<Json> fallback = std::nullopt,
              const char* description = nullptr)
{
    Json schema = Json::object();
    schema["type"] = type;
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

} // namespace

Json mcp_tool_definition(const std::string& name, const std::string& description, Json props,
                         const std::vector<std::string>& required)
{
    Json schema = Json::object();
    schema["type"] = "object";
    schema["properties"] = std::move(props);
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
    Json tools = Json::array();
    tools.push_back(mcp_tool_definition("lister_notes",
                                        "List notes (most recent first) with id, title, folder, hashtags, "
                                        "dates and a short preview. Filter by "
                                        "folder or hashtag.",
                                        properties({{"dossier", string_property("Folder path")},
                                                    {"hashtag", string_property("Without #")},
                                                    {"limite", property("integer", 50)}}),
                                        {}));
    tools.push_back(mcp_tool_definition(
        "chercher_notes", "Full-text search in titles and bodies.",
        properties({{"requete", string_property()}, {"limite", property("integer", 30)}}), {"requete"}));
    tools.push_back(mcp_tool_definition(
        "lire_note", "Read a whole note by id.",
        properties({{"id", string_property()},
                    {"reveal_secrets", property("boolean", false, "Include confirmed passwords in clear")}}),
        {"id"}));
    tools.push_back(mcp_tool_definition(
        "creer_note", "Create a note. Use #hashtags in the body and `- [ ] ` lines for tasks.",
        properties(
            {{"titre", string_property()}, {"corps", string_property()}, {"dossier", string_property()}}),
        {"corps"}));
    tools.push_back(mcp_tool_definition(
        "modifier_note", "Edit a note: replace title/body/folder, or append text at the end.",
        properties({{"id", string_property()},
                    {"titre", string_property()},
                    {"corps", string_property()},
                    {"dossier", string_property()},
                    {"ajouter", string_property("Text appended on a new line")}}),
        {"id"}));
    tools.push_back(mcp_tool_definition("supprimer_note", "Move a note to the trash.",
                                        properties({{"id", string_property()}}), {"id"}));
    tools.push_back(mcp_tool_definition(
        "lister_taches", "List tasks (`- [ ]` lines) across all notes, with note id and line number.",
        properties({{"inclure_faites", property("boolean", false)}, {"hashtag", string_property()}}), {}));
    tools.push_back(mcp_tool_definition(
        "cocher_tache", "Check or uncheck a task, given its note id and line number (from lister_taches).",
        properties({{"note_id", string_property()},
                    {"ligne", property("integer")},
                    {"faite", property("boolean", true)}}),
        {"note_id", "ligne"}));
    tools.push_back(mcp_tool_definition(
        "ajouter_tache", "Add a task to a note (default: the « Tâches » note, created if needed).",
        properties({{"texte", string_property()}, {"note_id", string_property()}}), {"texte"}));
    tools.push_back(mcp_tool_definition(
        "lister_hashtags", "All hashtags with the number of notes using each.", Json::object(), {}));
    tools.push_back(
        mcp_tool_definition("lister_dossiers", "All folders with their note counts.", Json::object(), {}));
    tools.push_back(
        mcp_tool_definition("statistiques", "Word count, note count and task score.", Json::object(), {}));
    return tools;
}

} // namespace tesmora::mcp
