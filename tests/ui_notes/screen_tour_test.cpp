// Pictures of every screen in both layouts and both languages, each in a fresh window over one
// store, for a person to compare with the intended sizes and palette: the timeline, the tasks view,
// a note with its task list, the hashtag completion menu, the AI panel, the focus rings of the
// list, of the new-note button and of the pin, the settings, and the trash with each of its
// questions. Written only when TESMORA_SCREENSHOTS names a folder.
#include "notes_fixture.h"

#include "ui/body/completion_menu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QPainter>

#include <functional>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

class ScreenTour : public tesmora::ui::testing::NotesTest
{
protected:
    void SetUp() override
    {
        NotesTest::SetUp();
        const char* out = std::getenv("TESMORA_SCREENSHOTS");
        if (!out) GTEST_SKIP() << "TESMORA_SCREENSHOTS is not set";
        out_ = QString::fromUtf8(out);
        QDir().mkpath(out_);
        fill_store();
    }

    void fill_store()
    {
        add_note("Courses", "- [x] pain\n- [ ] lait\n- [ ] café #maison", "Maison");
        tasks_ = add_note("Semaine",
                          "Cette semaine #projet\n- [ ] appeler Paul demain\n- [ ] écrire le rapport\n"
                          "- [x] réserver la salle\n- [ ] payer la facture demain",
                          "Travail");
        ai_ = add_note("Réunion projet",
                       "Points du jour #projet\n\n- budget validé\n- planning à revoir\n\n"
                       "Prochaine étape : envoyer le compte rendu à l'équipe avant vendredi.",
                       "Travail/Projets");
        ai_.pinned = true;
        EXPECT_TRUE(other().save_note(ai_));
        EXPECT_TRUE(
            other().save_ai_points(ai_.id, "f",
                                   {{"Envoyer le compte rendu à l'équipe", "2099-03-14", "a_faire"},
                                    {"Le budget est validé pour le trimestre", "", "a_retenir"},
                                    {"Point d'étape avec Claire", "2020-01-06T09:30", "rendez_vous"}}));
        empty_ = add_note("Brouillon", "", "");
        add_note("", "Idée d'article sur les jardins partagés #idée #projets\nplan en trois parties",
                 "Écriture");
        for (const char* title : {"Vieille liste", "Ancien brouillon"}) {
            const store::Note gone = add_note(title, "texte oublié #vieux", "");
            EXPECT_TRUE(other().trash_note(gone.id));
        }
    }

    // The window, with the completion menu drawn where it stands when it is open (it is a window of
    // its own, which grabbing the root view leaves out).
    void save(const std::string& name)
    {
        QImage image = view_->grab().toImage();
        QAbstractItemView* popup = body().completer()->popup();
        if (popup && popup->isVisible()) {
            QPainter painter(&image);
            painter.drawPixmap(view_->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        EXPECT_TRUE(image.save(out_ + "/" + QString::fromStdString(name) + ".png")) << name;
    }

    // The window made active and the control given the focus as Tab gives it, so that it draws its ring.
    static void focus(app::Tesmora& view, QWidget* control)
    {
        QApplication::setActiveWindow(&view);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
    }

    QString out_;
    store::Note tasks_, ai_, empty_;
};

TEST_F(ScreenTour, EveryScreenWideAndNarrowInBothLanguages)
{
    using Step = std::function<void(app::Tesmora&)>;
    const std::string trashed = [&] {
        const auto notes = other().trashed_notes();
        return notes && !notes->empty() ? notes->front().id : std::string();
    }();
    struct State
    {
        const char* name;
        Step step;
    };
    const std::vector<State> states = {
        {"timeline", [](app::Tesmora& v) { v.on_show_timeline(); }},
        {"tasks", [](app::Tesmora& v) { v.on_show_tasks(); }},
        {"tasks-done",
         [](app::Tesmora& v) {
             v.on_show_tasks();
             v.on_tasks_filter_done();
         }},
        {"note-tasks", [&](app::Tesmora& v) { v.open_note(tasks_.id); }},
        {"note-tasks-switched",
         [&](app::Tesmora& v) {
             v.open_note(tasks_.id);
             if (v.shown.narrow) v.on_show_note_tasks();
         }},
        {"completion",
         [&](app::Tesmora& v) {
             v.open_note(empty_.id);
             settle();
             type_in_body(QStringLiteral("voir #pro"));
             EXPECT_TRUE(QTest::qWaitFor([&] { return body().completion_menu()->visible(); }, 5000));
         }},
        {"ai-panel",
         [&](app::Tesmora& v) {
             v.open_note(ai_.id);
             v.ai.ai_panel_open = true;
             v.notify();
         }},
        {"focus-list",
         [&](app::Tesmora& v) {
             v.on_show_all_notes();
             v.render();
             settle();
             focus(v, v.inputs.search_input);
             QTest::keyClick(v.inputs.search_input, Qt::Key_Down);
         }},
        {"focus-new",
         [&](app::Tesmora& v) {
             v.on_show_all_notes();
             v.render();
             settle();
             focus(v, v.findChild<QWidget*>(v.shown.narrow ? "nouvelle-verre" : "nouvelle"));
         }},
        {"focus-pin",
         [&](app::Tesmora& v) {
             v.open_note(ai_.id);
             v.render();
             settle();
             focus(v, v.findChild<QWidget*>("epingler"));
         }},
        {"settings", [](app::Tesmora& v) { v.on_show_settings(); }},
        {"trash", [](app::Tesmora& v) { v.on_show_trash(); }},
        {"trash-purge",
         [&](app::Tesmora& v) {
             v.on_show_trash();
             v.on_ask_purge_note(trashed);
         }},
        {"trash-empty",
         [](app::Tesmora& v) {
             v.on_show_trash();
             v.on_ask_empty_trash();
         }},
    };
    struct Window
    {
        const char* name;
        int width;
        int height;
    };
    for (const char* lang : {"fr_FR.UTF-8", "en_US.UTF-8"}) {
        lang_.emplace("LANG", lang);
        for (const Window& window : {Window{"wide", 1320, 840}, Window{"narrow", 600, 800}}) {
            for (const State& state : states) {
                const std::string name =
                    std::string(state.name) + "-" + window.name + "-" + std::string(lang, 2);
                SCOPED_TRACE(name);
                app::Tesmora& view = open_view(window.width, window.height);
                state.step(view);
                view.render();
                settle();
                // Animations (the AI panel's pop, the timers' first frames) have drawn.
                QTest::qWait(400);
                save(name);
                close_view();
            }
        }
    }
}

} // namespace
