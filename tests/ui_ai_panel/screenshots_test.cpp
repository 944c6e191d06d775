// Screenshots of the editor's AI corner (glowing button, open panel, analysis running, English),
// for a person to compare with the intended sizes and palette. No part of the suite:
// scripts/test-screenshots.sh runs it, with TESMORA_SCREENSHOTS naming the folder to write to.
#include "ui/view_fixture.h"

#include <QDir>
#include <QVariantAnimation>

namespace tesmora::ui::app::testing {
namespace {

class AiCornerScreenshots : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        const char* out = std::getenv("TESMORA_SCREENSHOTS");
        if (!out) GTEST_SKIP() << "TESMORA_SCREENSHOTS is not set";
        out_ = QString::fromUtf8(out);
        QDir().mkpath(out_);
    }

    records::Note fill_store()
    {
        records::Note note = add_note("Réunion projet",
                                      "Points du jour #projet\n\n- budget validé\n- planning à revoir\n\n"
                                      "Prochaine étape : envoyer le compte rendu à l'équipe avant vendredi.",
                                      "Travail/Projets");
        EXPECT_TRUE(other().save_ai_points(note.id, "f",
                                           {{"Envoyer le compte rendu à l'équipe", "2099-03-14", "a_faire"},
                                            {"Le budget est validé pour le trimestre", "", "a_retenir"},
                                            {"Point d'étape avec Claire", "2020-01-06T09:30", "rendez_vous"},
                                            {"Relancer le fournisseur si pas de réponse", "", "suivi"}}));
        return note;
    }

    void shoot(const char* name)
    {
        view_->render();
        settle();
        // The pop is over and the animations have drawn a few frames.
        QTest::qWait(700);
        ASSERT_TRUE(view_->grab().save(out_ + "/" + name));
    }

    QString out_;
};

TEST_F(AiCornerScreenshots, DISABLED_GlowingOpenBusyAndEnglish)
{
    const records::Note note = fill_store();
    Tesmora& v = open_view(1320, 840);
    v.open_note(note.id);
    shoot("ai-glowing.png");
    v.on_toggle_ai_panel("seen");
    shoot("ai-panel-open.png");
    ASSERT_TRUE(other().save_ai_points(note.id, "f", {}));
    v.reload();
    v.ai.ai_in_flight.insert(note.id);
    v.notify();
    shoot("ai-analysing.png");
    close_view();

    lang_.emplace("LANG", "en_US.UTF-8");
    Tesmora& english = open_view(1320, 840);
    english.open_note(note.id);
    english.ai.ai_panel_open = true;
    english.notify();
    shoot("ai-panel-english.png");
}

} // namespace
} // namespace tesmora::ui::app::testing
