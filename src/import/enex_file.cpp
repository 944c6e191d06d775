#include "import/enex_file.h"

#include "analysis/unicode.h"
#include "import/dates.h"
#include "import/enml.h"
#include "import/import_file.h"
#include "import/import_report.h"
#include "import/note_text.h"
#include "import/tags.h"
#include "import/utf8_bytes.h"
#include "records/note_limits.h"
#include "records/records.h"
#include "records/uuid.h"
#include "store/store.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace tesmora::import {

namespace {

// The streaming parse of one file. libxml2's SAX interface delivers the events in document order
// as they are parsed, so an error comes exactly after the notes that precede it.
struct EnexParse
{
    xmlParserCtxtPtr context = nullptr;
    std::string_view name;
    const NoteSink* sink = nullptr;
    const SourceTakeover* takeover = nullptr;
    std::string folder;
    EnexNote collected;
    // Where the reader stands: the number of open elements, the depth of the open `note`, and the
    // names of the open child of the note and of the open child of that child.
    std::size_t depth = 0;
    std::optional<std::size_t> note_depth;
    std::string child;
    std::string grandchild;
    EnexTask task; // the task block being read
    // The created text as earlier versions collected it, from every `created` element of the note
    // at any depth (the blocks of Evernote's tasks carry their own): their keys held it.
    std::string element;
    std::string earlier_created;
    std::string piece; // consecutive character data and entity references form one text piece
    bool in_piece = false;
    bool in_empty_element = false;
    std::size_t index = 0;
    std::optional<Error> sink_error;
    std::optional<std::string> xml_error; // the first error that stopped the parser
    ImportReport* report = nullptr;
    // The bytes of text met for the note being read. Past what any note may come from, the rest
    // is counted but no longer kept, and the note is one error line instead.
    std::size_t text_bytes = 0;

    static constexpr std::size_t max_text_bytes = 4 * records::max_note_bytes;

    // Counts `n` bytes more of the note's text; whether they may still be kept.
    bool keeps(std::size_t n)
    {
        text_bytes += n;
        return text_bytes <= max_text_bytes;
    }

    // Directly in the note, in one of its children, in a child of one of its tasks.
    bool in_note() const { return note_depth && depth == *note_depth + 1; }
    bool in_note_child() const { return note_depth && depth == *note_depth + 2; }
    bool in_task_field() const { return note_depth && depth == *note_depth + 3 && child == "task"; }

    // Whether the text that stands here goes anywhere: the attachments' data never does, and is
    // passed over as it streams by.
    bool collects_here() const
    {
        return element == "created" || (in_note_child() && enex_collects(child)) ||
               (in_task_field() && enex_task_collects(grandchild));
    }

    void collect(std::string_view text)
    {
        if (element == "created") earlier_created += analysis::trim(text);
        if (in_note_child()) {
            enex_collect_text(child, text, collected);
        } else if (in_task_field()) {
            enex_collect_task_text(grandchild, text, task);
        }
    }

    void flush_piece()
    {
        if (!in_piece) return;
        collect(piece);
        piece.clear();
        in_piece = false;
    }

    void start_element(std::string element_name)
    {
        if (!note_depth) {
            if (element_name == "note") {
                note_depth = depth;
                collected = EnexNote{};
            }
        } else if (depth == *note_depth + 1) {
            child = element_name;
            if (child == "resource") ++collected.attachments;
            if (child == "task") task = EnexTask{};
        } else if (depth == *note_depth + 2) {
            grandchild = element_name;
        }
        element = std::move(element_name);
        ++depth;
    }

    void end_element(bool ends_note)
    {
        if (depth > 0) --depth;
        if (note_depth && depth == *note_depth + 2) {
            grandchild.clear();
        } else if (note_depth && depth == *note_depth + 1) {
            if (child == "task") collected.tasks.push_back(std::move(task));
            child.clear();
        } else if (note_depth && depth == *note_depth) {
            note_depth.reset();
        }
        if (ends_note) {
            finish_note();
        } else {
            element.clear();
        }
    }

