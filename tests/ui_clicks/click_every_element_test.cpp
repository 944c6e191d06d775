// Every element a user can click, clicked on its own from a fresh window in each state that shows
// different elements: the process must live through the click, the render it asks for and the
// window's end, with the sanitizers silent. The elements are found in the widget tree (every shown
// element with an id, and every row of a list that carries an element id), so elements added later
// are clicked too.
#include "image/picture.h"
#include "secrets/digest.h"
#include "sync/sync_code.h"
#include "ui/kit/scrolling.h"
#include "ui/view_fixture.h"
#include "ui_timeline/pictures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tesmora::ui::app::testing {
namespace {

namespace fs = std::filesystem;

// What the fixture store holds, for the states to find.
struct Fixture
{
    std::string project;  // pinned, in a folder, hashtags, three task lines (one done, one dated)
    std::string shopping; // two open tasks
    std::string with_ai;  // remembered points: the AI button
    std::string trashed;  // the newest note of the trash
    std::string photo;    // a photo shown in its text
    std::string banners;  // a password and a bullet list: two suggestion banners
    std::string secret;   // a password marked as one: hidden in the text
};

constexpr const char* PASSWORD = "Xy7#kq9Lm2!";

Fixture fill(store::Store& store)
{
    Fixture f;
    // Fixed ids: element ids made from note ids ("t-{id}-{line}") read the same in every store
    // (the windows' stores are copies of this one, so the photo ids agree too).
    int made = 0;
    auto save = [&](store::Note note) {
        note.id = fmt::format("00000000-0000-4000-8000-{:012}", ++made);
        EXPECT_TRUE(store.save_note(note));
        return note.id;
    };
    store::Note project = store::Note::create(
        "Réunion projet",
        "Points du jour #projet #travail\n- [ ] envoyer le compte rendu demain\n- [ ] relire le budget\n"
        "- [x] réserver la salle\n",
        "Travail/Projets/2024");
    project.pinned = true;
    f.project = save(project);
    f.shopping = save(store::Note::create("Courses", "- [ ] lait\n- [ ] pain #maison", "Maison"));
    save(store::Note::create("", "Idée d'article sur les jardins #idée\nplan en trois parties", ""));
    store::Note holiday = store::Note::create("Vacances", "", "Maison");
    holiday.id = save(holiday);
    auto image = store.add_image(holiday.id, ui::testing::png_bytes(400, 300), image::picture_as_png);
    EXPECT_TRUE(image);
    if (image) holiday.body = fmt::format("La plage au matin #plage\n![capture](tesmora:{})\nfin", image->id);
    EXPECT_TRUE(store.save_note(holiday));
    f.photo = holiday.id;
    f.banners = save(
        store::Note::create("Wifi", fmt::format("Maison\nmdp : {}\n- lait\n- pain\n- beurre", PASSWORD), ""));
    store::Note hidden = store::Note::create("Coffre", fmt::format("code : {}\nfin", PASSWORD), "");
    hidden.secrets.yes = {secrets::short_digest(PASSWORD)};
    f.secret = save(hidden);
    store::Note ai = store::Note::create("Rendez-vous", "Dentiste mardi à 9 h, rappeler Paul", "");
    f.with_ai = save(ai);
    EXPECT_TRUE(store.save_ai_points(f.with_ai, "f",
                                     {store::Point{"Dentiste mardi", "2030-03-12T09:00", "rendez_vous"},
                                      store::Point{"Rappeler Paul", "", "suivi"}}));
    for (const char* title : {"Vieux brouillon", "Liste périmée"}) {
        f.trashed = save(store::Note::create(title, "texte à jeter", ""));
        EXPECT_TRUE(store.trash_note(f.trashed));
    }
    EXPECT_TRUE(store.meta_set("claude_api_key", "sk-ant-test"));
    return f;
}

struct State
{
    const char* name;
    QSize size;
    std::function<void(Tesmora&, const Fixture&)> enter;
    // An element that shows only once background work is done (the analysis of the editor's
    // text): the state is waited for until it is shown.
    const char* shows = nullptr;
};

void PrintTo(const State& state, std::ostream* out)
{
    *out << state.name;
}

const QSize wide(1320, 840), narrow(600, 800);

const std::vector<State>& states()
{
    static const std::vector<State> all = {
        {"timeline", wide, [](Tesmora&, const Fixture&) {}},
        {"notes_no_note_open", wide, [](Tesmora& v, const Fixture&) { v.on_show_all_notes(); }},
        {"note_open", wide, [](Tesmora& v, const Fixture& f) { v.open_note(f.project); }},
        {"note_trash_question", wide,
         [](Tesmora& v, const Fixture& f) {
             v.open_note(f.project);
             v.on_ask_trash_note();
         }},
        {"note_ai_panel", wide,
         [](Tesmora& v, const Fixture& f) {
             v.open_note(f.with_ai);
             v.ai.ai_panel_open = true;
         }},
        {"deadlines_tab", wide,
         [](Tesmora& v, const Fixture&) {
             v.on_show_all_notes();
             v.on_due_tab();
         }},
        {"folder_filter", wide, [](Tesmora& v, const Fixture&) { v.on_filter_folder("Travail"); }},
        {"hashtag_filter", wide, [](Tesmora& v, const Fixture&) { v.on_filter_hashtag("maison"); }},
        {"search_without_match", wide,
         [](Tesmora& v, const Fixture&) {
             v.on_show_all_notes();
             v.inputs.search_input->setText(QStringLiteral("introuvable"));
         }},
        {"tasks_to_do", wide, [](Tesmora& v, const Fixture&) { v.on_show_tasks(); }},
        {"tasks_done", wide,
         [](Tesmora& v, const Fixture&) {
             v.on_show_tasks();
             v.on_tasks_filter_done();
         }},
        {"tasks_all", wide,
         [](Tesmora& v, const Fixture&) {
             v.on_show_tasks();
             v.on_tasks_filter_all();
         }},
        {"photos", wide, [](Tesmora& v, const Fixture&) { v.on_show_photos(); }},
        {"trash", wide, [](Tesmora& v, const Fixture&) { v.on_show_trash(); }},
        {"trash_empty_question", wide,
         [](Tesmora& v, const Fixture&) {
             v.on_show_trash();
             v.on_ask_empty_trash();
         }},
        {"trash_delete_question", wide,
         [](Tesmora& v, const Fixture& f) {
             v.on_show_trash();
             v.on_ask_purge_note(f.trashed);
         }},
        {"settings", wide, [](Tesmora& v, const Fixture&) { v.on_show_settings(); }},
        {"settings_paired", wide,
         [](Tesmora& v, const Fixture&) {
             EXPECT_TRUE(sync::save_sync_code(v.store, sync::new_sync_code()));
             v.on_show_settings();
         }},
        {"narrow_timeline", narrow, [](Tesmora&, const Fixture&) {}},
        {"narrow_drawer", narrow, [](Tesmora& v, const Fixture&) { v.on_toggle_drawer(); }},
        {"narrow_drawer_over_notes", narrow,
         [](Tesmora& v, const Fixture&) {
             v.on_show_all_notes();
             v.on_toggle_drawer();
         }},
        {"narrow_notes", narrow, [](Tesmora& v, const Fixture&) { v.on_show_all_notes(); }},
        {"narrow_editor", narrow, [](Tesmora& v, const Fixture& f) { v.open_note(f.project); }},
        {"narrow_editor_tasks", narrow,
         [](Tesmora& v, const Fixture& f) {
             v.open_note(f.project);
             v.on_show_note_tasks();
         }},
        {"narrow_ai_panel", narrow,
         [](Tesmora& v, const Fixture& f) {
             v.open_note(f.with_ai);
             v.ai.ai_panel_open = true;
         }},
        {"note_photo_block", wide, [](Tesmora& v, const Fixture& f) { v.open_note(f.photo); }},
        {"note_banners", wide, [](Tesmora& v, const Fixture& f) { v.open_note(f.banners); }, "b-puces"},
        {"note_hidden_secret", wide, [](Tesmora& v, const Fixture& f) { v.open_note(f.secret); }, "secret-0"},
        {"narrow_note_banners", narrow, [](Tesmora& v, const Fixture& f) { v.open_note(f.banners); },
         "b-puces"},
    };
    return all;
}

// One clickable element: an element id, which of the elements with that id (in tree order), and
// whether it is a painted row of a list rather than a widget.
struct Target
{
    QString id;
    int occurrence = 0;
    bool row = false;

