#include "ui/kit/labels.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kit = tesmora::ui::kit;

namespace {

// What a one-line label is given; its width in percent of its whole text's width at 14 px, so that
// a step may change the font and keep the width.
struct Given
{
    const char* what;
    QString text;
    int px = 14;
    qsizetype kept_end = 0;
    int percent = 100;
};

int text_width(const QString& text, int px)
{
    QFont font;
    font.setPixelSize(px);
    return QFontMetrics(font).horizontalAdvance(text);
}

int width_for(const Given& given)
{
    return text_width(given.text, 14) * given.percent / 100;
}

std::unique_ptr<kit::ElidedLabel> label_for(const Given& given)
{
    auto label = std::make_unique<kit::ElidedLabel>(given.text, given.px, Qt::black);
    label->set_kept_end(given.kept_end);
    label->resize(width_for(given), 20);
    return label;
}

} // namespace

// One label taken through changes of its width, text, kept end and font shows at each step what a
// label made afresh with the same text, font and width shows: nothing it measured before is drawn
// once it is out of date.
TEST(ElidedLabel, ShowsWhatALabelMadeAfreshShowsAfterEachChange)
{
    const QString sentence = QStringLiteral("Une phrase assez longue pour être coupée, 14:05");
    const std::vector<Given> steps = {
        {"whole at its own width", sentence, 14, 0, 100},
        {"narrower", sentence, 14, 0, 50},
        {"a shorter text at that width", QStringLiteral("Court"), 14, 0, 50},
        {"the long text again", sentence, 14, 0, 50},
        {"the time kept", sentence, 14, 5, 50},
        {"a larger font", sentence, 20, 5, 50},
        {"wide enough for the larger font", sentence, 20, 5, 150},
        {"a smaller font at that width", sentence, 11, 0, 150},
        {"the smaller font, narrower", sentence, 11, 0, 40},
    };
    kit::ElidedLabel label(steps.front().text, steps.front().px, Qt::black);
    for (const Given& step : steps) {
        SCOPED_TRACE(step.what);
        label.set_text(step.text);
        kit::set_font_px(&label, step.px);
        label.set_kept_end(step.kept_end);
        label.resize(width_for(step), 20);
        // Measured the way a paint would before the next change.
        (void)label.shown_text();
        const QString shown = label.shown_text();
        EXPECT_EQ(shown, label_for(step)->shown_text());
        EXPECT_EQ(label.sizeHint(), label_for(step)->sizeHint());
        if (width_for(step) < text_width(step.text, step.px)) {
            EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
            if (step.kept_end > 0) {
                EXPECT_TRUE(shown.endsWith(QStringLiteral("14:05"))) << shown.toStdString();
            }
        }
    }
}
