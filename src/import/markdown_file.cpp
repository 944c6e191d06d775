/*
 * Builds one note from one text file. The text is made UTF-8 with uniform line ends; a leading
 * block between "---" rules is checked whole by is_front_matter, and only if it passes does
 * read_front_matter take title, tags, times and pin from it, else it stays in the body. What the
 * front matter leaves open comes from the file: title from its name, times from its modification
 * time or the clock. The finished note goes to the sink.
 */
#include "import/markdown_file.h"

#include "analysis/unicode.h"
#include "import/dates.h"
#include "import/import_file.h"
#include "import/import_report.h"
#include "import/note_text.h"
#include "import/tags.h"
#include "import/utf8_bytes.h"
#include "records/clock.h"
#include "records/records.h"
#include "records/uuid.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tesmora::import {

namespace {

using analysis::trim;
using analysis::trim_end;

// Each end is stripped on its own, so the quotes need not match or come in pairs.
std::string_view strip_quotes(std::string_view text)
{
    while (!text.empty() && (text.front() == '"' || text.front() == '\''))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '"' || text.back() == '\''))
        text.remove_suffix(1);
    return text;
}

// The next comma-separated item of a tags value, trimmed and unquoted; advances `rest`.
std::string_view next_front_matter_item(std::string_view& rest)
{
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    // After the last item the rest becomes empty, which ends the caller's loop.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return strip_quotes(trim(item));
}

// A field without a value means that the key was missing or its value did not read; markdown_note
// then takes its fallback.
struct FrontMatter
{
    std::optional<std::string> title;
    std::vector<std::string> tags;
    std::optional<int64_t> created;
    std::optional<int64_t> modified;
    std::optional<bool> pinned;
};

// The value of a line "{key}: value" (the key with its colon given), trimmed and unquoted.
std::optional<std::string_view> entry_value(std::string_view line, std::string_view key)
{
    if (!line.starts_with(key)) return std::nullopt;
    return strip_quotes(trim(line.substr(key.size())));
}

std::optional<bool> yaml_bool(std::string_view value)
{
    std::string lowered(value);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    if (lowered == "true" || lowered == "yes") return true;
    if (lowered == "false" || lowered == "no") return false;
    return std::nullopt;
}

// A line "key: value" or "key:", the key starting with a letter, a digit, '_' or a quote.
bool is_entry_line(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    // The colon must end the line or be followed by a blank, so "12:30 lunch" is no entry.
    if (colon + 1 < line.size() && line[colon + 1] != ' ' && line[colon + 1] != '\t') return false;
    const auto first = analysis::decode_at(line, 0).cp;
    return analysis::is_alphanumeric(first) || first == U'_' || first == U'"' || first == U'\'';
}

// Whether the block between the opening "---" and the next rule is front matter: entries
// "key: value", the list items and indented lines under an entry, blank lines. A text that opens
// with a rule followed by anything else keeps that rule and what follows in its body.
bool is_front_matter(std::string_view block)
{
    bool entry_seen = false;
    while (true) {
        const std::size_t end = block.find('\n');
        const std::string_view line = block.substr(0, end);
        if (!trim(line).empty()) {
            // List items and indented lines need an entry above them: a block holding just "-
            // milk" is refused and stays in the note's body.
            const bool under_entry = line.starts_with(' ') || line.starts_with('\t') ||
                                     line.starts_with("- ") || trim_end(line) == "-";
            if (under_entry ? !entry_seen : !is_entry_line(line)) return false;
            entry_seen = true;
        }
        if (end == std::string_view::npos) return true;
        block.remove_prefix(end + 1);
    }
}

// The keys that give the note's times and pin, when their values read.
void read_time_or_pin(std::string_view line, FrontMatter& fm)
{
    // Of several lines that give the same time, the last one that reads wins; a value that does
    // not read leaves the earlier time in place.
    for (const std::string_view key : {"created:", "created_at:", "date:"}) {
        if (const auto value = entry_value(line, key)) {
            if (const auto time = parse_iso_date_millis(*value)) fm.created = time;
        }
    }
    for (const std::string_view key : {"updated:", "updated_at:", "modified:"}) {
        if (const auto value = entry_value(line, key)) {
            if (const auto time = parse_iso_date_millis(*value)) fm.modified = time;
        }
    }
    if (const auto value = entry_value(line, "pinned:")) {
        if (const auto pinned = yaml_bool(*value)) fm.pinned = pinned;
    }
}

