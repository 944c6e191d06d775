#pragma once
// The window as a process of its own: this binary running only its window child test, which opens
// the window offscreen over the data directory, makes a note and types a word into it now and
// then, pausing more or less than the autosave delay, until the event loop ends. It prints what
// it did, one line each: "open {note id}", "typed {n}" once the word " mot{n}" is in the editor,
// "saved {n}" once the autosave has written it.

#include "processes.h"

#include <optional>
#include <string>

namespace tesmora::testing {

class WindowChild
{
public:
    explicit WindowChild(const fs::path& data_dir)
        : child_(this_test_binary(), data_dir.string(),
                 {"--gtest_filter=WindowChildProcess.TypesIntoItsNote"},
                 {"TESMORA_WINDOW_CHILD=1", "QT_QPA_PLATFORM=offscreen", "TESMORA_NO_LINK=1"})
    {
    }

    // The next line the window printed; none when it ended or printed nothing for a minute.
    std::optional<std::string> line()
    {
        auto line = child_.read_line(std::chrono::seconds(60));
        if (line) log_ += *line + "\n";
        return line;
    }

    // The next line the window printed that begins with `word`, without it; none when the
    // window ended first.
    std::optional<std::string> next(const std::string& word)
    {
        while (auto read = line()) {
            if (read->starts_with(word + " ")) return read->substr(word.size() + 1);
        }
        return std::nullopt;
    }

    // Reads lines until "saved {n}"; false when the window ended first.
    bool wait_saved(int n)
    {
        for (;;) {
            auto saved = next("saved");
            if (!saved) return false;
            if (std::stoi(*saved) >= n) return true;
        }
    }

    McpChild& process() { return child_; }
    const std::string& log() const { return log_; }

private:
    McpChild child_;
    std::string log_;
};

// The word typed as number n.
inline std::string typed_word(int n)
{
    return " mot" + std::to_string(n) + ";";
}

} // namespace tesmora::testing
