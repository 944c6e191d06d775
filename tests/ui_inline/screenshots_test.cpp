// Screenshots of the editor with its banners and inline blocks (a photo with its words and buttons,
// masked passwords with their copy buttons, split markers), wide and narrow, in French and in
// English, for a person to compare with the intended sizes and palette. No part of the suite:
// scripts/test-screenshots.sh runs it, with TESMORA_SCREENSHOTS naming the folder to write to.
#include "inline_fixture.h"

#include "secrets/digest.h"

#include <QDir>
#include <QScrollBar>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::GENEROUS_MS;

namespace {

class InlineScreenshots : public tesmora::ui::testing::InlineTest
{
protected:
    void SetUp() override
    {
        InlineTest::SetUp();
        const char* out = std::getenv("TESMORA_SCREENSHOTS");
        if (!out) GTEST_SKIP() << "TESMORA_SCREENSHOTS is not set";
        out_ = QString::fromUtf8(out);
        QDir().mkpath(out_);
    }

    std::string fill_store()
    {
        records::Note note = add_note("Voyage", "");
        records::ImageInfo photo = add_photo(note.id, 1040, 600);
        EXPECT_TRUE(other().set_image_words(photo.id, {"plage", "été", "famille"}));
        note.body = "# Préparatifs\nRéserver le train #voyage\n" + image_line(photo) +
                    "\n\n# Comptes\nlogin: marie\nmot de passe : Xy7#kq9Lm2!\nwifi : "
                    "Ab1!x?yzQ\n\n#courses\n- pain\n- lait";
        note.secrets.yes = {secrets::short_digest("Xy7#kq9Lm2!")};
        EXPECT_TRUE(other().save_note(note));
        return note.id;
    }

    void shoot(const char* name)
    {
        view_->render();
        settle();
        QTest::qWait(100);
        view_->render();
        settle();
        ASSERT_TRUE(view_->grab().save(out_ + "/" + name));
    }

    QString out_;
};

TEST_F(InlineScreenshots, DISABLED_EditorWithBannersAndBlocks)
{
    struct Shot
    {
        const char* lang;
        int width, height;
        const char* name;
    };
    for (const Shot& shot : {Shot{"fr_FR.UTF-8", 1320, 840, "inline-wide-fr.png"},
                             Shot{"en_US.UTF-8", 1320, 840, "inline-wide-en.png"},
                             Shot{"fr_FR.UTF-8", 600, 800, "inline-narrow-fr.png"},
                             Shot{"en_US.UTF-8", 600, 800, "inline-narrow-en.png"}}) {
        lang_.emplace("LANG", shot.lang);
        const std::string id = fill_store();
        app::Tesmora& view = open_view(shot.width, shot.height);
        view.open_note(id);
        view.editing.opened_at -= std::chrono::seconds(181);
        view.shown.pasted_image_id = "0000-1111";
        shoot(shot.name);
        // The photo's buttons show under the pointer.
        for (const auto& [note, images] : view.lists().images_by_note()) {
            if (note == id && !images.empty())
                QTest::mouseMove(widget("photo-" + images.front().id), QPoint(30, 30));
        }
        shoot((std::string("hover-") + shot.name).c_str());
        // Further down: the split marker, the masked password and the copy buttons.
        body().verticalScrollBar()->setValue(body().verticalScrollBar()->maximum());
        shoot((std::string("end-") + shot.name).c_str());
        close_view();
    }
}

} // namespace
