#include "ui/editor/document_text.h"

#include <QTextBlock>
#include <QTextDocument>

#include <array>
#include <utility>

namespace tesmora::ui::editor {

namespace {

// (stored character, its stand-in in the document)
constexpr std::array<std::pair<char16_t, char16_t>, 4> STAND_INS = {{
    {u'\r', 0xDC0D},
    {0x2029, 0xDE29},
    {0xFDD0, 0xDFD0},
    {0xFDD1, 0xDFD1},
}};

void append_utf8(std::string& out, QStringView text)
{
    if (text.isEmpty()) return;
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

// Judges the unit alone: the low half of a real pair such as U+1F40D (D83D DC0D) answers true too,
// so what precedes it is for the caller to check.
bool is_stand_in(QChar c)
{
    for (const auto& [stored, stand_in] : STAND_INS) {
        if (c.unicode() == stand_in) return true;
    }
    return false;
}

QString to_document_text(std::string_view text)
{
    QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : out) {
        for (const auto& [stored, stand_in] : STAND_INS) {
            if (c.unicode() == stored) {
                c = QChar(stand_in);
                break;
            }
        }
    }
    return out;
}

namespace {

void append_from_document(std::string& out, QStringView text)
{
    qsizetype run = 0; // start of the characters not yet converted
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A low surrogate that follows a high one is half of a real character, not a stand-in.
        if (!QChar::isLowSurrogate(c) || (i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()))) continue;
        for (const auto& [stored, stand_in] : STAND_INS) {
            if (c == stand_in) {
                append_utf8(out, text.mid(run, i - run));
                append_utf8(out, QStringView(&stored, 1));
                run = i + 1;
                break;
            }
        }
    }
    append_utf8(out, text.mid(run));
}

} // namespace

std::string from_document_text(QStringView text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    append_from_document(out, text);
    return out;
}

std::string document_text(const QTextDocument& document)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(document.characterCount()));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The break precedes every block but the first, so a single empty block gives an empty
        // string.
        if (block != document.begin()) out += '\n';
        append_from_document(out, block.text());
    }
    return out;
}

} // namespace tesmora::ui::editor
