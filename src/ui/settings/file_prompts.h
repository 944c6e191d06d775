#pragma once
// The file prompts of the settings screen: the open prompt of the import, which takes files and
// folders together, and the save prompt of the export. Each is asked asynchronously: the call returns
// at once and the answer arrives later on the UI thread. The prompts in use can be replaced (tests
// answer them without a dialog).

#include "error/result.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tesmora::ui::settings {

// What a prompt answers: the chosen value, none when the user cancelled, or the prompt's error. A
// prompt that goes away without answering never calls back.
template <typename T> using PromptAnswer = Result<std::optional<T>>;
using Paths = std::vector<std::filesystem::path>;

class FilePrompts
{
public:
    virtual ~FilePrompts() = default;

    // Files and folders to open, several at once, in the order the user selected them, starting in
    // `folder` (empty: the prompt's own choice).
    virtual void open_paths(QWidget* parent, const QString& title, const std::filesystem::path& folder,
                            std::function<void(PromptAnswer<Paths>)> answer) = 0;
    // One path to save to, starting in `folder` (empty: the prompt's own choice) with `name` proposed.
    virtual void save_path(QWidget* parent, const QString& title, const std::filesystem::path& folder,
                           const QString& name,
                           std::function<void(PromptAnswer<std::filesystem::path>)> answer) = 0;
};

// The prompts in use: the dialogs of the window unless replaced.
FilePrompts& file_prompts();
// Puts `prompts` in use (none: the dialogs again) and returns the ones it replaces.
std::unique_ptr<FilePrompts> replace_file_prompts(std::unique_ptr<FilePrompts> prompts);

} // namespace tesmora::ui::settings
