// The inline blocks of the open note: built at every render from the body editor's text and
// layout, the in-memory photo records and the note's answers about its secrets. Nothing here reads
// the store: a photo's words come from the records of the last reload.
#include "ui/app/tesmora.h"

#include "ui/body/body_editor.h"
#include "ui/inline/body_editor_geometry.h"
#include "ui/inline/inline_block.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tesmora::ui::app {

namespace {

constexpr auto SPLIT_AFTER = std::chrono::seconds(180);

const records::ImageInfo* find_image(const lists::ImagesByNote& images, const std::string& note_id,
                                     std::string_view id)
{
    auto in = [id](const std::vector<records::ImageInfo>& list) -> const records::ImageInfo* {
        auto found =
            std::find_if(list.begin(), list.end(), [id](const records::ImageInfo& i) { return i.id == id; });
        return found == list.end() ? nullptr : &*found;
    };
    // An image line names a photo of its own note, unless its text was copied from another one.
    if (auto own = images.find(note_id); own != images.end()) {
        if (const auto* image = in(own->second)) return image;
    }
    for (const auto& [other, list] : images) {
        if (other == note_id) continue;
        if (const auto* image = in(list)) return image;
    }
    return nullptr;
}

} // namespace

bool split_offer_due(Instant opened_at, Instant now)
{
    return now > opened_at &&
           std::chrono::duration_cast<std::chrono::seconds>(now - opened_at) >= SPLIT_AFTER;
}

std::vector<inline_blocks::InlineBlock> Tesmora::render_inline_blocks()
{
    using namespace inline_blocks;
    if (!editing.open_note_id) return {};
    const records::ListedNote* note = lists_.listed(*editing.open_note_id);
    if (!note) return {};
    const body::BodyEditor& body = body::as_body(inputs.body_editor);
    const QWidget* box = body.parentWidget();
    if (!box || !body.isVisible()) return {};

    const std::string text = body.text();
    const EditorText editor_text(text);
    auto geometry = BodyEditorGeometry::of(body, *box, text, editor_text.lines);
    if (!geometry) return {};

    std::vector<InlineBlock> blocks;
    const qreal dpr = body.devicePixelRatioF();
    append_photo_blocks(
        blocks, editor_text, *geometry, box->width(), [&](std::string_view id) -> std::optional<PhotoSource> {
            const records::ImageInfo* image = find_image(lists_.images_by_note(), note->id, id);
            // A paste still being stored shows its block at once.
            if (auto pasting = pictures.pastes_in_flight.find(std::string(id));
                !image && pasting != pictures.pastes_in_flight.end())
                image = &pasting->second;
            if (!image) return std::nullopt;
            auto size = image_size(image->id);
            if (!size) return std::nullopt;
            PhotoSource source;
            source.words = image->words;
            source.size = *size;
            source.in_flight = ai.ai_in_flight.contains("photo:" + image->id);
            source.picture = [this, image, dpr](QSizeF shown) {
                return cached_image(*image, QSize(static_cast<int>(std::ceil(shown.width() * dpr)),
                                                  static_cast<int>(std::ceil(shown.height() * dpr))));
            };
            return source;
        });

    // Secrets are looked for again only when the text changed since the last render.
    if (text != secrets_text_) {
        secrets_hits_ = secrets::detect_secrets(text);
        secrets_text_ = text;
    }
    // The marks of the note as stored: the lists keep none.
    static const records::SecretMarks no_marks;
    const records::Note* stored = open_stored_note();
    append_secret_blocks(blocks, editor_text, *geometry, secrets_hits_, stored ? stored->secrets : no_marks,
                         shown.revealed_secret);

    if (split_offer_due(editing.opened_at, std::chrono::steady_clock::now()) &&
        !dismissals.dismissed_splits.contains(note->id) && editing.editor_analysis.topics) {
        append_split_markers(blocks, editor_text, *geometry, *editing.editor_analysis.topics);
    }

    for (InlineBlock& block : blocks) {
        if (block.anchor) block.anchor->document_position = geometry->document_position(block.anchor->start);
    }
    return blocks;
}

} // namespace tesmora::ui::app