    void finish_note()
    {
        const std::string earlier = std::move(earlier_created);
        earlier_created.clear();
        if (text_bytes > max_text_bytes) {
            report->errors.push_back(
                note_error_line(name, collected.title, records::note_too_large_message(text_bytes)));
            collected = EnexNote{};
            text_bytes = 0;
            ++index;
            return;
        }
        text_bytes = 0;
        records::Note note;
        note.id = records::new_uuid();
        note.created = parse_enex_time(analysis::trim(collected.created)).value_or(records::now_millis());
        note.title = std::move(collected.title);
        note.body = append_tags(enml_to_markdown(collected.content, collected.tasks), collected.tags);
        note.modified = parse_enex_time(analysis::trim(collected.updated)).value_or(note.created);
        note.folder = folder;
        note.source = fmt::format("enex:{}:{}:{}", name, index, collected.created);
        tidy_note_text(note);
        report->attachments_left_out += collected.attachments;
        const std::string earlier_source = fmt::format("enex:{}:{}:{}", name, index, earlier);
        collected = EnexNote{};
        ++index;
        if (earlier_source != note.source && takeover != nullptr && *takeover) {
            if (auto r = (*takeover)(earlier_source, note.source); !r) {
                sink_error = std::move(r.error());
                xmlStopParser(context);
                return;
            }
        }
        if (auto r = (*sink)(std::move(note)); !r) {
            sink_error = std::move(r.error());
            xmlStopParser(context);
        }
    }
};

// Callbacks receive the parser context. While the parser checks the content of a declared entity
// it runs a nested context over the same callbacks: those events are not part of the document
// (entities are never substituted) and are dropped.
EnexParse* document_parse(void* context)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* parse = static_cast<EnexParse*>(ctxt->_private);
    return (parse != nullptr && parse->context == ctxt && !parse->sink_error) ? parse : nullptr;
}

std::string_view xml_text(const xmlChar* text, int length = -1)
{
    if (text == nullptr) return {};
    const auto* chars = reinterpret_cast<const char*>(text);
    return length < 0 ? std::string_view(chars) : std::string_view(chars, static_cast<std::size_t>(length));
}

void on_start_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                      const xmlChar**, int, int, const xmlChar**)
{
    EnexParse* parse = document_parse(context);
    if (parse == nullptr) return;
    parse->flush_piece();
    // An empty-element tag is one event that leaves the current element as it was; the parser
    // still stands before its "/>" when it reports the start.
    std::string element = prefix != nullptr ? fmt::format("{}:{}", xml_text(prefix), xml_text(localname))
                                            : std::string(xml_text(localname));
    const xmlChar* rest = parse->context->input != nullptr ? parse->context->input->cur : nullptr;
    if (rest != nullptr && rest[0] == '/' && rest[1] == '>') {
        parse->in_empty_element = true;
        // An attachment written as an empty element is still one left out.
        if (parse->in_note() && element == "resource") ++parse->collected.attachments;
        return;
    }
    parse->start_element(std::move(element));
}

void on_end_element(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar*)
{
    EnexParse* parse = document_parse(context);
    if (parse == nullptr) return;
    parse->flush_piece();
    if (parse->in_empty_element) {
        parse->in_empty_element = false;
        return;
    }
    const bool note_end = prefix == nullptr && xml_text(localname) == "note" && parse->note_depth &&
                          parse->depth == *parse->note_depth + 1;
    parse->end_element(note_end);
}

// Text of elements that give the note nothing (the Base64 data of attachments, megabytes each)
// is passed over as it streams by, never gathered.
void on_characters(void* context, const xmlChar* text, int length)
{
    EnexParse* parse = document_parse(context);
    if (parse == nullptr || !parse->collects_here() || !parse->keeps(static_cast<std::size_t>(length)))
        return;
    parse->piece += xml_text(text, length);
    parse->in_piece = true;
}

