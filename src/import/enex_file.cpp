#include "import/enex_file.h"

#include "analysis/unicode.h"
#include "import/dates.h"
#include "import/enml.h"
#include "import/import_file.h"
#include "import/import_report.h"
#include "import/tags.h"
#include "import/utf8_bytes.h"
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
    const ImportFile* file = nullptr;
    const NoteSink* sink = nullptr;
    std::string folder;
    EnexNote collected;
    std::string element;
    std::string piece; // consecutive character data and entity references form one text piece
    bool in_piece = false;
    bool in_empty_element = false;
    std::size_t index = 0;
    std::optional<Error> sink_error;
    std::optional<std::string> xml_error; // the first error that stopped the parser

    void flush_piece()
    {
        if (!in_piece) return;
        enex_collect_text(element, piece, collected);
        piece.clear();
        in_piece = false;
    }

    void finish_note()
    {
        store::Note note;
        note.id = store::new_uuid();
        note.created = parse_enex_time(analysis::trim(collected.created)).value_or(store::now_millis());
        note.title = std::move(collected.title);
        note.body = append_tags(enml_to_markdown(collected.content), collected.tags);
        note.modified = parse_enex_time(analysis::trim(collected.updated)).value_or(note.created);
        note.folder = folder;
        note.source = fmt::format("enex:{}:{}:{}", file->name, index, collected.created);
        collected = EnexNote{};
        ++index;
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
    const xmlChar* rest = parse->context->input != nullptr ? parse->context->input->cur : nullptr;
    if (rest != nullptr && rest[0] == '/' && rest[1] == '>') {
        parse->in_empty_element = true;
        return;
    }
    parse->element = prefix != nullptr ? fmt::format("{}:{}", xml_text(prefix), xml_text(localname))
                                       : std::string(xml_text(localname));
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
    if (prefix == nullptr && xml_text(localname) == "note") {
        parse->finish_note();
    } else {
        parse->element.clear();
    }
}

// Text of elements that give the note nothing (the Base64 data of attachments, megabytes each)
// is passed over as it streams by, never gathered.
void on_characters(void* context, const xmlChar* text, int length)
{
    EnexParse* parse = document_parse(context);
    if (parse == nullptr || !enex_collects(parse->element)) return;
    parse->piece += xml_text(text, length);
    parse->in_piece = true;
}

void on_reference(void* context, const xmlChar* name)
{
    EnexParse* parse = document_parse(context);
    if (parse == nullptr || !enex_collects(parse->element)) return;
    parse->piece += fmt::format("&{};", xml_text(name));
    parse->in_piece = true;
}

void on_cdata(void* context, const xmlChar* text, int length)
{
    EnexParse* parse = document_parse(context);
    if (parse == nullptr || !enex_collects(parse->element)) return;
    parse->flush_piece();
    enex_collect_text(parse->element, xml_text(text, length), parse->collected);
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
// large attachments exceed) are lifted; with declarations the parser keeps its guards.
int parse_options(std::string_view bytes)
{
    int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING;
    if (bytes.find("<!ENTITY") == std::string_view::npos) options |= XML_PARSE_HUGE;
    return options;
}

struct MemoryInput
{
    std::string_view rest;
};

int read_memory_input(void* context, char* buffer, int length)
{
    auto* input = static_cast<MemoryInput*>(context);
    const std::size_t n = std::min(input->rest.size(), static_cast<std::size_t>(std::max(length, 0)));
    std::memcpy(buffer, input->rest.data(), n);
    input->rest.remove_prefix(n);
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

Result<void> import_enex_file(const ImportFile& file, ImportReport& report, const NoteSink& sink)
{
    report.add_source("Evernote");

    // The parser is told the text is UTF-8 whatever the declaration says; invalid bytes are
    // replaced first so that they never stop it.
    std::string repaired;
    std::string_view bytes = file.bytes;
    if (!analysis::is_valid_utf8(bytes)) {
        repaired = utf8_text(bytes);
        bytes = repaired;
    }
    if (bytes.empty()) return fail("XML invalide / invalid XML: document vide / empty document");

    // Read through a callback rather than from one memory block, which the parser would first copy
    // whole: it then only holds a small window of the file at a time.
    MemoryInput input{bytes};
    xmlSAXHandler handler = enex_handler();
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(
        xmlCreateIOParserCtxt(&handler, nullptr, read_memory_input, nullptr, &input, XML_CHAR_ENCODING_UTF8));
    if (!ctxt) return fail("analyseur XML indisponible / XML parser unavailable");
    xmlCtxtUseOptions(ctxt.get(), parse_options(bytes));

    EnexParse parse;
    parse.context = ctxt.get();
    parse.file = &file;
    parse.sink = &sink;
    parse.folder = enex_folder(file.name);
    ctxt->_private = &parse;

    const int status = xmlParseDocument(ctxt.get());
    if (parse.sink_error) return fail(std::move(*parse.sink_error));
    if (status != 0 || ctxt->wellFormed == 0)
        return fail(parse.xml_error.value_or("XML invalide / invalid XML"));
    return {};
}

} // namespace tesmora::import
