#pragma once
// Evernote's .enex exports: an XML stream of `note` elements, read piece by piece as a stream of
// events, so that an export of any size (attachments of hundreds of megabytes) never becomes one
// block, nor one tree, in memory.

#include "error/result.h"
#include "import/enml.h"
#include "import/import_note.h"
#include "import/read_budget.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::import {

struct ImportFile;
struct ImportReport;

// What is collected for the note being read: the texts of the note's own child elements, its
// tasks and the number of its attachments (which are not imported).
struct EnexNote
{
    std::string title;
    std::string content;
    std::string created;
    std::string updated;
    std::vector<std::string> tags;
    std::vector<EnexTask> tasks;
    std::size_t attachments = 0;
};

// Called with a note's key as earlier versions made it (they took the created texts of the
// note's task blocks into it) and its key now, before the note goes to the sink, when the two
// differ: the note stored under the earlier key is to keep its place.
using SourceTakeover = std::function<Result<void>(const std::string& earlier, const std::string& current)>;

// Adds "Evernote" to the report and hands every complete note of the file to the sink; counts
// the attachments left out in the report. An XML error ends the file; the notes before it have
// been handed over.
Result<void> import_enex_file(const ImportFile& file, ImportReport& report, const NoteSink& sink,
                              const SourceTakeover& takeover = {});

// The same for the file of this name whose bytes `read` gives piece by piece; an error of `read`
// ends the file as an XML error would, with the reader's text.
Result<void> import_enex_stream(std::string_view name, const ReadSome& read, ImportReport& report,
                                const NoteSink& sink, const SourceTakeover& takeover = {});

// Whether the document's prolog (what comes before its first element) declares an entity, as far
// as `head`, its beginning, tells: none while `head` ends inside the prolog.
std::optional<bool> prolog_declares_entities(std::string_view head);

// How much of a piece's end waits for the next piece: the start of a UTF-8 sequence cut short.
std::size_t cut_utf8_tail(std::string_view piece);

// Whether the text of a child element of the note goes to the note: title, content, created,
// updated and tag.
bool enex_collects(std::string_view element);

// Adds one text piece to the field named by the note's child element it stands in.
void enex_collect_text(std::string_view element, std::string_view text, EnexNote& note);

// The same for the child elements of a task block: title, taskStatus ("completed" is done),
// taskGroupNoteLevelID and sortWeight.
bool enex_task_collects(std::string_view element);
void enex_collect_task_text(std::string_view element, std::string_view text, EnexTask& task);

// The folder of a file's notes: its file name without trailing ".enex".
std::string enex_folder(std::string_view name);

} // namespace tesmora::import
