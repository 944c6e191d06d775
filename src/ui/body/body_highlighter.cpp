/*
 * Converts a highlight set from byte ranges into per-block spans and lets Qt's highlighter paint
 * from them. set_highlights maps the byte offsets to document positions, cuts each range at the
 * block borders and stores the pieces as user data on the blocks. A block whose pieces differ from
 * the stored ones is re-formatted, which calls highlightBlock; that method reads the stored pieces
 * and never the byte ranges. The user data therefore has to be in place before the block is
 * rehighlighted.
 */
#include "ui/body/body_highlighter.h"

#include "ui/body/document_text.h"
#include "ui/body/text_offsets.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace tesmora::ui::body {

namespace {

// One highlight as it falls in one block, in code units from the block's start.
struct Span
{
    int start = 0;
    int length = 0;
    QColor color;
    int weight = 0; // 0: the editor's own weight
    // Equality decides whether a block is formatted again, so a new field that affects drawing
    // must take part in it.
    bool operator==(const Span&) const = default;
};

class BlockSpans : public QTextBlockUserData
{
public:
    std::vector<Span> spans;
};

// The cast is unchecked: the blocks of this document may carry no other kind of user data. A block
// without data yields the shared empty list, so it compares equal to "no spans" and is left alone.
const std::vector<Span>& spans_of(const QTextBlock& block)
{
    static const std::vector<Span> none;
    const auto* data = static_cast<const BlockSpans*>(block.userData());
    return data ? data->spans : none;
}

} // namespace

BodyHighlighter::BodyHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

// The text must match the document at the time of the call, since positions computed from it are
// compared with the document's own block lengths.
void BodyHighlighter::set_highlights(std::string_view text, std::vector<EditorHighlight> highlights)
{
    highlights_ = std::move(highlights);
    QTextDocument* doc = document();
    if (!doc) return;

    std::vector<std::size_t> offsets;
    offsets.reserve(highlights_.size() * 2);
    for (const auto& h : highlights_) {
        offsets.push_back(h.start);
        // A range that ends before it starts is treated as empty here and dropped below.
        offsets.push_back(std::max(h.start, h.end));
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    const std::vector<int> positions = utf16_positions(text, offsets);
    // The search finds an exact match because each byte asked for was put into offsets above; the
    // same index then leads to its position.
    auto position_of = [&](std::size_t byte) {
        return positions[static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), byte) -
                                                  offsets.begin())];
    };

    struct Range
    {
        int start;
        int end;
        const EditorHighlight* highlight;
    };
    std::vector<Range> ranges;
    ranges.reserve(highlights_.size());
    for (const auto& h : highlights_) {
        const int start = position_of(h.start), end = position_of(std::max(h.start, h.end));
        if (end > start) ranges.push_back({start, end, &h});
    }
    // Ranges with the same start keep the order they were given in. Where spans overlap, the later
    // setFormat call replaces the earlier one, so this order decides which colour shows.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.start < b.start; });

    // One walk over the blocks; positions are summed from the block lengths, which the document
    // gives without a search.
    std::size_t first = 0;
    int position = 0;
    std::vector<Span> spans;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const int length = block.length();
        // A block's length counts its separator, which is left out here. For "ab\ncd" and a range
        // 1..5, the first block has text_end 2 and gets start 1, length 1; the second begins at
        // position 3, has text_end 5 and gets start 0, length 2.
        const int text_end = position + length - 1;
        spans.clear();
        for (std::size_t k = first; k < ranges.size() && ranges[k].start < text_end; ++k) {
            const Range& r = ranges[k];
            // A long range at the front holds `first` back, so shorter ranges behind it that have
            // already ended must be skipped one by one.
            if (r.end <= position) continue;
            const int from = std::max(r.start, position) - position;
            const int to = std::min(r.end, text_end) - position;
            if (to > from)
                spans.push_back(Span{from, to - from, r.highlight->color, r.highlight->weight.value_or(0)});
        }
        // text_end + 1 is where the next block starts; a range ending there or earlier cannot
        // reach a later block.
        while (first < ranges.size() && ranges[first].end <= text_end + 1)
            ++first;
        if (spans_of(block) != spans) {
            if (spans.empty()) {
                block.setUserData(nullptr);
            } else {
                auto data = std::make_unique<BlockSpans>();
                data->spans = spans;
                // The block takes ownership and deletes the data it held before.
                block.setUserData(data.release());
            }
            rehighlightBlock(block);
        }
        position += length;
    }
}

void BodyHighlighter::highlightBlock(const QString& text)
{
    for (const Span& span : spans_of(currentBlock())) {
        // Qt also calls this after an edit, when the spans may still describe the longer text from
        // before it; they are clipped to the text as it is now.
        if (span.start >= text.size()) continue;
        QTextCharFormat format;
        format.setForeground(span.color);
        if (span.weight > 0) format.setFontWeight(span.weight);
        setFormat(span.start, std::min<int>(span.length, static_cast<int>(text.size()) - span.start), format);
    }
    // The stand-ins of characters a block cannot hold take no room and show nothing.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A low surrogate after a high one is half of an ordinary character and must stay visible.
        // This pass runs after the spans so that its format replaces theirs.
        if (!is_stand_in(text[i]) || (i > 0 && text[i - 1].isHighSurrogate())) continue;
        QTextCharFormat hidden;
        hidden.setForeground(Qt::transparent);
        hidden.setProperty(QTextFormat::FontPixelSize, 1);
        setFormat(static_cast<int>(i), 1, hidden);
    }
}

} // namespace tesmora::ui::body
