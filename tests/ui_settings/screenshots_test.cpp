// Screenshots of the settings screen, unpaired and paired, wide and narrow, for a person to compare
// with the intended look. Written only when TESMORA_SCREENSHOTS names a folder.
#include "ui_settings/settings_fixture.h"

#include "sync/peers.h"
#include "sync/sync_code.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

namespace tesmora::ui::app::testing {
namespace {

class SettingsScreenshots : public SettingsTest
{
protected:
    void SetUp() override
    {
        // Runs before the skip below, because TearDown is still called for a skipped test and puts
        // back the prompts saved here.
        SettingsTest::SetUp();
        const char* out = std::getenv("TESMORA_SCREENSHOTS");
        // Leaves SetUp at once and keeps the test body from running, so no folder is made and no
        // view is opened.
        if (!out) GTEST_SKIP() << "TESMORA_SCREENSHOTS is not set";
        out_ = QString::fromUtf8(out);
        QDir().mkpath(out_);
    }

    // Opens a fresh view for each picture and closes it after, so each one shows what the store
    // holds at that moment.
    void shoot(int width, int height, const char* name, bool bottom = false)
    {
        Tesmora& v = open_settings(width);
        v.resize(width, height);
        v.render();
        settle();
        if (bottom) {
            auto* scroll = element<QScrollArea>("reglages");
            // The maximum is right only once the layout has settled, hence the settle before this
            // and another after the move.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            settle();
        }
        ASSERT_TRUE(v.grab().save(out_ + "/" + name));
        close_view();
    }

    QString out_;
};

TEST_F(SettingsScreenshots, UnpairedAndPairedWideAndNarrow)
{
    shoot(1320, 1400, "settings-unpaired-wide.png");
    shoot(1320, 840, "settings-unpaired-wide-bottom.png", true);
    shoot(600, 900, "settings-narrow.png");
    // Written between two shots, while no view is open. The three pictures above must come first,
    // as the store stays paired from here on.
    ASSERT_TRUE(sync::save_sync_code(other(), sync::new_sync_code()));
    ASSERT_TRUE(sync::save_sync_peers(other(), {"100.64.0.7"}));
    ASSERT_TRUE(other().meta_set("icone", "blanche"));
    shoot(1320, 1400, "settings-paired-wide.png");
}

} // namespace
} // namespace tesmora::ui::app::testing
