#pragma once
// The body as assistive technology reads it: the editor's text with every confirmed password
// replaced by the mask, as the editor's picture hides it under its overlay. The copy buttons stay
// the way to a password. Positions are Qt's (UTF-16 code units, one per document position), in the
// editor's text and in the spoken one.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::ui::body {

class SpokenText
{
public:
    SpokenText() = default;
    // `text` as the document holds it (document_text); `confirmed` the open note's `secrets.yes`.
    SpokenText(std::string_view text, const std::vector<std::string>& confirmed);

    const QString& text() const { return text_; }
    bool masks_anything() const { return !masked_.empty(); }

    // The spoken position of an editor position; one inside a masked password stands at the
    // mask's start, or at its end when `towards_end`.
    int spoken(int position, bool towards_end = false) const;
    // The editor position of a spoken position; one inside a mask stands at the password's start,
    // or at its end when `towards_end`.
    int editor(int spoken_position, bool towards_end = false) const;

private:
    struct Masked
    {
        int start = 0; // in the editor's text
        int end = 0;
        int spoken_start = 0;
    };
    QString text_;
    std::vector<Masked> masked_;
};

} // namespace tesmora::ui::body