    std::string name() const
    {
        return (row ? "row " : "") + id.toStdString() + (occurrence ? "#" + std::to_string(occurrence) : "");
    }
};

// Shown, not clipped away entirely, in the view's own window (not a menu or a dialog).
bool on_screen(const QWidget* widget, const QWidget* window)
{
    return widget->isVisible() && widget->window() == window && !widget->visibleRegion().isEmpty();
}

std::vector<Target> targets_in(Tesmora& view)
{
    std::vector<Target> found;
    std::map<QString, int> seen;
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        const QString id = widget->objectName();
        if (id.isEmpty() || id.startsWith(QLatin1String("qt_")) || !on_screen(widget, &view)) continue;
        found.push_back({id, seen[id]++, false});
    }
    for (auto* list : view.findChildren<QAbstractItemView*>()) {
        if (!on_screen(list, &view) || !list->model()) continue;
        const QRect port = list->viewport()->rect();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const QString id = index.data(kit::ELEMENT_ID_ROLE).toString();
            if (!id.isEmpty() && list->visualRect(index).intersects(port))
                found.push_back({id, seen[id]++, true});
        }
    }
    return found;
}

// Clicks the target in the view; false when it is not there.
bool click(Tesmora& view, const Target& target)
{
    int occurrence = 0;
    if (!target.row) {
        for (QWidget* widget : view.findChildren<QWidget*>()) {
            if (widget->objectName() != target.id || !on_screen(widget, &view)) continue;
            if (occurrence++ < target.occurrence) continue;
            const QPoint at = widget->visibleRegion().boundingRect().center();
            // The pointer comes to the element first, as a user's does: the element is hovered
            // (its hover look is on) when it is pressed.
            QTest::mouseMove(widget, at);
            QTest::mouseClick(widget, Qt::LeftButton, {}, at);
            return true;
        }
        return false;
    }
    for (auto* list : view.findChildren<QAbstractItemView*>()) {
        if (!on_screen(list, &view) || !list->model()) continue;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data(kit::ELEMENT_ID_ROLE).toString() != target.id) continue;
            if (occurrence++ < target.occurrence) continue;
            const QRect shown = list->visualRect(index).intersected(list->viewport()->rect());
            QTest::mouseMove(list->viewport(), shown.center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shown.center());
            return true;
        }
    }
    return false;
}

