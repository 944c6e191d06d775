/*
 * Builds the panel of points as a fresh widget tree from corner data, keeping no state between
 * calls. A header comes first, then either one row per point or a waiting line, all inside a
 * scroll area. The panel's height is fixed last, since it is measured from the finished column at
 * the given width. Clicks change nothing here: they call the view, and the corner builds another
 * panel when what it shows differs.
 */
#include "ui/editor/ai_panel.h"

#include "remember/ai_panel.h"
#include "remember/calendar.h"
#include "remember/point_marks.h"
#include "secrets/redact.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/editor/ai_button.h"
#include "ui/kit/ai_marks.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/due_date_badge.h"
#include "ui/kit/labels.h"
#include "ui/kit/scrolling.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmora::ui::editor {

using app::Tesmora;
using kit::Box;
using theme::PALETTE;
using theme::qtr;

namespace {

// The panel lies over the body editor: no press on it may fall through to the text behind.
class PanelBox : public kit::Box
{
public:
    using kit::Box::Box;

protected:
    // Qt hands a mouse event that a widget ignores to its parent; accepting it ends the journey
    // here. The buttons inside the panel receive their own presses first, so they still work.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

QWidget* header_row(Tesmora& view, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(theme::icon("tesmora-etincelles", 14, PALETTE.accent(), header));
    // The stretch of 1 gives the title the spare width, which pushes the close button to the right
    // edge.
    row->addWidget(kit::text_label(qtr("À retenir", "Worth remembering"), 12, PALETTE.accent(), 600, header),
                   1);

    auto* close = new kit::Box(header);
    close->setObjectName(QStringLiteral("contexte-fermer"));
    close->setFixedSize(28, 28);
    close->set_radius(6);
    close->set_hover_background(PALETTE.hover());
    close->set_clickable(true);
    close->set_names("Fermer", "Close");
    auto* close_layout = new QHBoxLayout(close);
    close_layout->setContentsMargins(0, 0, 0, 0);
    close_layout->addWidget(theme::icon("x", 18, PALETTE.muted_text(), close), 0, Qt::AlignCenter);
    app::on_click(close, view, [](Tesmora& v) { v.on_close_ai_panel(); });
    row->addWidget(close);
    return header;
}

// `index` serves only to name the two buttons; the marks themselves go by note and text. The
// caller passes `today` and `now` so that the rows of one panel judge their due dates by the same
// moment.
QWidget* point_row(Tesmora& view, const std::string& note_id, const records::Point& point, std::size_t index,
                   remember::Date today, remember::LocalTime now, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignTop);

    auto* texts = new QWidget(row);
    texts->setMinimumWidth(0);
    // Ignoring the width hint keeps a long text from widening the row: this column takes what the
    // buttons leave and wraps inside it.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(6, 3, 6, 3);
    column->setSpacing(6);
    // A point the model wrote from a text it read before a password was confirmed may hold it.
    static const std::vector<std::string> none;
    const records::Note* stored = view.open_stored_note();
    // The confirmed list belongs to the stored open note, so it is used only when that note is the
    // one shown. `none` is static, which lets the reference bind to either list without copying.
    const std::vector<std::string>& confirmed = stored && stored->id == note_id ? stored->secrets.yes : none;
    const std::string line = std::string(remember::point_kind_label(point.genre, theme::is_english())) + " " +
                             secrets::redact_text(point.texte, confirmed);
    // Rich text only for its fixed 20 px line height; the point's own text is escaped.
    QLabel* text = kit::text_label(QStringLiteral("<div style=\"line-height:20px\">%1</div>")
                                       .arg(QString::fromStdString(line).toHtmlEscaped()),
                                   13, PALETTE.text(), 400, texts);
    text->setTextFormat(Qt::RichText);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setWordWrap(true);
    text->setMinimumWidth(0);
    // Its height follows the width it is given, however long the text is.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    text->setSizePolicy(policy);
    column->addWidget(text);
    // A point without a due date gets no badge, nor does one for which the badge function answers
    // null.
    if (!point.echeance.empty()) {
        if (QWidget* badge = kit::due_date_badge(point.echeance, today, now, texts))
            column->addWidget(badge, 0, Qt::AlignLeft);
    }
    layout->addWidget(texts, 1);

