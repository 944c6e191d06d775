#include "ui/tasks/task_row.h"

#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/due_date_badge.h"
#include "ui/kit/labels.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace tesmora::ui::tasks {

using kit::Box;
using theme::PALETTE;

namespace {

class HoverTextColor : public QObject
{
public:
    HoverTextColor(QLabel* label, QColor normal, QColor hovered, QObject* parent)
        : QObject(parent), label_(label), normal_(normal), hovered_(hovered)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (label_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
            kit::set_text_color(label_, event->type() == QEvent::Enter ? hovered_ : normal_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QLabel> label_;
    QColor normal_;
    QColor hovered_;
};

// A task's text, wrapping onto the lines its width needs. The layouts ask for its height at a width
// several times while a page of rows is made and shown (the row's, the page's, the list's), and
// QLabel lays the text out again for each; a long list makes thousands of rows. The heights are
// kept for the widths asked last.
class TaskText : public QLabel
{
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        if (text() != measured_) {
            measured_ = text();
            heights_.fill({-1, 0});
        }
        for (const auto& [at, height] : heights_) {
            if (at == width) return height;
        }
        const int height = QLabel::heightForWidth(width);
        heights_[next_] = {width, height};
        next_ = (next_ + 1) % heights_.size();
        return height;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            heights_.fill({-1, 0});
        QLabel::changeEvent(event);
    }

private:
    mutable QString measured_;
    mutable std::array<std::pair<int, int>, 2> heights_{{{-1, 0}, {-1, 0}}};
    mutable std::size_t next_ = 0;
};

} // namespace

void hover_text_color(kit::Box* box, QLabel* label, const QColor& normal, const QColor& hovered)
{
    box->installEventFilter(new HoverTextColor(label, normal, hovered, box));
}

kit::Box* task_row(const QString& id, const analysis::TaskLine& task, remember::Date today,
                   remember::LocalTime now, QWidget* parent)
{
    auto* row = new kit::Box(parent);
    row->setObjectName(id);
    row->set_radius(8);
    row->set_hover_background(PALETTE.hover());
    row->set_clickable(true);
    // A check box named by its text, checked when the task is done.
    kit::present_as(*row, QAccessible::CheckBox);
    kit::set_checked(*row, task.done);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignTop);

    auto* check = new QWidget(row);
    check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* check_layout = new QVBoxLayout(check);
    check_layout->setContentsMargins(0, 1, 0, 0);
    check_layout->addWidget(task.done ? theme::icon("square-check", 17, PALETTE.green(), check)
                                      : theme::icon("square", 17, PALETTE.dim_icon(), check));
    layout->addWidget(check, 0, Qt::AlignTop);

    auto* text = new TaskText(QString::fromStdString(task.text), row);
    kit::set_font_px(text, 14);
    kit::set_text_color(text, PALETTE[task.done ? 12 : 10]);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("texte-tache"));
    text->setWordWrap(true);
    // Its first line beside the checkbox, however tall the row is laid out.
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setMinimumWidth(0);
    // A new size policy drops the height-for-width that word wrap gave the label; without it the
    // row takes the height of QLabel's own guess, which wraps a longer text onto two lines at a
    // narrow width, whatever room the row gives it.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    text->setSizePolicy(policy);
    if (task.done) {
        QFont font = text->font();
        font.setStrikeOut(true);
        text->setFont(font);
    }
    layout->addWidget(text, 1);

    // A done task never shows its due date.
    if (!task.done) {
        if (QWidget* badge = kit::task_due_badge(task.text, today, now, row))
            layout->addWidget(badge, 0, Qt::AlignTop);
    }
    return row;
}

kit::Box* mark_all_button(const QString& id, QWidget* parent)
{
    auto* button = new kit::Box(parent);
    button->setObjectName(id);
    button->set_radius(8);
    button->set_hover_background(PALETTE.hover());
    button->set_clickable(true);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignVCenter);
    layout->addWidget(theme::icon("check-check", 17, PALETTE.muted_text(), button));
    QLabel* label = kit::text_label(theme::qtr("Tout marquer fait", "Mark all done"), 13,
                                    PALETTE.muted_text(), 400, button);
    layout->addWidget(label);
    layout->addStretch(1);
    hover_text_color(button, label, PALETTE.muted_text(), PALETTE.green());
    return button;
}

} // namespace tesmora::ui::tasks
