#pragma once
// The root view over its own store with the Messages API stood in for by a local server: the
// deadlines tab's rows found by element id, the stored points and marks read on a second
// connection.

#include "../support/raw_connection.h"
#include "remember/calendar.h"
#include "remember/fake_messages_api.h"
#include "remember/note_analysis.h"
#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/theme/icons.h"
#include "ui/view_fixture.h"

#include <QLabel>

#include <sqlite3.h>

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

namespace tesmora::ui::app::testing {

// What a test waits at most for the model's answers to be taken in: a loaded machine is slow.
inline constexpr int GENEROUS_MS = 15000;

class DeadlinesTest : public ViewTest
{
protected:
    // The view asks the local server, never the real service.
    Tesmora& open_local_view()
    {
        Tesmora& v = open_view();
        v.ai.messages_endpoint = api.endpoint();
        return v;
    }

    Tesmora& open_due_tab()
    {
        Tesmora& v = open_local_view();
        v.on_show_all_notes();
        v.on_due_tab();
        settle();
        return v;
    }

    // Points stored as the analysis of the note's current text would store them.
    void store_points(const records::Note& note, const std::vector<records::Point>& points)
    {
        ASSERT_TRUE(other().save_ai_points(note.id, remember::note_fingerprint(note), points));
    }

    std::optional<std::string> stored_mark(const std::string& key)
    {
        auto marks = other().point_marks();
        EXPECT_TRUE(marks);
        if (!marks || !marks->contains(key)) return std::nullopt;
        return marks->at(key);
    }

    std::string stored_body(const std::string& id)
    {
        auto note = other().get_note(id);
        EXPECT_TRUE(note && *note);
        return note && *note ? (*note)->body : std::string();
    }

    // Every label of the tab, in the order drawn, with the titles of the rows.
    std::vector<std::string> shown_texts()
    {
        std::vector<std::string> out;
        QWidget* tab = element("echeances");
        if (!tab) return out;
        for (QWidget* child : tab->findChildren<QWidget*>()) {
            if (!child->isVisible()) continue;
            if (auto* label = qobject_cast<QLabel*>(child))
                out.push_back(label->text().toStdString());
            else if (auto* title = dynamic_cast<tesmora::ui::kit::ElidedLabel*>(child))
                out.push_back(title->text().toStdString());
        }
        return out;
    }

    // The text of row n ("echeance{n}"), empty when there is no such row.
    std::string row_text(std::size_t n)
    {
        QWidget* row = element(fmt::format("echeance{}", n).c_str());
        if (!row) return {};
        auto* text = row->findChild<QLabel*>(QStringLiteral("echeance-texte"));
        return text ? text->text().toStdString() : std::string();
    }

    // The icon of row n's checkbox: "square" or "square-check".
    std::string checkbox_icon(std::size_t n)
    {
        QWidget* check = element(fmt::format("echeance-case{}", n).c_str());
        if (!check) return {};
        auto* icon = check->findChild<theme::IconView*>();
        return icon ? icon->name().toStdString() : std::string();
    }

    // Waits until the row numbered n shows `text`: a click rebuilds the rows at the next frame.
    bool row_shows(std::size_t n, const std::string& text)
    {
        return QTest::qWaitFor([&] { return row_text(n) == text; }, 5000);
    }

    bool wait_for_requests(std::size_t n)
    {
        return QTest::qWaitFor([&] { return api.request_count() >= n; }, GENEROUS_MS);
    }

    // Every write of a point mark fails from now on, as on a full disk.
    void break_mark_writes()
    {
        const char* sql = "CREATE TRIGGER no_mark_insert BEFORE INSERT ON point_marks BEGIN SELECT "
                          "RAISE(ABORT, 'disque plein'); END;"
                          "CREATE TRIGGER no_mark_update BEFORE UPDATE ON point_marks BEGIN SELECT "
                          "RAISE(ABORT, 'disque plein'); END;"
                          "CREATE TRIGGER no_mark_delete BEFORE DELETE ON point_marks BEGIN SELECT "
                          "RAISE(ABORT, 'disque plein'); END;";
        ASSERT_EQ(sqlite3_exec(tesmora::testing::raw_connection(other()), sql, nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }

    static std::string iso_in_days(int64_t days)
    {
        return remember::format_date(remember::add_days(remember::local_today(), days));
    }

    // The model's answer with these points, as the service would send it.
    static std::string points_answer(const std::vector<records::Point>& points)
    {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& p : points)
            list.push_back({{"texte", p.texte}, {"echeance", p.echeance}, {"genre", p.genre}});
        return nlohmann::ordered_json({{"points", list}}).dump();
    }

    remember_test::FakeMessagesApi api;
};

} // namespace tesmora::ui::app::testing
