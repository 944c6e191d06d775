#pragma once
// Evernote's .enex exports: an XML stream of `note` elements, read piece by piece as a stream of
// events, so that an export of any size (attachments of hundreds of megabytes) never becomes one
// block, nor one tree, in memory.

#include "error/result.h"
#include "import/import_note.h"
#include "import/read_budget.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::import {

struct ImportFile;
struct ImportReport;

// The texts collected for the note being read.
struct EnexNote
{
    std::string title;
    std::string content;
    std::string created;
    std::string updated;
    std::vector<std::string> tags;
};

// Adds "Evernote" to the report and hands every complete note of the file to the sink. An XML
// error ends the file; the notes before it have been handed over.
Result<void> import_enex_file(const ImportFile& file, ImportReport& report, const NoteSink& sink);

// The same for the file of this name whose bytes `read` gives piece by piece; an error of `read`
// ends the file as an XML error would, with the reader's text.
Result<void> import_enex_stream(std::string_view name, const ReadSome& read, ImportReport& report,
                                const NoteSink& sink);

// Whether the document's prolog (what comes before its first element) declares an entity, as far
// as `head`, its beginning, tells: none while `head` ends inside the prolog.
std::optional<bool> prolog_declares_entities(std::string_view head);

// How much of a piece's end waits for the next piece: the start of a UTF-8 sequence cut short.
std::size_t cut_utf8_tail(std::string_view piece);

// Whether the text of an element goes to the note: title, content, created, updated and tag.
bool enex_collects(std::string_view element);

// Adds one text piece to the field named by the element it stands in.
void enex_collect_text(std::string_view element, std::string_view text, EnexNote& note);

// The folder of a file's notes: its file name without trailing ".enex".
std::string enex_folder(std::string_view name);

} // namespace tesmora::import
