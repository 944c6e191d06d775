#include "ui/body/document_text.h"

#include <QTextBlock>
#include <QTextDocument>

#include <array>
#include <utility>

namespace tesmora::ui::body {

namespace {

// (stored character, its stand-in in the document)
constexpr std::array<std::pair<char16_t, char16_t>, 4> STAND_INS = {{
    {u'\r', 0xDC0D},
    {0x2029, 0xDE29},
    {0xFDD0, 0xDFD0},
    {0xFDD1, 0xDFD1},
}};

} // namespace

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

// Turns document text into stored text in place: block separators into "\n", stand-ins into the
// characters they stand for. Neither is ever a high surrogate, so the test of the character before
// a low surrogate still reads the document's own character.
void restore_in_place(QString& text)
{
    QChar* chars = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = chars[i].unicode();
        if (c == QChar::ParagraphSeparator) {
            chars[i] = QLatin1Char('\n');
            continue;
        }
        if (!QChar::isLowSurrogate(c) || (i > 0 && chars[i - 1].isHighSurrogate())) continue;
        for (const auto& [stored, stand_in] : STAND_INS) {
            if (c == stand_in) {
                chars[i] = QChar(stored);
                break;
            }
        }
    }
}

} // namespace

std::size_t stored_length(QStringView text)
{
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || c == QChar::ParagraphSeparator) {
            ++bytes;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else if (QChar::isHighSurrogate(c) && i + 1 == text.size()) {
            // Text cut between the halves of a pair ends where the character starts.
        } else if (c == 0xDC0D) {
            ++bytes; // the stand-in of "\r"
        } else {
            bytes += 3; // the other stand-ins stand for characters of three bytes too
        }
    }
    return bytes;
}

std::string document_text(const QTextDocument& document)
{
    // One copy of the whole text, blocks separated by U+2029, characters as the document holds them.
    QString raw = document.toRawText();
    restore_in_place(raw);
    return raw.toStdString();
}

} // namespace tesmora::ui::body
