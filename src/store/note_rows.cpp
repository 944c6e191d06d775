#include "store/note_rows.h"

#include "records/records_json.h"
#include "store/sqlite.h"

namespace tesmora::store {

records::SecretMarks secrets_of_column(std::string_view text)
{
    // Almost every note carries no marks; those two texts need no JSON parser.
    if (text == "{}" || text == R"({"yes":[],"no":[]})") return {};
    auto marks = records::parse_secrets_column(text);
    return marks ? std::move(*marks) : records::SecretMarks{};
}

Result<records::Note> note_from_row(const Statement& row, int first)
{
    records::Note note;
    auto id = row.text(first);
    if (!id) return fail(id.error());
    note.id = std::move(*id);
    auto title = row.text(first + 1);
    if (!title) return fail(title.error());
    note.title = std::move(*title);
    auto body = row.text(first + 2);
    if (!body) return fail(body.error());
    note.body = std::move(*body);
    auto folder = row.text(first + 3);
    if (!folder) return fail(folder.error());
    note.folder = std::move(*folder);
    auto created = row.integer(first + 4);
    if (!created) return fail(created.error());
    note.created = *created;
    auto modified = row.integer(first + 5);
    if (!modified) return fail(modified.error());
    note.modified = *modified;
    auto deleted = row.integer(first + 6);
    if (!deleted) return fail(deleted.error());
    note.deleted = *deleted != 0;
    note.purged = *deleted == 2;
    auto pinned = row.integer(first + 7);
    if (!pinned) return fail(pinned.error());
    note.pinned = *pinned != 0;
    auto source = row.text(first + 8);
    if (!source) return fail(source.error());
    note.source = std::move(*source);
    auto secrets = row.text_view(first + 9);
    if (!secrets) return fail(secrets.error());
    note.secrets = secrets_of_column(*secrets);
    return note;
}

} // namespace tesmora::store
