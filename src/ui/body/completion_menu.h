#pragma once
// The completion menu of the body editor: a QCompleter popup listing the provider's items, each
// with its label on the left and its detail on the right.

#include "ui/body/completion.h"

#include <QObject>

#include <vector>

class QCompleter;
class QStandardItemModel;
class QWidget;
class QRect;

namespace tesmora::ui::body {

class CompletionMenu : public QObject
{
    Q_OBJECT
public:
    explicit CompletionMenu(QWidget* editor);

    // Shows the items under `cursor_rect` (editor coordinates); an empty list hides the menu.
    void show_items(std::vector<CompletionItem> items, const QRect& cursor_rect);
    void hide();
    bool visible() const;
    const std::vector<CompletionItem>& items() const { return items_; }
    QCompleter* completer() const { return completer_; }

Q_SIGNALS:
    // The item at that index of items() was chosen.
    void chosen(int index);

private:
    QWidget* editor_;
    QCompleter* completer_;
    QStandardItemModel* model_;
    std::vector<CompletionItem> items_;
};

} // namespace tesmora::ui::body
