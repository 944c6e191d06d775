#pragma once
// Evernote's note markup (ENML, an HTML dialect) to the plain Markdown-like text of a note body.
// A forgiving walk over the tags, not an HTML parser: unknown tags are dropped, their text kept.

#include <span>
#include <string>
#include <string_view>

namespace tesmora::import {

// One of the tasks Evernote keeps beside a note's markup; the markup holds only a placeholder
// block for the group of tasks (`group`, its "--en-id").
struct EnexTask
{
    std::string title;
    bool done = false;
    std::string group;
    std::string sort_weight; // the order of the tasks within their group
};

// The body text of one note's ENML. Never fails. Lists keep their shape (nested items indented by
// two spaces, ordered ones numbered), checklists and to-do marks become task lines, links keep
// their address as "[text](address)", and each task group's placeholder gives way to the task
// lines of its tasks (tasks of no placeholder come last).
std::string enml_to_markdown(std::string_view enml, std::span<const EnexTask> tasks = {});

} // namespace tesmora::import
