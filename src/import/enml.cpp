#include "import/enml.h"

#include "analysis/unicode.h"
#include "import/html_entities.h"
#include "import/html_tags.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tesmora::import {

namespace {

using analysis::trim;
using analysis::trim_end;

bool is_line_tag(std::string_view name)
{
    static constexpr std::string_view names[] = {"p",  "div", "br", "tr", "h1",     "h2",
                                                 "h3", "h4",  "h5", "h6", "en-note"};
    return std::ranges::find(names, name) != std::end(names);
}

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

bool is_blank(std::string_view text)
{
    return trim(text).empty();
}

// Where the markup that opens at `open` ends (the position of its '>', or the end). A document
// type declaration may hold an internal subset in brackets, whose declarations carry '>' of their
// own: it ends at the first ']' followed by '>' (white space between them allowed).
std::size_t markup_end(std::string_view enml, std::size_t open)
{
    const std::size_t close = enml.find('>', open + 1);
    if (!starts_with_ascii_nocase(enml.substr(open + 1), "!doctype")) return close;
    const std::size_t bracket = enml.find('[', open + 1);
    if (bracket == std::string_view::npos || bracket > close) return close;
    for (std::size_t at = enml.find(']', bracket); at != std::string_view::npos;
         at = enml.find(']', at + 1)) {
        std::size_t after = at + 1;
        while (after < enml.size() &&
               (enml[after] == ' ' || enml[after] == '\t' || enml[after] == '\n' || enml[after] == '\r'))
            ++after;
        if (after < enml.size() && enml[after] == '>') return after;
    }
    return std::string_view::npos;
}

std::string tidy_lines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool previous_empty = false;
    bool first = true;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim_end(text.substr(start, end - start));
        const bool empty = line.empty();
        if (!(empty && previous_empty)) {
            if (!first) out += '\n';
            out += line;
            first = false;
        }
        previous_empty = empty;
        start = end + 1;
    }
    return std::string(trim(out));
}

// Every run of white space that holds a line break becomes one space.
std::string join_broken_lines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_of(" \t\r\n", at);
        if (start == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, start - at));
        std::size_t end = text.find_first_not_of(" \t\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view blank = text.substr(start, end - start);
        if (blank.find_first_of("\r\n") != std::string_view::npos) {
            out += ' ';
        } else {
            out.append(blank);
        }
        at = end;
    }
    return out;
}

std::string task_marker(bool done)
{
    return done ? "- [x] " : "- [ ] ";
}

// One tag of the walk, as read from its text.
struct Tag
{
    std::string_view raw; // between '<' and '>', as written
    std::string lowered;  // trimmed and lower-cased (ASCII)
    std::string_view name;
    bool closing = false;
    bool self_closing = false;

    explicit Tag(std::string_view text) : raw(text), lowered(trim(text))
    {
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        closing = lowered.starts_with('/');
        self_closing = lowered.ends_with('/');
        std::string_view rest = lowered;
        while (rest.starts_with('/'))
            rest.remove_prefix(1);
        name = html_tag_name(rest);
    }

    std::string style() const { return html_attribute(raw, "style").value_or(""); }
};

class Converter
{
public:
    explicit Converter(std::span<const EnexTask> tasks) : tasks_(tasks), placed_(tasks.size(), false) {}

    void text(std::string_view run)
    {
        if (skipped_divs_ > 0) return;
        const std::string decoded =
            run.find('&') != std::string_view::npos ? decode_html_entities(run) : std::string(run);
        // Markup laid out over lines breaks the lines of a list's items where the list has none.
        const std::string joined = lists_.empty() ? std::string() : join_broken_lines(decoded);
        std::string_view shown = lists_.empty() ? std::string_view(decoded) : std::string_view(joined);
        if (!lists_.empty() && at_line_start() && is_blank(shown)) return;
        if (pending_item_) {
            // An item's marker waits for its first words: an item with none leaves no line.
            if (is_blank(shown)) return;
            write_pending_item();
            shown = analysis::trim_start(shown);
        }
        if (link_ && !link_->start) link_->start = out_.size();
        out_ += shown;
    }

    void tag(const Tag& tag)
    {
        if (skipped_divs_ > 0) {
            if (tag.name == "div" && !tag.self_closing) skipped_divs_ += tag.closing ? -1 : 1;
            return;
        }
        const std::string_view name = tag.name;
        if (name == "div" && !tag.closing && !tag.self_closing && place_task_group(tag)) return;
        if (is_line_tag(name)) {
            end_line();
            if (!tag.closing && name.size() == 2 && name[0] == 'h') {
                write_pending_item();
                out_.append(static_cast<std::size_t>(name[1] - '0'), '#') += ' ';
            }
        } else if (name == "ul" || name == "ol") {
            end_line();
            // An item that holds only a nested list has no line of its own.
            pending_item_.reset();
            if (tag.closing) {
                if (!lists_.empty()) lists_.pop_back();
            } else if (!tag.self_closing) {
                lists_.push_back(
                    List{.ordered = name == "ol", .checklist = style_flag(tag.style(), "--en-todo")});
            }
        } else if (name == "li") {
            end_line();
            pending_item_.reset();
            if (!tag.closing && !tag.self_closing) open_item(tag);
        } else if (name == "td") {
            if (tag.closing) out_ += '\t';
        } else if (name == "en-todo") {
            const bool done = html_attribute(tag.lowered, "checked") == "true";
            std::string indent;
            if (pending_item_) {
                indent = pending_item_->indent;
                pending_item_.reset();
            } else {
                end_line();
                indent = list_indent();
            }
            out_ += indent + task_marker(done);
        } else if (name == "a") {
            finish_link();
            if (!tag.closing) {
                std::string href(trim(html_attribute(tag.raw, "href").value_or("")));
                if (!href.empty()) link_ = Link{.href = std::move(href)};
                // A link written as an empty element shows nothing but its address.
                if (tag.self_closing) finish_link();
            }
        }
    }

