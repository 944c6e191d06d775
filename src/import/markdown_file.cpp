#include "import/markdown_file.h"

#include "analysis/unicode.h"
#include "import/import_file.h"
#include "import/import_report.h"
#include "import/tags.h"
#include "import/utf8_bytes.h"
#include "records/clock.h"
#include "records/records.h"
#include "records/uuid.h"

#include <cctype>
#include <optional>

namespace tesmora::import {

namespace {

using analysis::trim;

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
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return strip_quotes(trim(item));
}

struct FrontMatter
{
    std::optional<std::string> title;
    std::vector<std::string> tags;
};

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
            while (value.starts_with('['))
                value.remove_prefix(1);
            while (value.ends_with(']'))
                value.remove_suffix(1);
            collect_front_matter_tags(value, fm.tags);
            tag_list = value.empty();
        } else if (tag_list && line.starts_with("- ")) {
            fm.tags.emplace_back(strip_quotes(trim(line.substr(2))));
        } else if (line.starts_with("title:")) {
            fm.title = std::string(strip_quotes(trim(line.substr(6))));
            tag_list = false;
        } else {
            tag_list = false;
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
    if (const std::size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
    return std::string(strip_id_suffix(base));
}

} // namespace

std::string_view strip_id_suffix(std::string_view name)
{
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos || name.size() - space - 1 != 32) return name;
    for (const char c : name.substr(space + 1)) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return name;
    }
    return name.substr(0, space);
}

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
        if (!item.empty()) tags.emplace_back(item);
    } while (!rest.empty());
}

records::Note markdown_note(const ImportFile& file)
{
    std::string text = utf8_text(file.bytes);
    if (text.find("\r\n") != std::string::npos) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            text[kept++] = text[i];
        }
        text.resize(kept);
    }

    std::string_view rest = text;
    FrontMatter fm;
    if (rest.starts_with("---\n")) {
        const std::string_view after = rest.substr(4);
        if (const std::size_t close = after.find("\n---"); close != std::string_view::npos) {
            fm = read_front_matter(after.substr(0, close));
            rest = after.substr(close + 4);
            if (rest.starts_with('\n')) rest.remove_prefix(1);
        }
    }

    const std::string_view name = file.name;
    const std::size_t slash = name.rfind('/');
    const int64_t time = file.mtime.value_or(records::now_millis());

    records::Note note;
    note.id = records::new_uuid();
    note.title = fm.title ? *fm.title : file_stem(name);
    note.body = append_tags(trim(rest), fm.tags);
    note.folder =
        slash == std::string_view::npos ? std::string() : clean_path_components(name.substr(0, slash));
    note.source = markdown_source(file);
    note.created = time;
    note.modified = time;
    return note;
}

std::string markdown_source(const ImportFile& file)
{
    return "md:" + file.name;
}

Result<void> import_markdown_file(const ImportFile& file, ImportReport& report, const NoteSink& sink)
{
    report.add_source("Markdown");
    return sink(markdown_note(file));
}

} // namespace tesmora::import
