#pragma once
// The statistics' counts worked out from every live note read afresh, to hold the counts the store
// keeps against.

#include "analysis/lines.h"
#include "analysis/tasks.h"
#include "analysis/words.h"
#include "store/store.h"

#include <gtest/gtest.h>

namespace tesmora::testing {

inline store::LiveTextCounts counted_afresh(const store::Store& store)
{
    store::LiveTextCounts out;
    EXPECT_TRUE(store.visit_live_texts([&](std::string_view title, std::string_view body) {
        ++out.notes;
        out.words += analysis::word_count(title) + analysis::word_count(body);
        for (auto line : analysis::split_lines(body)) {
            if (auto task = analysis::parse_task_line(line)) {
                ++out.tasks;
                out.tasks_done += task->done ? 1 : 0;
            }
        }
    }));
    return out;
}

} // namespace tesmora::testing