    std::string finish()
    {
        finish_link();
        pending_item_.reset();
        // Tasks whose group has no placeholder in the markup still belong to the note.
        std::vector<const EnexTask*> rest;
        for (std::size_t i = 0; i < tasks_.size(); ++i) {
            if (!placed_[i]) rest.push_back(&tasks_[i]);
        }
        if (!rest.empty()) {
            end_line();
            write_tasks(rest);
        }
        return tidy_lines(out_);
    }

private:
    struct List
    {
        bool ordered = false;
        bool checklist = false; // Evernote's checklists: every item is a task
        unsigned number = 0;
    };
    struct PendingItem
    {
        std::string indent;
        std::string marker;
        bool numbered = false; // an item of an ordered list, numbered when written
    };
    struct Link
    {
        std::string href;
        std::optional<std::size_t> start; // where its text begins in the output, once it has some
    };

    bool at_line_start() const { return out_.empty() || out_.back() == '\n'; }

    void end_line()
    {
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    }

    // Two spaces for each list around the item beyond the outermost.
    std::string list_indent() const { return std::string(lists_.empty() ? 0 : 2 * (lists_.size() - 1), ' '); }

    void open_item(const Tag& tag)
    {
        PendingItem item{.indent = list_indent(), .marker = "- "};
        const std::string style = tag.style();
        const auto checked = style_property(style, "--en-checked");
        const List* list = lists_.empty() ? nullptr : &lists_.back();
        if (checked || (list != nullptr && list->checklist)) {
            item.marker = task_marker(style_flag(style, "--en-checked"));
        } else if (list != nullptr && list->ordered) {
            item.numbered = true;
        }
        pending_item_ = std::move(item);
    }

    void write_pending_item()
    {
        if (!pending_item_) return;
        end_line();
        // Numbered as written: an item that leaves no line takes no number.
        if (pending_item_->numbered && !lists_.empty())
            pending_item_->marker = std::to_string(++lists_.back().number) + ". ";
        out_ += pending_item_->indent + pending_item_->marker;
        pending_item_.reset();
    }

    // The link's text, or its address alone when that is the text or there is none.
    void finish_link()
    {
        if (!link_) return;
        Link link = std::move(*link_);
        link_.reset();
        const std::string_view text =
            link.start ? std::string_view(out_).substr(*link.start) : std::string_view();
        const std::string_view words = trim(text);
        if (words == link.href) return;
        if (words.empty()) {
            write_pending_item();
            if (!out_.empty() && !analysis::is_white_space(analysis::decode_before(out_, out_.size()).cp))
                out_ += ' ';
            out_ += link.href;
            return;
        }
        const std::size_t lead = static_cast<std::size_t>(words.data() - text.data());
        const std::string trail(text.substr(lead + words.size()));
        std::string linked = "[" + std::string(words) + "](" + link.href + ")" + trail;
        out_.replace(*link.start + lead, std::string::npos, linked);
    }

    // A task group's placeholder: the group's tasks in its place, the placeholder's own text left
    // out. A group of no known task keeps its text.
    bool place_task_group(const Tag& tag)
    {
        const std::string style = tag.style();
        if (!style_flag(style, "--en-task-group")) return false;
        const std::string_view group = style_property(style, "--en-id").value_or("");
        std::vector<const EnexTask*> group_tasks;
        for (std::size_t i = 0; i < tasks_.size(); ++i) {
            if (!placed_[i] && !group.empty() && tasks_[i].group == group) {
                placed_[i] = true;
                group_tasks.push_back(&tasks_[i]);
            }
        }
        if (group_tasks.empty()) return false;
        std::ranges::stable_sort(group_tasks, {}, &EnexTask::sort_weight);
        finish_link();
        pending_item_.reset();
        end_line();
        write_tasks(group_tasks);
        skipped_divs_ = 1;
        return true;
    }

    void write_tasks(const std::vector<const EnexTask*>& tasks)
    {
        for (const EnexTask* task : tasks)
            out_ += list_indent() + task_marker(task->done) + std::string(trim(task->title)) + "\n";
    }

    std::span<const EnexTask> tasks_;
    std::vector<bool> placed_;
    std::string out_;
    std::vector<List> lists_;
    std::optional<PendingItem> pending_item_;
    std::optional<Link> link_;
    int skipped_divs_ = 0;
};

} // namespace

std::string enml_to_markdown(std::string_view enml, std::span<const EnexTask> tasks)
{
    Converter converter(tasks);
    std::size_t pos = 0;
    while (pos < enml.size()) {
        if (enml[pos] == '<') {
            // A '<' without a closing '>' takes the rest of the content as its tag text.
            std::size_t close = markup_end(enml, pos);
            if (close == std::string_view::npos) close = enml.size();
            converter.tag(Tag(enml.substr(pos + 1, close - pos - 1)));
            pos = close + 1;
            continue;
        }
        std::size_t next = enml.find('<', pos);
        if (next == std::string_view::npos) next = enml.size();
        converter.text(enml.substr(pos, next - pos));
        pos = next;
    }
    return converter.finish();
}

} // namespace tesmora::import