void on_reference(void* context, const xmlChar* name)
{
    EnexParse* parse = document_parse(context);
    if (parse == nullptr || !parse->collects_here() || !parse->keeps(xml_text(name).size() + 2)) return;
    parse->piece += fmt::format("&{};", xml_text(name));
    parse->in_piece = true;
}

void on_cdata(void* context, const xmlChar* text, int length)
{
    EnexParse* parse = document_parse(context);
    if (parse == nullptr || !parse->collects_here()) return;
    parse->flush_piece();
    if (!parse->keeps(static_cast<std::size_t>(length))) return;
    parse->collect(xml_text(text, length));
}

void on_other_markup(void* context, const xmlChar*)
{
    if (EnexParse* parse = document_parse(context)) parse->flush_piece();
}

void on_processing_instruction(void* context, const xmlChar*, const xmlChar*)
{
    if (EnexParse* parse = document_parse(context)) parse->flush_piece();
}

// The parser's message without what it quotes of the file: some messages go on after a line break
// with the text where the error stands ("CData section not finished" and the note's content).
std::string one_line_message(const char* text)
{
    constexpr std::size_t max_bytes = 160;
    std::string_view message = text != nullptr ? text : "";
    message = message.substr(0, message.find_first_of("\r\n"));
    message = analysis::trim(message);
    std::string out;
    for (const char c : message.substr(0, max_bytes))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    if (message.size() > max_bytes) {
        while (!out.empty() && !analysis::is_char_boundary(out, out.size()))
            out.pop_back();
        out += "…";
    }
    return out.empty() ? std::string("unknown error") : out;
}

void on_error(void* context, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* parse = ctxt != nullptr ? static_cast<EnexParse*>(ctxt->_private) : nullptr;
    // Errors the parser recovers from (an undeclared entity under an external document type, a
    // namespace slip) do not end the file.
    if (parse == nullptr || error == nullptr || error->level != XML_ERR_FATAL || parse->xml_error) return;
    const std::string message = one_line_message(error->message);
    parse->xml_error =
        fmt::format("XML invalide ligne {} / invalid XML at line {}: {}", error->line, error->line, message);
}

xmlSAXHandler enex_handler()
{
    xmlSAXHandler handler;
    // SAX2 defaults keep the document type and entity declarations (needed to tell declared
    // entities from undeclared ones); the content callbacks are ours and build no tree.
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = on_start_element;
    handler.endElementNs = on_end_element;
    handler.startElement = nullptr;
    handler.endElement = nullptr;
    handler.characters = on_characters;
    handler.ignorableWhitespace = on_characters;
    handler.reference = on_reference;
    handler.cdataBlock = on_cdata;
    handler.comment = on_other_markup;
    handler.processingInstruction = on_processing_instruction;
    handler.serror = on_error;
    handler.warning = nullptr;
    handler.error = nullptr;
    handler.fatalError = nullptr;
    return handler;
}

// Entities are never substituted and nothing is fetched from the network. Without entity
// declarations nothing can expand, so the limits on single text nodes (which real exports with
// large attachments exceed) are lifted; with declarations, or a prolog too long to tell, the parser
// keeps its guards.
int parse_options(std::optional<bool> declares_entities)
{
    int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING;
    if (declares_entities == false) options |= XML_PARSE_HUGE;
    return options;
}

// What the parser reads: the file's bytes as UTF-8, each invalid sequence replaced (a sequence cut
// by the end of a piece is completed by the next piece first), one piece at a time.
class Utf8Input
{
public:
    explicit Utf8Input(const ReadSome& read) : read_(read) {}

