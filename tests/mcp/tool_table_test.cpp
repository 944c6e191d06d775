/*
 * Pins the tool definitions as clients would read them: the set of tools, their order and the
 * exact text of each input schema. The definitions are built without a store and serialised with
 * compact_json, so a reordered key or a changed default fails as surely as a missing tool. A
 * second test looks for description text in the serialised output.
 */
#include "mcp/json.h"
#include "mcp/tool_table.h"

#include <gtest/gtest.h>

using tesmora::mcp::compact_json;
using tesmora::mcp::Json;
using tesmora::mcp::mcp_tool_definitions;

namespace {

TEST(ToolTable, NamesRequiredArgumentsAndPropertyOrder)
{
    const Json tools = mcp_tool_definitions();
    // Rows are matched to tools by position, so adding, removing or moving a tool means the same
    // change here. Adjacent raw strings join into one schema without spaces.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"lister_notes",
         R"({"type":"object","properties":{"dossier":{"type":"string","description":"Folder path"},)"
         R"("hashtag":{"type":"string","description":"Without #"},)"
         R"("limite":{"type":"integer","default":50}},"required":[]})"},
        {"chercher_notes", R"({"type":"object","properties":{"requete":{"type":"string"},)"
                           R"("limite":{"type":"integer","default":30}},"required":["requete"]})"},
        {"lire_note",
         R"({"type":"object","properties":{"id":{"type":"string"},"reveal_secrets":{"type":"boolean",)"
         R"("default":false,"description":"Include confirmed passwords in clear"}},"required":["id"]})"},
        {"creer_note",
         R"({"type":"object","properties":{"titre":{"type":"string"},"corps":{"type":"string"},)"
         R"("dossier":{"type":"string"}},"required":["corps"]})"},
        {"modifier_note",
         R"({"type":"object","properties":{"id":{"type":"string"},"titre":{"type":"string"},)"
         R"("corps":{"type":"string"},"dossier":{"type":"string"},"ajouter":{"type":"string",)"
         R"("description":"Text appended on a new line"}},"required":["id"]})"},
        {"supprimer_note", R"({"type":"object","properties":{"id":{"type":"string"}},"required":["id"]})"},
        {"lister_taches",
         R"({"type":"object","properties":{"inclure_faites":{"type":"boolean","default":false},)"
         R"("hashtag":{"type":"string"}},"required":[]})"},
        {"cocher_tache",
         R"({"type":"object","properties":{"note_id":{"type":"string"},"ligne":{"type":"integer"},)"
         R"("faite":{"type":"boolean","default":true}},"required":["note_id","ligne"]})"},
        {"ajouter_tache", R"({"type":"object","properties":{"texte":{"type":"string"},)"
                          R"("note_id":{"type":"string"}},"required":["texte"]})"},
        {"lister_hashtags", R"({"type":"object","properties":{},"required":[]})"},
        {"lister_dossiers", R"({"type":"object","properties":{},"required":[]})"},
        {"statistiques", R"({"type":"object","properties":{},"required":[]})"},
    };
    // Stops the test on a mismatch, since the loop below indexes `tools` by the length of
    // `expected`.
    ASSERT_EQ(tools.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Json& tool = tools[i];
        ASSERT_EQ(tool.size(), 3u);
        // Alphabetical order would put "description" first, so this fails if the JSON type sorts
        // its keys.
        EXPECT_EQ(tool.begin().key(), "name");
        EXPECT_EQ(tool["name"], expected[i].first);
        // Compared as text because the order of the properties counts too.
        EXPECT_EQ(compact_json(tool["inputSchema"]), expected[i].second) << expected[i].first;
        const auto description = tool["description"].get<std::string>();
        EXPECT_TRUE(description.ends_with('.')) << description;
    }
}

TEST(ToolTable, WritesTheDescriptionsAsUtf8)
{
    const std::string text = compact_json(mcp_tool_definitions()[8]);
    EXPECT_NE(
        text.find(
            R"("description":"Add a task to a note (default: the « Tâches » note, created if needed).")"),
        std::string::npos)
        << text;
    // Only this part of the lister_notes description is fixed; the words before it may change.
    EXPECT_NE(compact_json(mcp_tool_definitions()[0])
                  .find("id, title, folder, hashtags, dates and a short preview. "
                        "Filter by folder or hashtag."),
              std::string::npos);
}

} // namespace
