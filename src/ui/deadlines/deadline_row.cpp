/*
 * Builds the widget tree of one deadline row and can later give it another number. deadline_row
 * makes the outer box, puts the checkbox at its left and stacks the two text lines beside it; the
 * box and the checkbox each get their own click handler, which calls back into the view. The
 * widgets are a snapshot of the row they were made from: apart from the element ids, nothing here
 * updates them afterwards.
 */
#include "ui/deadlines/deadline_row.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/due_date_badge.h"
#include "ui/kit/labels.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <variant>

namespace tesmora::ui::deadlines {

using app::Tesmora;
using kit::Box;
using theme::PALETTE;

namespace {

kit::Box* checkbox(Tesmora& view, const remember::DeadlineRow& row, QWidget* parent)
{
    auto* check = new kit::Box(parent);
    // renumber_deadline_row writes this same pattern, so the two must change together.
    check->setObjectName(QStringLiteral("echeance-case%1").arg(row.number));
    check->set_clickable(true);
    // The names tell what a click will do, not the present state: a done item offers to be marked
    // to do.
    check->set_names(row.item.done ? "Marquer à faire" : "Marquer fait",
                     row.item.done ? "Mark to do" : "Mark done");
    // A check box like the task rows, saying which item it ticks.
    kit::present_as(*check, QAccessible::CheckBox);
    kit::set_checked(*check, row.item.done);
    kit::set_spoken_target(*check, QString::fromStdString(row.item.text));
    check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(check);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(row.item.done ? theme::icon("square-check", 17, PALETTE.green(), check)
                                    : theme::icon("square", 17, PALETTE.dim_icon(), check));
    // A clickable box takes the press and the release, so the row under it sees neither.
    app::on_click(check, view, [item = row.item](Tesmora& v) { v.on_check_due_item(item); });
    return check;
}

QWidget* first_line(const remember::DeadlineItem& item, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // A task line's origin is the other form and gets no sparkle, so its text starts at the left
    // edge.
    if (std::holds_alternative<remember::DeadlineOrigin::AiPoint>(item.origin.form)) {
        auto* sparkle = new QWidget(line);
        auto* sparkle_layout = new QVBoxLayout(sparkle);
        sparkle_layout->setContentsMargins(0, 4, 0, 0); // level with the text's first line
        sparkle_layout->addWidget(theme::icon("tesmora-etincelles", 12, PALETTE.accent(), sparkle));
        layout->addWidget(sparkle, 0, Qt::AlignTop);
    }
    QLabel* text =
        kit::text_label(QString::fromStdString(item.text), 14, PALETTE[item.done ? 12 : 10], 400, line);
    text->setObjectName(QStringLiteral("echeance-texte"));
    // The policy first: setting one afterwards would drop the height-for-width that wrapping sets,
    // and a row would keep the height of its text wrapped at some other width.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the ignored width policy, this lets a narrow column shrink the label below its
    // preferred width, so the text wraps instead of widening the row.
    text->setMinimumWidth(0);
    text->setWordWrap(true);
    if (item.done) {
        QFont font = text->font();
        font.setStrikeOut(true);
        text->setFont(font);
    }
    layout->addWidget(text, 1);
    return line;
}

QWidget* second_line(const remember::DeadlineRow& row, remember::Date today, remember::LocalTime now,
                     QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignVCenter);
    // Both tests are needed: the row decides whether a badge is wanted, and the due date must
    // exist before it is dereferenced below. due_date_badge may still return null, in which case
    // the title starts the line.
    if (row.badge && row.item.due) {
        if (QWidget* badge = kit::due_date_badge(*row.item.due, today, now, line)) layout->addWidget(badge);
    }
    // The title takes the width the badge leaves and is shortened when it does not fit, so this
    // line stays one line high while the text above may wrap.
    auto* title = new kit::ElidedLabel(QString::fromStdString(row.item.note_title), 11, PALETTE.muted_text(),
                                       400, line);
    title->setObjectName(QStringLiteral("echeance-note"));
    layout->addWidget(title, 1);
    return line;
}

} // namespace

// The parent owns the returned box; without a parent the caller does. The row data is needed only
// during the call, because the click handlers keep copies of the item and the note id.
kit::Box* deadline_row(Tesmora& view, const remember::DeadlineRow& row, remember::Date today,
                       remember::LocalTime now, QWidget* parent)
{
    auto* box = new kit::Box(parent);
    box->setObjectName(QStringLiteral("echeance%1").arg(row.number));
    box->set_radius(8);
    box->set_hover_background(PALETTE.hover());
    box->set_clickable(true);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(10);
    // The checkbox has to be a direct child of the row, where renumber_deadline_row looks for it.
    // Boxes nested deeper, under the texts widget, do not get in its way. Top alignment keeps it
    // beside the first line when the text wraps.
    layout->addWidget(checkbox(view, row, box), 0, Qt::AlignTop);

    auto* texts = new QWidget(box);
    auto* texts_layout = new QVBoxLayout(texts);
    texts_layout->setContentsMargins(0, 0, 0, 0);
    texts_layout->setSpacing(3);
    texts_layout->addWidget(first_line(row.item, texts));
    texts_layout->addWidget(second_line(row, today, now, texts));
    layout->addWidget(texts, 1);

    app::on_click(box, view, [id = row.item.note_id](Tesmora& v) { v.on_open_due_item(id); });
    return box;
}

// Changes the ids and nothing else: going from 4 to 7 gives "echeance7" and "echeance-case7". The
// click handlers hold the item and the note id, not the number, so they stay right when the row
// moves.
void renumber_deadline_row(QWidget& row, std::size_t number)
{
    row.setObjectName(QStringLiteral("echeance%1").arg(number));
    // The checkbox is the row's only box of its own.
    if (auto* check = row.findChild<kit::Box*>(QString(), Qt::FindDirectChildrenOnly))
        check->setObjectName(QStringLiteral("echeance-case%1").arg(number));
}

} // namespace tesmora::ui::deadlines
