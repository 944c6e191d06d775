/*
 * Turns a list of banners into framed strips, each with a question and two buttons, and arranges
 * them on one line or two depending on the width. show_banners compares the new list with the last
 * one and rebuilds all the frames on a difference; banner_frame supplies the question and the
 * buttons are added after it. BannerLayout relies on that order, taking item 0 as the question and
 * the rest as buttons. A click runs the banner's answer first and then, if the focus was left
 * without a place, returns it to the body editor.
 */
#include "ui/editor/suggestion_banners.h"

#include "analysis/unicode.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/rebuild.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmora::ui::editor {

using theme::PALETTE;

namespace {

constexpr int GAP = 10;
constexpr int PAD_X = 14;
constexpr int PAD_Y = 8;
// Narrowest question that may stay beside the buttons; with less room they move to a second line.
constexpr int QUESTION_MIN = 180;

// A wrapping question grows taller as it gets narrower, so its height has to be asked for the
// width it will really get.
int item_height(QLayoutItem* item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

} // namespace

std::vector<std::string> banner_labels(const std::vector<analysis::TopicSegment>& segments)
{
    std::vector<std::string> labels;
    labels.reserve(segments.size());
    for (const auto& segment : segments)
        labels.push_back(segment.tags.empty() ? "« " + segment.title + " »" : "#" + segment.tags.front());
    return labels;
}

// Counts characters, not bytes: the inner loop moves end past continuation bytes, so a cut never
// splits one. For "éabc" end goes 2, 3, 4 and the result is "éab•••".
std::string masked_value(std::string_view value)
{
    std::size_t end = 0;
    for (int chars = 0; chars < 3 && end < value.size(); ++chars) {
        ++end;
        while (end < value.size() && !analysis::is_char_boundary(value, end))
            ++end;
    }
    return std::string(value.substr(0, end)) + "\u2022\u2022\u2022";
}

BannerLayout::BannerLayout(QWidget* parent) : kit::PlacingLayout(parent)
{
    setContentsMargins(PAD_X, PAD_Y, PAD_X, PAD_Y);
}

Qt::Orientations BannerLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

QSize BannerLayout::minimumSize() const
{
    int buttons = 0;
    for (int i = 1; i < items().size(); ++i)
        buttons = std::max(buttons, items()[i]->sizeHint().width());
    return {PAD_X * 2 + std::max(QUESTION_MIN, buttons), heightForWidth(PAD_X * 2 + QUESTION_MIN)};
}

// The width at which everything fits on one line at its preferred size: a question of 200 with
// buttons of 60 and 80 gives 28 + 200 + 70 + 90 = 388.
QSize BannerLayout::sizeHint() const
{
    int width = PAD_X * 2;
    for (int i = 0; i < items().size(); ++i)
        width += items()[i]->sizeHint().width() + (i > 0 ? GAP : 0);
    return {width, heightForWidth(width)};
}

// Returns the height needed for the width of rect, and moves the items only when apply is true, so
// measuring and placing share the same arithmetic. Buttons of 60 and 80 take 150 with their gap,
// so one line needs 180 + 10 + 150 = 340 inside the padding. With 372 available the question gets
// 212; with 322 it gets the full 322 and the buttons go below.
int BannerLayout::place(const QRect& rect, bool apply) const
{
    if (items().isEmpty()) return PAD_Y * 2;
    const QRect inner = rect.adjusted(PAD_X, PAD_Y, -PAD_X, -PAD_Y);
    const int available = inner.width();
    int buttons_width = 0, buttons_height = 0;
    for (int i = 1; i < items().size(); ++i) {
        const QSize hint = items()[i]->sizeHint();
        buttons_width += hint.width() + (i > 1 ? GAP : 0);
        buttons_height = std::max(buttons_height, hint.height());
    }
    QLayoutItem* question = items().front();
    const bool one_line = available >= QUESTION_MIN + GAP + buttons_width;
    const int question_width = one_line ? available - GAP - buttons_width : available;
    const int question_height = item_height(question, question_width);
    const int first_line = one_line ? std::max(question_height, buttons_height) : question_height;
    // On one line the lower of the two is centred against the taller: a question of 32 and buttons
    // of 24 start the buttons at 4. On two lines they start at 32 + 10 = 42.
    const int buttons_top = one_line ? (first_line - buttons_height) / 2 : first_line + GAP;
    if (apply) {
        question->setGeometry(QRect(inner.left(), inner.top() + (first_line - question_height) / 2,
                                    question_width, question_height));
        // QRect::right() is the last pixel inside the rectangle, hence the + 1 to pack the buttons
        // flush with the right edge.
        int x = inner.right() + 1 - buttons_width;
        for (int i = 1; i < items().size(); ++i) {
            const QSize hint = items()[i]->sizeHint();
            items()[i]->setGeometry(QRect(x, inner.top() + buttons_top + (buttons_height - hint.height()) / 2,
                                          hint.width(), hint.height()));
            x += hint.width() + GAP;
        }
    }
    const int content = one_line ? first_line : first_line + GAP + buttons_height;
    return content + PAD_Y * 2;
}

QWidget* banner_frame(const std::string& id, std::string_view icon, std::size_t colour,
                      const QString& message, QWidget* parent)
{
    auto* frame = new kit::Box(parent);
    frame->setObjectName(QString::fromStdString(id));
    frame->set_radius(10);
    frame->set_background(PALETTE.card_surface());
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new BannerLayout(frame);
    auto* question = new QWidget(frame);
    auto* row = new QHBoxLayout(question);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(GAP);
    row->addWidget(theme::icon(icon, 16, PALETTE[colour], question), 0, Qt::AlignVCenter);
    QLabel* text = kit::text_label(message, 13, PALETTE.secondary_text(), 400, question);
    text->setWordWrap(true);
    text->setMinimumWidth(0);
    // Ignored keeps the label's unwrapped width out of the row's size hint, so a long message
    // wraps instead of widening the banner.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    layout->addWidget(question);
    return frame;
}

void SuggestionBanners::give_focus_back_to_body(app::Tesmora& v)
{
    // The banner answered goes away: the focus is not left on it, nor on the window, but goes back to
    // the body, whose cursor stays where it was.
    QWidget* focused = QApplication::focusWidget();
    // Runs after the answer, so a control outside the banners that the answer has focused keeps
    // the focus.
    if (focused && focused != &v && !isAncestorOf(focused)) return;
    QPlainTextEdit* body = v.inputs.body_editor;
    // The body can be hidden, as when the task list takes its place in the pane; the focus is then
    // left alone.
    if (body && body->isVisible()) body->setFocus(Qt::OtherFocusReason);
}

SuggestionBanners::SuggestionBanners(app::Tesmora& view, QWidget* parent) : QWidget(parent), view_(view)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(GAP);
    // Hidden while empty, so that the surrounding column spends no spacing on it.
    hide();
}

void SuggestionBanners::show_banners(const std::vector<Banner>& banners)
{
    if (banners == shown_ && !frames_.empty() == !banners.empty()) return;
    shown_ = banners;
    // A frame may hold the button whose click is being handled: it goes once the event is over.
    for (QWidget* frame : frames_)
        kit::discard(frame);
    frames_.clear();
    for (const Banner& banner : banners) {
        QWidget* frame =
            banner_frame(banner.id, banner.icon, banner.colour, QString::fromStdString(banner.message), this);
        for (const BannerButton* button : {&banner.yes, &banner.no}) {
            kit::Box* box =
                kit::text_button(button->id, QString::fromStdString(button->label), button->primary, frame);
            // The answer is copied into the handler because button points into the caller's list,
            // which may be gone by the time of the click.
            app::on_click(box, view_, [this, answer = button->on_click](app::Tesmora& v) {
                answer(v);
                give_focus_back_to_body(v);
            });
            frame->layout()->addWidget(box);
        }
        layout()->addWidget(frame);
        frames_.push_back(frame);
    }
    setVisible(!frames_.empty());
}

} // namespace tesmora::ui::editor
