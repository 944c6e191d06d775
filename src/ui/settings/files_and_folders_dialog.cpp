#include "ui/settings/files_and_folders_dialog.h"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>

namespace tesmora::ui::settings {

FilesAndFoldersDialog::FilesAndFoldersDialog(QWidget* parent, const QString& title)
    : QFileDialog(parent, title)
{
    // Only the widget-based dialog exposes its views; a platform dialog could not select both.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    for (auto* list : findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(list) || qobject_cast<QTreeView*>(list))
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

QStringList FilesAndFoldersDialog::selected_in_views() const
{
    QStringList paths;
    for (auto* list : findChildren<QAbstractItemView*>()) {
        if (!list->isVisible() || !list->selectionModel()) continue;
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        if (!model) continue;
        // Rows in selection order; each row once, whatever the number of columns shown.
        for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) {
            if (index.column() != 0) continue;
            const QString path = model->filePath(index);
            if (!path.isEmpty() && !paths.contains(path)) paths.append(path);
        }
        if (!paths.isEmpty()) break;
    }
    return paths;
}

void FilesAndFoldersDialog::accept()
{
    QStringList paths = selected_in_views();
    if (paths.isEmpty()) {
        // A name typed in the file name field: one path, file or folder, relative to the shown folder.
        auto* name_field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = name_field ? name_field->text().trimmed() : QString();
        if (typed.isEmpty()) return;
        const QFileInfo info(directory(), typed);
        if (!info.exists()) return;
        paths.append(info.absoluteFilePath());
    }
    chosen_ = paths;
    // QFileDialog's own accept() would open a chosen folder instead of taking it with the files.
    QDialog::accept(); // NOLINT(bugprone-parent-virtual-call)
}

} // namespace tesmora::ui::settings
