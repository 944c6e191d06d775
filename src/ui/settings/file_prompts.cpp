/*
 * Asks for paths through Qt dialogs and passes the answer to a callback. file_prompts returns
 * either the installed replacement or the built-in dialogs. Each prompt creates its dialog,
 * connects the finished signal and then opens it, so the call returns before the user has
 * answered. Paths cross between Qt and the standard library through to_path and to_qstring.
 */
#include "ui/settings/file_prompts.h"

#include "ui/settings/files_and_folders_dialog.h"

#include <QFileDialog>

#include <utility>

namespace tesmora::ui::settings {

namespace {

std::filesystem::path to_path(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString to_qstring(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The dialogs of the window, shown window-modal and answered through their finished signal.
class DialogPrompts final : public FilePrompts
{
public:
    void open_paths(QWidget* parent, const QString& title, const std::filesystem::path& folder,
                    std::function<void(PromptAnswer<Paths>)> answer) override
    {
        auto* dialog = new FilesAndFoldersDialog(parent, title);
        // The dialog deletes itself once closed, so nothing here keeps a pointer to it beyond the
        // callback.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (!folder.empty()) dialog->setDirectory(to_qstring(folder));
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dialog, answer = std::move(answer)](int result) {
                             // finished is emitted on rejection as well, so cancelling also gets
                             // an answer. Accepting with nothing chosen counts as cancelling.
                             if (result != QDialog::Accepted || dialog->chosen().isEmpty()) {
                                 answer(std::optional<Paths>());
                                 return;
                             }
                             Paths paths;
                             for (const QString& chosen : dialog->chosen())
                                 paths.push_back(to_path(chosen));
                             answer(std::optional<Paths>(std::move(paths)));
                         });
        dialog->open();
    }

    void save_path(QWidget* parent, const QString& title, const std::filesystem::path& folder,
                   const QString& name,
                   std::function<void(PromptAnswer<std::filesystem::path>)> answer) override
    {
        auto* dialog = new QFileDialog(parent, title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!folder.empty()) dialog->setDirectory(to_qstring(folder));
        // Comes after setDirectory, so the proposed name applies to the starting folder.
        dialog->selectFile(name);
        QObject::connect(
            dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
                const QStringList chosen = dialog->selectedFiles();
                // The first entry is tested too, since an empty name would become an empty path.
                if (result != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty()) {
                    answer(std::optional<std::filesystem::path>());
                    return;
                }
                answer(std::optional<std::filesystem::path>(to_path(chosen.front())));
            });
        dialog->open();
    }
};

// Holds the replacement, null while the dialogs are in use. Being a function's static, it is built
// on first use and so is ready for whichever caller comes first.
std::unique_ptr<FilePrompts>& replaced()
{
    static std::unique_ptr<FilePrompts> prompts;
    return prompts;
}

} // namespace

FilePrompts& file_prompts()
{
    static DialogPrompts dialogs;
    if (auto& prompts = replaced()) return *prompts;
    return dialogs;
}

std::unique_ptr<FilePrompts> replace_file_prompts(std::unique_ptr<FilePrompts> prompts)
{
    // The old prompts go to the caller, who now owns them. Dropping the result destroys them,
    // along with any reference to them obtained earlier from file_prompts.
    return std::exchange(replaced(), std::move(prompts));
}

} // namespace tesmora::ui::settings
