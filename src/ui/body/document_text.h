#pragma once
// The body text as a QTextDocument holds it, and back, byte for byte.
//
// A document keeps one block per line and cannot hold inside a block the characters that its
// insertion turns into block breaks ("\r", U+2029 PARAGRAPH SEPARATOR and the two frame marks
// U+FDD0 and U+FDD1). Each of them stands in the document as one lone low surrogate, which no UTF-8
// text can produce, so the way back is unambiguous and every position stays one code unit wide.
// The text is read raw: QTextDocument::toPlainText would also turn U+00A0 into a space and U+2028
// into a line break.

#include <QString>

#include <cstddef>

#include <string>
#include <string_view>

class QTextDocument;

namespace tesmora::ui::body {

// The text to hand to QTextDocument::setPlainText or QTextCursor::insertText: "\n" starts a block,
// the characters above become their stand-ins.
QString to_document_text(std::string_view text);

// The whole document as stored: its blocks joined with "\n".
std::string document_text(const QTextDocument& document);

// The length in bytes of the stored form of document text (blocks separated by U+2029, as
// QTextDocument::toRawText gives them), without making the stored text; text that ends between the
// halves of a surrogate pair ends before the character, as byte_offset counts it.
std::size_t stored_length(QStringView text);

// Whether the document character is a stand-in (drawn invisible by the highlighter).
bool is_stand_in(QChar c);

} // namespace tesmora::ui::body