// Expects a block that is_front_matter accepted. Lines are trimmed before their key is compared,
// so an indented "title:" counts like one at the margin, and unknown keys are passed over.
FrontMatter read_front_matter(std::string_view block)
{
    FrontMatter fm;
    bool tag_list = false;
    while (true) {
        const std::size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trim(line);

        if (line.starts_with("tags:") || line.starts_with("tag:")) {
            std::string_view value = trim(line.substr(line.find(':') + 1));
            // Both tag forms of YAML end up here: "[a, "b"]" loses its brackets and is split at
            // the comma into a and b.
            while (value.starts_with('['))
                value.remove_prefix(1);
            while (value.ends_with(']'))
                value.remove_suffix(1);
            collect_front_matter_tags(value, fm.tags);
            // A tags key without a value opens a list: the "- " lines directly below it are tags.
            // Any other line, even a blank one, closes it again.
            tag_list = value.empty();
        } else if (tag_list && line.starts_with("- ")) {
            fm.tags.emplace_back(strip_quotes(trim(line.substr(2))));
        } else if (line.starts_with("title:")) {
            fm.title = std::string(strip_quotes(trim(line.substr(6))));
            tag_list = false;
        } else {
            tag_list = false;
            read_time_or_pin(line, fm);
        }

        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
    return fm;
}

std::string file_stem(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // The extension has to go first, as strip_id_suffix looks for the id at the very end of the
    // name.
    if (const std::size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
    return std::string(strip_id_suffix(base));
}

} // namespace

// Cuts a last word of exactly 32 hexadecimal digits together with the space before it. For "Plan"
// followed by such an id the size is 37 and the space is at 4, so 37 - 4 - 1 = 32 and "Plan"
// remains. Any other name comes back unchanged. The result is a view into the argument.
std::string_view strip_id_suffix(std::string_view name)
{
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos || name.size() - space - 1 != 32) return name;
    for (const char c : name.substr(space + 1)) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return name;
    }
    return name.substr(0, space);
}

// Strips the id from each folder name by itself and joins the names again. Empty parts vanish, so
// "a//b/" becomes "a/b".
std::string clean_path_components(std::string_view directory)
{
    std::string out;
    while (true) {
        const std::size_t slash = directory.find('/');
        const std::string_view part = strip_id_suffix(directory.substr(0, slash));
        if (!part.empty()) {
            if (!out.empty()) out += '/';
            out += part;
        }
        if (slash == std::string_view::npos) break;
        directory.remove_prefix(slash + 1);
    }
    return out;
}

void collect_front_matter_tags(std::string_view value, std::vector<std::string>& tags)
{
    std::string_view rest = value;
    do {
        const std::string_view item = next_front_matter_item(rest);
        // Empty items are dropped: "a,,b" gives two tags, and an empty value gives none.
        if (!item.empty()) tags.emplace_back(item);
    } while (!rest.empty());
}

records::Note markdown_note(const ImportFile& file)
{
    // The front matter checks below look for "\n" alone, so the line ends are unified before them.
    // The views taken from here on point into this text, which must not change while they are in
    // use.
    std::string text = utf8_text(file.bytes);
    unify_line_ends(text);

    std::string_view rest = text;
    FrontMatter fm;
    if (rest.starts_with("---\n")) {
        const std::string_view after = rest.substr(4);
        // The closing rule is searched with the line end before it, hence the 4 bytes skipped
        // after it. Without a closing rule the whole text is body.
        if (const std::size_t close = after.find("\n---");
            close != std::string_view::npos && is_front_matter(after.substr(0, close))) {
            fm = read_front_matter(after.substr(0, close));
            rest = after.substr(close + 4);
            if (rest.starts_with('\n')) rest.remove_prefix(1);
        }
    }

    const std::string_view name = file.name;
    const std::size_t slash = name.rfind('/');
    // Stands in for whichever time the front matter does not give; a file without a modification
    // time counts as changed now.
    const int64_t time = file.mtime.value_or(records::now_millis());

    records::Note note;
    note.id = records::new_uuid();
    note.title = fm.title ? *fm.title : file_stem(name);
    note.body = append_tags(trim(rest), fm.tags);
    note.folder =
        slash == std::string_view::npos ? std::string() : clean_path_components(name.substr(0, slash));
    note.source = markdown_source(file);
    // Times the front matter gives win over the file's; the other, missing, never makes the note
    // modified before it was created.
    note.created = fm.created.value_or(fm.modified ? std::min(time, *fm.modified) : time);
    // With a file time of 100, a lone modified time of 60 gives created = min(100, 60) = 60, and a
    // lone created time of 150 gives modified = max(100, 150) = 150. When the front matter gives
    // both, they are taken as they are.
    note.modified = fm.modified.value_or(std::max(time, note.created));
    note.pinned = fm.pinned.value_or(false);
    tidy_note_text(note);
    return note;
}

// The name goes in with its folders, so files of the same name in different folders get different
// keys: "a/x.md" gives "md:a/x.md".
std::string markdown_source(const ImportFile& file)
{
    return "md:" + file.name;
}

// One file makes exactly one note, so the sink's result is the result for the file.
Result<void> import_markdown_file(const ImportFile& file, ImportReport& report, const NoteSink& sink)
{
    report.add_source("Markdown");
    return sink(markdown_note(file));
}

} // namespace tesmora::import