    auto* buttons = new QWidget(row);
    // Fixed in both directions, so the buttons keep their size while the text beside them gives
    // way.
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* group = new QHBoxLayout(buttons);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(2);
    // The key is made from the point's own text, not from the redacted line on screen, so
    // redaction never alters which point a click marks. The click handlers capture it by value and
    // do not depend on `point` staying alive.
    const std::string key = remember::point_mark_key(note_id, point.texte);
    kit::Box* done = kit::point_mark_button(kit::indexed_id("contexte-fait", index).toStdString(), "check",
                                            qtr("Fait", "Done"), buttons);
    app::on_click(done, view, [key](Tesmora& v) { v.on_mark_point_done(key); });
    kit::Box* later = kit::point_mark_button(kit::indexed_id("contexte-tard", index).toStdString(), "clock",
                                             qtr("Plus tard", "Later"), buttons);
    app::on_click(later, view, [key](Tesmora& v) { v.on_snooze_point(key); });
    group->addWidget(done);
    group->addWidget(later);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    return row;
}

} // namespace

// With a margin of 18, a pane of 800 gives 460, one of 400 gives 364, and one of 30 would give -6
// and is held at 0.
int ai_panel_width(int pane_width, int margin)
{
    return std::max(0, std::min(AI_PANEL_WIDTH, pane_width - 2 * margin));
}

QWidget* render_ai_panel(Tesmora& view, const AiCornerData& data, int width, QWidget* parent)
{
    // Callers must expect null: a closed panel is not built and hidden, it is not built at all.
    if (!view.ai.ai_panel_open || data.note_id.empty()) return nullptr;

    auto* panel = new PanelBox(parent);
    panel->setObjectName(QStringLiteral("contexte-boite"));
    panel->set_radius(14);
    panel->set_background(PALETTE.editor_surface());
    panel->set_border(PALETTE.line(), 1);
    // The top and bottom padding stay put while the rows scroll between them, clear of the corners.
    constexpr int pad_x = 12, pad_y = 10, frame_y = 8;
    auto* frame = new QVBoxLayout(panel);
    // The side margins of 1 leave room for the border, which the scroll area would otherwise
    // cover.
    frame->setContentsMargins(1, frame_y, 1, frame_y);

    QScrollArea* scroll = kit::column_scroll_area(panel);
    frame->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    // Completes the padding begun by the frame: 1 + 11 = 12 px at the sides and 8 + 2 = 10 px
    // above and below. Only the inner 2 px scroll away with the rows.
    column->setContentsMargins(pad_x - 1, pad_y - frame_y, pad_x - 1, pad_y - frame_y);
    column->setSpacing(6);
    column->addWidget(header_row(view, content));
    if (data.points.empty()) {
        column->addWidget(
            kit::text_label(qtr("Analyse en cours…", "Analysing…"), 13, PALETTE.muted_text(), 400, content));
    } else {
        const remember::Date today = remember::local_today();
        const remember::LocalTime now = remember::local_now();
        for (std::size_t i = 0; i < data.points.size(); ++i)
            column->addWidget(point_row(view, data.note_id, data.points[i], i, today, now, content));
    }
    // Takes up spare height, so the rows stay packed at the top.
    column->addStretch(1);
    kit::set_column_content(*scroll, content);

    // The overlay bar takes no width, so the rows wrap the same whether the panel scrolls or not.
    const int inner_width = width - 2;
    // Wrapped texts make the height depend on the width, so a plain size hint could be wrong. The
    // inner width leaves out the frame's two side margins; the column's own margins are part of
    // the measured total. This must follow the last row added.
    const int content_height = column->hasHeightForWidth() ? column->totalHeightForWidth(inner_width)
                                                           : column->totalSizeHint().height();
    // A content height of 300 gives a panel of 316; one of 412 would give 428, so the panel stops
    // at 420 and the rows scroll.
    panel->setFixedSize(width, std::min(content_height + 2 * frame_y, AI_PANEL_MAX_HEIGHT));
    return panel;
}

} // namespace tesmora::ui::editor
