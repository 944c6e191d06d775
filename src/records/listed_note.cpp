/*
 * Packs the hashtags and the task lines of a note into one string each, so that a list can keep
 * them without the body. The constructors scan the text once and write the packed form, and the
 * accessors decode it again on each call. Both types therefore depend on writer and reader
 * agreeing on separators and offsets. Tags rely on note_hashtags giving sorted lists, while tasks
 * are fixed-size headers followed by their text.
 */
#include "records/listed_note.h"

#include "analysis/hashtags.h"
#include "analysis/lines.h"
#include "analysis/tasks.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tesmora::records {

namespace {

// Adds a space only between two tags. Nothing is put at the start of the text or right after the
// '\t', so a title part begins directly with its first tag.
void join(std::string& into, const std::vector<std::string>& tags)
{
    for (const auto& tag : tags) {
        if (!into.empty() && into.back() != '\t') into += ' ';
        into += tag;
    }
}

// The tags of one part of the packed text: the body's before the '\t', the title's after it.
std::vector<std::string> split_tags(std::string_view part)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < part.size()) {
        // With no further space, find gives npos and min turns it into the end of the part. For "a
        // bc" the rounds cut at 1 and 4, and the next start, 5, ends the loop.
        const std::size_t end = std::min(part.find(' ', at), part.size());
        if (end > at) out.emplace_back(part.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

void put_u32(std::string& into, uint32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    into.append(bytes, 4);
}

uint32_t get_u32(const std::string& from, std::size_t at)
{
    // Copied byte by byte because task texts have any length, so a later header may start at an
    // unaligned offset. The caller makes sure that four bytes are there.
    uint32_t value = 0;
    std::memcpy(&value, from.data() + at, 4);
    return value;
}

// The top bit of the size word carries the done flag, leaving 31 bits for the size: a done task of
// 5 bytes is stored as 0x80000005.
constexpr uint32_t done_bit = 0x80000000u;

} // namespace

ListedTags::ListedTags(std::string_view title, std::string_view body)
{
    const std::vector<std::string> in_body = analysis::note_hashtags(body);
    join(packed_, in_body);
    if (title.find('#') == std::string_view::npos) return;
    std::vector<std::string> only_title;
    const std::vector<std::string> in_title = analysis::note_hashtags(title);
    // set_difference needs both inputs sorted the same way. Dropping the tags already in the body
    // keeps a tag from being stored twice, which all() and for_each depend on.
    std::set_difference(in_title.begin(), in_title.end(), in_body.begin(), in_body.end(),
                        std::back_inserter(only_title));
    if (only_title.empty()) return;
    packed_ += '\t';
    join(packed_, only_title);
}

std::vector<std::string> ListedTags::body() const
{
    // Without a '\t' the whole text belongs to the body. If only the title has tags, the '\t'
    // comes first and the result is empty.
    return split_tags(std::string_view(packed_).substr(0, std::min(packed_.find('\t'), packed_.size())));
}

std::vector<std::string> ListedTags::all() const
{
    const std::size_t tab = packed_.find('\t');
    std::vector<std::string> tags = body();
    if (tab == std::string::npos) return tags;
    const std::vector<std::string> title = split_tags(std::string_view(packed_).substr(tab + 1));
    std::vector<std::string> both;
    both.reserve(tags.size() + title.size());
    // Both parts are sorted and share no tag, so one merge gives the sorted union without a
    // duplicate pass.
    std::merge(tags.begin(), tags.end(), title.begin(), title.end(), std::back_inserter(both));
    return both;
}

bool ListedTags::contains(std::string_view tag) const
{
    bool found = false;
    for_each([&](std::string_view t) { found = found || t == tag; });
    return found;
}

ListedTasks::ListedTasks(std::string_view body)
{
    // Every task line holds a checkbox's "[": most bodies are passed over at the speed of a byte
    // search, not read line by line.
    if (body.find('[') == std::string_view::npos) return;
    uint32_t number = 0, count = 0, done = 0;
    // Room for the two totals is held at the front, since they are known only after the last line.
    // Every record offset already includes these 8 bytes.
    std::string packed(counts_size, '\0');
    analysis::for_each_line(body, [&](const analysis::Line& line) {
        if (const auto task = analysis::parse_task_line(line.text)) {
            put_u32(packed, number);
            put_u32(packed, static_cast<uint32_t>(task->text.size()) | (task->done ? done_bit : 0));
            packed.append(task->text);
            ++count;
            if (task->done) ++done;
        }
        // Counts every line, task or not, so a task on the third line of the body gets number 2.
        ++number;
    });
    // Returning here leaves packed_ empty rather than holding two zero totals, which is what
    // empty() tests.
    if (count == 0) return;
    std::memcpy(packed.data(), &count, 4);
    std::memcpy(packed.data() + 4, &done, 4);
    // In an allocation of its size: the lists keep it for as long as the note is listed.
    packed_.assign(packed);
}

std::size_t ListedTasks::count(std::size_t at) const
{
    return packed_.empty() ? 0 : get_u32(packed_, at);
}

ListedTask ListedTasks::read(std::size_t at) const
{
    ListedTask task;
    task.line = get_u32(packed_, at);
    const uint32_t size = get_u32(packed_, at + 4);
    task.done = (size & done_bit) != 0;
    // The first record starts at 8, so its text starts at 16; with 5 bytes of text the next record
    // starts at 21, which is how for_each advances.
    task.text_at = static_cast<uint32_t>(at + header_size);
    task.text_size =
        std::min<uint32_t>(size & ~done_bit, static_cast<uint32_t>(packed_.size() - task.text_at));
    task.text = std::string_view(packed_).substr(task.text_at, task.text_size);
    return task;
}

std::string_view ListedTasks::text_at(uint32_t at, uint32_t size) const
{
    // substr throws when the start lies past the end, hence the check. A size that reaches too far
    // is simply cut by substr.
    if (at > packed_.size()) return {};
    return std::string_view(packed_).substr(at, size);
}

// The texts in the result are views into packed_, so they must not be used once this object is
// changed or destroyed.
std::vector<ListedTask> ListedTasks::lines() const
{
    std::vector<ListedTask> out;
    out.reserve(size());
    for_each([&](const ListedTask& task) { out.push_back(task); });
    return out;
}

} // namespace tesmora::records
