#include "ui/process/key_bindings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tesmora::ui::process {

std::optional<QKeySequence> parse_keystroke(std::string_view text)
{
    const QStringList parts = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split('-');
    if (parts.isEmpty() || parts.last().isEmpty()) return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == "ctrl")
            modifiers |= Qt::ControlModifier;
        else if (part == "alt")
            modifiers |= Qt::AltModifier;
        else if (part == "shift")
            modifiers |= Qt::ShiftModifier;
        else if (part == "cmd" || part == "super" || part == "win")
            modifiers |= Qt::MetaModifier;
        else
            return std::nullopt;
    }
    const QKeySequence key = QKeySequence::fromString(parts.last(), QKeySequence::PortableText);
    if (key.count() != 1 || key[0].keyboardModifiers() != Qt::NoModifier || key[0].key() == Qt::Key_unknown) {
        return std::nullopt;
    }
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

} // namespace tesmora::ui::process

namespace tesmora::ui::process {

namespace {

// The holds whose overlay is shown, in the order they were shown; the last one has the keyboard.
// Touched on the UI thread only.
std::vector<KeyboardHold*>& shown_holds()
{
    static std::vector<KeyboardHold*> holds;
    return holds;
}

bool inside(const QWidget* overlay, const QWidget* widget)
{
    return widget == overlay || overlay->isAncestorOf(widget);
}

} // namespace

KeyboardHold::KeyboardHold(QWidget* overlay, QWidget* focus, std::function<void()> on_escape)
    : QObject(overlay), overlay_(overlay), focus_(focus), on_escape_(std::move(on_escape))
{
    overlay_->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focus_changed(now); });
    if (QWidget* focused = QApplication::focusWidget(); focused && !inside(overlay_, focused))
        opener_ = focused;
    if (overlay_->isVisible()) {
        remember_opener();
        take();
    }
}

KeyboardHold::~KeyboardHold()
{
    std::erase(shown_holds(), this);
}

void KeyboardHold::hide_while_held(QWidget* popup)
{
    if (!popup) return;
    popups_.emplace_back(popup);
    popup->installEventFilter(this);
    if (holding()) popup->hide();
}

bool KeyboardHold::holding() const
{
    const auto& holds = shown_holds();
    return !holds.empty() && holds.back() == this && overlay_->isVisible();
}

void KeyboardHold::take()
{
    auto& holds = shown_holds();
    std::erase(holds, this);
    holds.push_back(this);
    for (const QPointer<QWidget>& popup : popups_)
        if (popup) popup->hide();
    if (focus_ && !inside(overlay_, QApplication::focusWidget())) focus_->setFocus(Qt::OtherFocusReason);
}

void KeyboardHold::remember_opener()
{
    return_.clear();
    // The control pressed to open it still has the focus as it shows (it may be in an overlay
    // beneath); when the focus has already moved, the last one outside every overlay.
    QWidget* opener = QApplication::focusWidget();
    if (!opener || inside(overlay_, opener) || opener->window() != overlay_->window()) opener = opener_;
    if (opener && opener->window() == overlay_->window()) return_.remember(*opener);
}

void KeyboardHold::release()
{
    auto& holds = shown_holds();
    const bool had = !holds.empty() && holds.back() == this;
    std::erase(holds, this);
    // Hidden with the focus still inside it (or nowhere): the focus goes back to where it came from,
    // before Qt hands it to the next control in its chain.
    QWidget* focused = QApplication::focusWidget();
    if (had && (!focused || inside(overlay_, focused))) {
        if (!return_.give_back() && holds.empty() && opener_ && opener_->isVisible())
            opener_->setFocus(Qt::OtherFocusReason);
    }
    return_.clear();
    // The overlay beneath, still shown, has the keyboard again (the focus inside it).
    if (had && !holds.empty()) holds.back()->take();
}

void KeyboardHold::focus_changed(QWidget* now)
{
    if (now && now->window() == overlay_->window() &&
        std::none_of(shown_holds().begin(), shown_holds().end(),
                     [now](const KeyboardHold* hold) { return inside(hold->overlay_, now); }) &&
        !inside(overlay_, now))
        opener_ = now;
    if (!now || !holding() || !focus_ || inside(overlay_, now)) return;
    // A widget of another window (a dialog, a popup of its own) keeps the focus it took.
    if (now->window() != overlay_->window()) return;
    focus_->setFocus(Qt::OtherFocusReason);
}

bool KeyboardHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == overlay_) {
        switch (event->type()) {
        case QEvent::Show:
            remember_opener();
            take();
            break;
        case QEvent::Hide:
            release();
            break;
        case QEvent::ShortcutOverride:
            // Every key pressed inside the overlay is an ordinary key for its widgets.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && on_escape_) {
                event->accept();
                // The callback may close the overlay; it is deleted later, never here.
                on_escape_();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
    if (event->type() == QEvent::Show && holding()) {
        auto* popup = static_cast<QWidget*>(watched);
        QMetaObject::invokeMethod(popup, &QWidget::hide, Qt::QueuedConnection);
    }
    return false;
}

} // namespace tesmora::ui::process
