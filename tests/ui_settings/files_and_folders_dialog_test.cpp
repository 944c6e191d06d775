// The open dialog of the import: files and folders selected together come back together.
#include "ui/settings/files_and_folders_dialog.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace tesmora::ui::settings {
namespace {

// Drives the dialog without a user, selecting rows through its list's selection model and calling
// accept() directly, to check that a folder is returned as a choice beside a file and that
// accepting with no choice closes nothing.
TEST(FilesAndFoldersDialog, AcceptsAMixedSelectionWithoutEnteringTheFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkdir("carnet");
    std::ofstream((root + "/notes.enex").toStdString()) << "<en-export/>";
    std::ofstream((root + "/autre.md").toStdString()) << "# autre";

    FilesAndFoldersDialog dialog(nullptr, "Importer");
    dialog.setDirectory(root);
    dialog.show();
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    const QModelIndex shown = model->index(root);
    // QFileSystemModel reads folders in the background, so the test waits for all three entries,
    // one folder and two files, before selecting.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(shown), 3, 5000);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

    list->selectionModel()->select(model->index(root + "/carnet"), QItemSelectionModel::Select);
    // The Select flag adds to the selection; ClearAndSelect would drop the folder chosen just
    // before.
    list->selectionModel()->select(model->index(root + "/notes.enex"), QItemSelectionModel::Select);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosen(), (QStringList{root + "/carnet", root + "/notes.enex"}));
}

TEST(FilesAndFoldersDialog, NothingSelectedAndNothingTypedKeepsTheDialogOpen)
{
    QTemporaryDir dir;
    FilesAndFoldersDialog dialog(nullptr, "Importer");
    dialog.setDirectory(dir.path());
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.chosen().isEmpty());
    // The refused accept() left the dialog on screen, so it is dismissed here.
    dialog.reject();
}

} // namespace
} // namespace tesmora::ui::settings
