#include "ui/process/key_bindings.h"

#include <QString>
#include <QStringList>

namespace tesmora::ui::app {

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

} // namespace tesmora::ui::app
