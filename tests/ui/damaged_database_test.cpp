// A database with a damaged page: the window's check at start finds it, away from the UI thread,
// and tells the user how to export what still reads. A sound database says nothing.
#include "view_fixture.h"

#include <QMessageBox>

#include <filesystem>
#include <fstream>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::app::testing;

namespace {

namespace fs = std::filesystem;

using DamagedDatabase = ViewTest;

// Notes whose text is mostly one letter: the notes' pages are most of the file, the search index
// little of it.
void fill(store::Store& store)
{
    ASSERT_TRUE(store.write_transaction([&]() -> Result<void> {
        for (int i = 0; i < 400; ++i) {
            store::Note note = store::Note::create("note " + std::to_string(i), std::string(3000, 'x'), "");
            if (auto put = store.put_note(note); !put) return put;
        }
        return {};
    }));
}

TEST_F(DamagedDatabase, TheCheckAtStartTellsHowToExportWhatStillReads)
{
    fill(other());
    other_.reset(); // the last connection folds the log into the database file
    const fs::path file = fs::path(dir_.path().toStdString()) / "tesmora.db";
    ASSERT_FALSE(fs::exists(fs::path(file.string() + "-wal")) && fs::file_size(file.string() + "-wal") > 0);
    const auto size = fs::file_size(file);
    ASSERT_GT(size, 40u * 4096u);
    {
        // One page in the middle of the file overwritten with noise.
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(std::streamoff((size / 2) / 4096 * 4096));
        const std::string noise(4096, '\xA5');
        out.write(noise.data(), std::streamsize(noise.size()));
    }

    Tesmora& view = open_view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.health.integrity_problems.has_value(); }, 60000));
    ASSERT_FALSE(view.health.integrity_problems->empty());
    auto* box = view.findChild<QMessageBox*>(QStringLiteral("base-endommagee"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    const std::string text = box->text().toStdString();
    EXPECT_NE(text.find("endommagée"), std::string::npos) << text;
    EXPECT_NE(text.find("Exporter tout"), std::string::npos) << text;
    EXPECT_NE(text.find("tesmora export"), std::string::npos) << text;
}

TEST_F(DamagedDatabase, ASoundDatabaseSaysNothing)
{
    fill(other());
    Tesmora& view = open_view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.health.integrity_problems.has_value(); }, 60000));
    EXPECT_TRUE(view.health.integrity_problems->empty());
    EXPECT_EQ(view.findChild<QMessageBox*>(QStringLiteral("base-endommagee")), nullptr);
}

} // namespace