// Lets the render the click asked for, the deferred deletions and the work they post run.
void settle()
{
    // A few turns of the event loop (qWait also runs the deferred deletions), not a fixed time: a
    // render is a zero-time timer, and what it posts runs at the next turn.
    for (int round = 0; round < 4; ++round) {
        QTest::qWait(2);
        QCoreApplication::processEvents();
    }
}

class ClickEveryElement : public ::testing::TestWithParam<State>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        const fs::path root(home_.path().toStdString());
        fs::create_directories(root / "home");
        fs::create_directories(root / "bin");
        // "Brancher à Claude" writes the clients' settings and runs their tool: here, in a folder of
        // the test's own, with no tool to find.
        for (auto [name, value] : std::vector<std::pair<const char*, std::optional<std::string>>>{
                 {"HOME", (root / "home").string()},
                 {"XDG_CONFIG_HOME", (root / "config").string()},
                 {"PATH", (root / "bin").string()},
                 {"LC_ALL", std::nullopt},
                 {"LANG", "fr_FR.UTF-8"}})
            env_.push_back(std::make_unique<ScopedEnv>(name, value));
    }

    // The store every window of the test starts from, filled once.
    void make_template()
    {
        ASSERT_TRUE(template_.isValid());
        auto opened = store::Store::open(template_.path().toStdString());
        ASSERT_TRUE(opened);
        fixture_ = fill(*opened);
    }

    // A window over a fresh copy of the template store, in the state, laid out and drawn.
    std::unique_ptr<Tesmora> open_in_state(const State& state, QTemporaryDir& data)
    {
        data_.reset();
        data_.emplace("TESMORA_DATA", data.path().toStdString());
        std::error_code error;
        fs::copy(template_.path().toStdString(), data.path().toStdString(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << error.message();
        auto created = Tesmora::create(loopback_sync());
        EXPECT_TRUE(created) << (created ? "" : created.error().message());
        if (!created) return nullptr;
        std::unique_ptr<Tesmora> view = std::move(*created);
        view->ai.messages_endpoint.base_url = "http://127.0.0.1:9";
        view->resize(state.size);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The pointer stays where the last window's click left it: away from the elements, so that
        // no element of the new window starts hovered (a hovered secret hides its blur).
        QTest::mouseMove(view.get(), QPoint(1, 1));
        settle();
        state.enter(*view, fixture_);
        view->notify();
        settle();
        if (state.shows) {
            const QString id = QString::fromLatin1(state.shows);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    view->render();
                    QCoreApplication::processEvents();
                    QWidget* found = view->findChild<QWidget*>(id);
                    return found && found->isVisible();
                },
                20000))
                << state.shows << " never shown";
            settle();
        }
        return view;
    }

    void close(std::unique_ptr<Tesmora>& view)
    {
        if (view && view->sync) view->sync->stop();
        view.reset();
        settle();
        data_.reset();
    }

    QTemporaryDir home_;
    QTemporaryDir template_;
    Fixture fixture_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    // The data folder of the window open now, for as long as it is open.
    std::optional<ScopedEnv> data_;
};

TEST_P(ClickEveryElement, EachElementClickedFromAFreshWindowLeavesItRunning)
{
    const State& state = GetParam();
    make_template();
    if (HasFatalFailure()) return;
    std::vector<Target> targets;
    {
        QTemporaryDir data;
        std::unique_ptr<Tesmora> view = open_in_state(state, data);
        ASSERT_TRUE(view);
        targets = targets_in(*view);
        close(view);
    }
    ASSERT_FALSE(targets.empty());

    for (const Target& target : targets) {
        SCOPED_TRACE(target.name());
        // Said before the click: when the process dies, this is the last line.
        std::fprintf(stderr, "[%s] click %s\n", state.name, target.name().c_str());
        std::fflush(stderr);
        QTemporaryDir data;
        std::unique_ptr<Tesmora> view = open_in_state(state, data);
        ASSERT_TRUE(view);
        EXPECT_TRUE(click(*view, target)) << "not found again";
        settle();
        // The window is still there and draws again.
        EXPECT_TRUE(view->isVisible());
        view->render();
        settle();
        close(view);
    }
}

INSTANTIATE_TEST_SUITE_P(States, ClickEveryElement, ::testing::ValuesIn(states()),
                         [](const ::testing::TestParamInfo<State>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tesmora::ui::app::testing