    // Reads pieces until there are decoded bytes to hand over, the file ends or reading fails.
    void fill()
    {
        while (ready() == 0 && !ended_ && !error_)
            read_piece();
    }
    // Reads one more piece after those already held. The buffers are kept from piece to piece: a
    // file of any size costs the same few allocations.
    void read_piece()
    {
        const std::size_t kept = raw_.size(); // a cut sequence from the last piece
        raw_.resize(kept + piece_bytes);
        auto n = read_(raw_.data() + kept, piece_bytes);
        if (!n) {
            raw_.resize(kept);
            error_ = std::move(n.error());
            return;
        }
        raw_.resize(kept + *n);
        if (*n == 0) ended_ = true;
        const std::size_t cut = ended_ ? 0 : cut_utf8_tail(raw_);
        const std::string_view whole = std::string_view(raw_).substr(0, raw_.size() - cut);
        if (handed_ > 0) {
            pending_.erase(0, handed_);
            handed_ = 0;
        }
        if (analysis::is_valid_utf8(whole))
            pending_ += whole;
        else
            pending_ += utf8_text(whole);
        raw_.erase(0, whole.size());
    }
    // Hands over at most `room` decoded bytes; fewer only at the end or after an error.
    std::size_t hand_over(char* into, std::size_t room)
    {
        fill();
        const std::size_t n = std::min(room, ready());
        std::memcpy(into, pending_.data() + handed_, n);
        handed_ += n;
        return n;
    }

    std::string_view held() const { return std::string_view(pending_).substr(handed_); }
    std::size_t ready() const { return pending_.size() - handed_; }
    bool ended() const { return ended_; }
    const std::optional<Error>& error() const { return error_; }

private:
    static constexpr std::size_t piece_bytes = 64 * 1024;

    const ReadSome& read_;
    std::string raw_;     // bytes read and not yet decoded
    std::string pending_; // decoded bytes, of which `handed_` are with the parser
    std::size_t handed_ = 0;
    bool ended_ = false;
    std::optional<Error> error_;
};

int read_utf8_input(void* context, char* buffer, int length)
{
    auto* input = static_cast<Utf8Input*>(context);
    const std::size_t n = input->hand_over(buffer, static_cast<std::size_t>(std::max(length, 0)));
    // A failed read is an input error for the parser, which then stops.
    if (n == 0 && input->error()) return -1;
    return static_cast<int>(n);
}

struct ContextFree
{
    void operator()(xmlParserCtxtPtr ctxt) const
    {
        if (ctxt->myDoc != nullptr) xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
};

} // namespace

bool enex_collects(std::string_view element)
{
    return element == "title" || element == "content" || element == "created" || element == "updated" ||
           element == "tag";
}

bool enex_task_collects(std::string_view element)
{
    return element == "title" || element == "taskStatus" || element == "taskGroupNoteLevelID" ||
           element == "sortWeight";
}

void enex_collect_task_text(std::string_view element, std::string_view text, EnexTask& task)
{
    if (element == "title") {
        task.title += text;
    } else if (element == "taskStatus") {
        task.done = analysis::trim(text) == "completed";
    } else if (element == "taskGroupNoteLevelID") {
        task.group += analysis::trim(text);
    } else if (element == "sortWeight") {
        task.sort_weight += text;
    }
}

void enex_collect_text(std::string_view element, std::string_view text, EnexNote& note)
{
    if (element == "title") {
        note.title += text;
    } else if (element == "content") {
        note.content += text;
    } else if (element == "created") {
        note.created += analysis::trim(text);
    } else if (element == "updated") {
        note.updated += analysis::trim(text);
    } else if (element == "tag") {
        note.tags.emplace_back(analysis::trim(text));
    }
}

std::string enex_folder(std::string_view name)
{
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    while (name.ends_with(".enex"))
        name.remove_suffix(5);
    return std::string(name);
}

Result<void> import_enex_file(const ImportFile& file, ImportReport& report, const NoteSink& sink,
                              const SourceTakeover& takeover)
{
    std::string_view rest = file.bytes;
    const ReadSome read = [&rest](char* into, std::size_t room) -> Result<std::size_t> {
        const std::size_t n = std::min(rest.size(), room);
        std::memcpy(into, rest.data(), n);
        rest.remove_prefix(n);
        return n;
    };
    return import_enex_stream(file.name, read, report, sink, takeover);
}

