#pragma once
// Draws the body editor's highlight set. The set is given as byte ranges of the editor text; each
// block keeps the spans that fall in it, and a new set re-formats only the blocks whose spans
// changed, so a keystroke in a long note re-lays out the edited line and not the whole note.

#include "ui/body/highlight.h"

#include <QSyntaxHighlighter>

#include <string_view>
#include <vector>

namespace tesmora::ui::body {

class BodyHighlighter : public QSyntaxHighlighter
{
public:
    explicit BodyHighlighter(QTextDocument* document);

    // `text` is the document's text as document_text reads it; the ranges are offsets into it.
    void set_highlights(std::string_view text, std::vector<EditorHighlight> highlights);
    const std::vector<EditorHighlight>& highlights() const { return highlights_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    std::vector<EditorHighlight> highlights_;
};

} // namespace tesmora::ui::body
