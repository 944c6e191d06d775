#pragma once
// An open dialog whose selection may hold files and folders at once, several of each. The stock modes
// of the file dialog choose either files or one folder; this one lists both, lets the user select
// any mix, and accepts the selection as it stands instead of entering a selected folder.

#include <QFileDialog>
#include <QStringList>

namespace tesmora::ui::settings {

class FilesAndFoldersDialog : public QFileDialog
{
public:
    FilesAndFoldersDialog(QWidget* parent, const QString& title);

    // The chosen paths, absolute, in the order they were selected; empty until accepted.
    const QStringList& chosen() const { return chosen_; }

    void accept() override;

private:
    QStringList selected_in_views() const;

    QStringList chosen_;
};

} // namespace tesmora::ui::settings