Result<void> import_enex_stream(std::string_view name, const ReadSome& read, ImportReport& report,
                                const NoteSink& sink, const SourceTakeover& takeover)
{
    report.add_source("Evernote");

    // The parser is told the text is UTF-8 whatever the declaration says; invalid bytes are
    // replaced first so that they never stop it. Its options depend on the prolog, read first (a
    // prolog longer than a megabyte is not waited for: the parser then keeps its guards).
    constexpr std::size_t prolog_bytes = std::size_t{1} << 20;
    Utf8Input input(read);
    std::optional<bool> declares_entities = prolog_declares_entities(input.held());
    while (!declares_entities && !input.ended() && !input.error() && input.ready() < prolog_bytes) {
        input.read_piece();
        declares_entities = prolog_declares_entities(input.held());
    }
    if (input.error()) return fail(*input.error());
    if (input.ended() && input.ready() == 0)
        return fail("XML invalide / invalid XML: document vide / empty document");

    // Read through a callback rather than from one memory block, which the parser would first copy
    // whole: it then only holds a small window of the file at a time.
    xmlSAXHandler handler = enex_handler();
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(
        xmlCreateIOParserCtxt(&handler, nullptr, read_utf8_input, nullptr, &input, XML_CHAR_ENCODING_UTF8));
    if (!ctxt) return fail("analyseur XML indisponible / XML parser unavailable");
    xmlCtxtUseOptions(ctxt.get(), parse_options(declares_entities));

    EnexParse parse;
    parse.context = ctxt.get();
    parse.name = name;
    parse.sink = &sink;
    parse.takeover = &takeover;
    parse.folder = enex_folder(name);
    parse.report = &report;
    ctxt->_private = &parse;

    const int status = xmlParseDocument(ctxt.get());
    if (parse.sink_error) return fail(std::move(*parse.sink_error));
    if (input.error()) return fail(*input.error());
    if (status != 0 || ctxt->wellFormed == 0)
        return fail(parse.xml_error.value_or("XML invalide / invalid XML"));
    return {};
}

std::optional<bool> prolog_declares_entities(std::string_view head)
{
    std::size_t at = 0;
    bool in_declaration = false; // within "<!" and its ">", comments aside
    const auto skip_past = [&](std::string_view end, std::size_t from) {
        const std::size_t found = head.find(end, from);
        at = found == std::string_view::npos ? head.size() + 1 : found + end.size();
        return found != std::string_view::npos;
    };
    while (at < head.size()) {
        const char c = head[at];
        if (in_declaration) {
            if (c == '"' || c == '\'') {
                if (!skip_past(std::string_view(&c, 1), at + 1)) return std::nullopt;
                continue;
            }
            // The internal subset of a document type holds declarations of its own.
            if (c == '[' || c == '>') in_declaration = false;
            ++at;
            continue;
        }
        if (c != '<') {
            ++at;
            continue;
        }
        const std::string_view rest = head.substr(at);
        if (rest.size() < 8) return std::nullopt;
        if (rest.starts_with("<?")) {
            if (!skip_past("?>", at + 2)) return std::nullopt;
        } else if (rest.starts_with("<!--")) {
            if (!skip_past("-->", at + 4)) return std::nullopt;
        } else if (rest.starts_with("<!ENTITY")) {
            return true;
        } else if (rest.starts_with("<!")) {
            in_declaration = true;
            at += 2;
        } else {
            return false; // the first element: the prolog is over
        }
    }
    return std::nullopt;
}

std::size_t cut_utf8_tail(std::string_view piece)
{
    // Back over the continuation bytes (at most three) to the last sequence's first byte.
    for (std::size_t back = 1; back <= 4 && back <= piece.size(); ++back) {
        const auto c = static_cast<unsigned char>(piece[piece.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return back < length ? back : 0;
    }
    return 0;
}

} // namespace tesmora::import
