/*
 * Checks the look shared by the interface: colours, language choice, error wording,
 * application-wide font and palette, and icons. Expected colours are held as plain RGB numbers and
 * addressed by their index in PALETTE, so the later theme and icon tests lean on the order the
 * first test fixes. The language is global state that several tests switch, so those tests call
 * set_language themselves before they look at a text. Icons are judged by the pixels they leave in
 * a rendered image, because an unknown name gives a transparent picture instead of an error.
 */
#include "../support/env_guard.h"
#include "error/causes.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/error_words.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace theme = tesmora::ui::theme;
using tesmora::testing::ScopedEnv;
using theme::PALETTE;

namespace {

// Standard RGB to HSL conversion, written out so that the test does not trust Qt's.
struct Hsl
{
    double h, s, l;
};
// Hue comes back as a fraction of a turn, the scale QColor::hslHueF uses. For 0x2F6BFF the
// channels are about 0.184, 0.420 and 1, so l is 0.592, d is 0.816, s is 0.816 / (2 - 1.184) = 1,
// and h is (-0.235 / 0.816 + 4) / 6, about 0.619.
Hsl rgb_to_hsl(unsigned rgb)
{
    double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b}), l = (mx + mn) / 2, d = mx - mn;
    // A grey has equal channels. Leaving here keeps d and the saturation's divisor, which is 0 for
    // black, out of the divisions below.
    if (d == 0) return {0, 0, l};
    double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The largest channel picks the third of the colour wheel. With red largest and g below b the
    // quotient is negative, and adding 6 brings it back into the 0 to 6 range before the division.
    double h = mx == r ? (g - b) / d + (g < b ? 6 : 0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
    return {h / 6, s, l};
}

} // namespace

TEST(Palette, EntriesAreTheTwentyColoursAsOpaqueHsl)
{
    // Repeated values are deliberate entries: indices 0 and 1 share a colour, as do 4 and 9, and
    // 13 and 14. Code refers to colours by position, so removing a duplicate would shift all that
    // follow it.
    const unsigned rgb[] = {0x1C1C1E, 0x1C1C1E, 0x252527, 0x000000, 0x2C2C2E, 0x333336, 0x3A3A3C,
                            0x2E2E30, 0x333335, 0x2C2C2E, 0xFFFFFF, 0xC7C7CC, 0x8E8E93, 0xA0A0A5,
                            0xA0A0A5, 0x2F6BFF, 0xF08A6C, 0xFF453A, 0x30D158, 0xFF9F0A};
    // Must stop the test on a mismatch: the loop runs to PALETTE.size() and would read past the
    // end of rgb if the palette were longer.
    ASSERT_EQ(std::size(rgb), PALETTE.size());
    for (std::size_t i = 0; i < PALETTE.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PALETTE[i].spec(), QColor::Hsl);
        // QColor::rgb() sets the top byte to 0xFF, so 0x1C1C1E comes back as 0xFF1C1C1E. The mask
        // leaves the three colour channels.
        EXPECT_EQ(PALETTE[i].rgb() & 0xFFFFFF, rgb[i]);
        EXPECT_EQ(PALETTE[i].alphaF(), 1.0f);
    }
    // Entry 15 is checked by its HSL parts as well, since a wrong hue or saturation could still
    // round to the right RGB bytes. The tolerance covers QColor's integer storage of its
    // components.
    const Hsl accent = rgb_to_hsl(0x2F6BFF);
    EXPECT_NEAR(PALETTE[15].hslHueF(), accent.h, 1e-3);
    EXPECT_NEAR(PALETTE[15].hslSaturationF(), accent.s, 1e-3);
    EXPECT_NEAR(PALETTE[15].lightnessF(), accent.l, 1e-3);
}

// with_alpha has to hand back a changed copy. Several tests share PALETTE, so an alpha written
// into the entry itself would leak into them.
TEST(Palette, WithAlphaKeepsTheHueAndLeavesTheEntryAlone)
{
    const QColor faded = theme::with_alpha(PALETTE[18], 0.25);
    EXPECT_NEAR(faded.alphaF(), 0.25, 1e-3);
    // rgb() leaves alpha out, so this equality compares the colour alone, although one side is a
    // quarter opaque.
    EXPECT_EQ(faded.rgb(), PALETTE[18].rgb());
    EXPECT_EQ(PALETTE[18].alphaF(), 1.0f);
    // An alpha below the range is clamped: -1 gives a fully transparent colour, not an invalid
    // one.
    EXPECT_EQ(theme::with_alpha(PALETTE[18], -1).alphaF(), 0.0f);
}

namespace {

// One row of the language table. An empty optional stands for an unset variable, which is a
// different case from a variable set to the empty string.
struct LanguageCase
{
    const char* setting;
    std::optional<std::string> lc_all;
    std::optional<std::string> lang;
    bool english;
};

} // namespace

// An exact "fr" or "en" decides by itself; other settings fall back to the locale. In the row
// {"EN", unset, "fr_BE"}, the capitals are no exact code, so LANG is read and its first two
// letters give French. A locale that does not begin with "fr", a lone "f" or no locale at all
// gives English.
TEST(Language, SettingAndLocaleChooseTheLanguage)
{
    const LanguageCase cases[] = {
        {"fr", std::nullopt, "en_US.UTF-8", false}, {"en", std::nullopt, "fr_FR.UTF-8", true},
        {"auto", "", "fr_FR.UTF-8", false},     // an empty LC_ALL is skipped
        {"auto", "C", "fr_FR.UTF-8", true},     // LC_ALL wins over LANG
        {"auto", std::nullopt, "FR_CA", false}, // compared after lower-casing
        {"auto", std::nullopt, std::nullopt, true}, {"auto", std::nullopt, "f", true},
        {"FR", std::nullopt, "en_GB", true}, // not an exact code: automatic choice
        {"EN", std::nullopt, "fr_BE", false},       {"", "fr_CH", std::nullopt, false},
        {"fr-FR", std::nullopt, "de_DE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " LC_ALL=" + c.lc_all.value_or("(unset)") +
                     " LANG=" + c.lang.value_or("(unset)"));
        // Both guards stand before set_language is called and last until the row ends, so the
        // automatic choice sees this row's locale and not the machine's.
        ScopedEnv all("LC_ALL", c.lc_all), lang("LANG", c.lang);
        theme::set_language(c.english ? "fr" : "en"); // start from the other language
        theme::set_language(c.setting);
        EXPECT_EQ(theme::is_english(), c.english);
        EXPECT_EQ(theme::tr("Corbeille", "Trash"), c.english ? "Trash" : "Corbeille");
        EXPECT_EQ(theme::tr_owned("Réglages", "Settings"), c.english ? "Settings" : "Réglages");
        EXPECT_EQ(theme::qtr("Tâches", "Tasks"),
                  c.english ? QStringLiteral("Tasks") : QStringLiteral("Tâches"));
    }
}

// Both arrays hold the same word on purpose: comparing contents could not tell them apart, but two
// separate arrays have different addresses.
TEST(Language, TrReturnsOneOfItsArgumentsWithoutCopying)
{
    static const char fr[] = "Photos";
    static const char en[] = "Photos";
    theme::set_language("fr");
    // EXPECT_EQ on two char pointers compares addresses, so a copy of the text would fail here
    // even though it reads the same.
    EXPECT_EQ(theme::tr(fr, en).data(), fr);
    theme::set_language("en");
    EXPECT_EQ(theme::tr(fr, en).data(), en);
}

TEST(Language, QtsOwnTextsFollowTheInterfaceLanguage)
{
    // Builds a new box at each call, so the button takes its text under the language in force at
    // that moment.
    const auto close_text = [] {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tesmora"), QStringLiteral("x"),
                        QMessageBox::Close);
        // Whether the mnemonic's "&" is kept depends on what ran before: the words are what count.
        return box.button(QMessageBox::Close)->text().remove(QLatin1Char('&')).toStdString();
    };
    theme::set_language("fr");
    EXPECT_EQ(close_text(), "Fermer");
    // Asks for a text from another Qt class directly, without opening a file dialog, to show that
    // the translation reaches beyond message boxes.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Voir dans :");
    theme::set_language("en");
    EXPECT_EQ(close_text(), "Close");
    // Going back to French checks that the switch to English did not lose Qt's French texts for
    // good.
    theme::set_language("fr");
    EXPECT_EQ(close_text(), "Fermer");
}

TEST(ErrorWords, ACauseTheUserCanActOnIsSaidInTheirWordsBeforeTheTechnicalText)
{
    using namespace tesmora;
    const Error full = causes::with_cause(Error("database or disk is full"), causes::disk_full);
    // The context repeats the technical text at its end. The expected wording puts the cause in
    // front of that part and moves it into parentheses, so it is not said twice.
    const Error silent = causes::with_cause(Error("Timeout was reached"), causes::timed_out)
                             .context("serveur injoignable : Timeout was reached");
    // This context does not contain the library's message, so the whole of "/hello" goes in the
    // parentheses.
    const Error refused =
        causes::with_cause(Error("Couldn't connect to server"), causes::unreachable).context("/hello");
    struct Case
    {
        Error error;
        const char* fr;
        const char* en;
    };
    const Case cases[] = {
        {full, "plus de place sur le disque (database or disk is full)",
         "no space left on the disk (database or disk is full)"},
        {silent, "serveur injoignable : pas de réponse à temps (Timeout was reached)",
         "serveur injoignable : no answer in time (Timeout was reached)"},
        {refused, "connexion impossible (/hello)", "cannot connect (/hello)"},
        // The cause's own name as a message is no cause: a message is never read as one.
        {Error("disque plein"), "disque plein", "disque plein"},
        {Error("code de jumelage invalide ou expiré").context("jumelage"), "jumelage", "jumelage"},
    };
    // Each error is worded in both languages from the same object. What changes is the cause; the
    // message and its context keep the language they were written in, as "serveur injoignable"
    // does in the English row.
    for (const Case& c : cases) {
        theme::set_language("fr");
        EXPECT_EQ(theme::error_words(c.error), c.fr);
        theme::set_language("en");
        EXPECT_EQ(theme::error_words(c.error), c.en);
    }
}

TEST(Theme, ApplyThemeSetsFontAndSelectionWithoutTouchingThePalette)
{
    // The cast gives null when the test program made no application object or a plain
    // QCoreApplication, and the font and palette calls below need a QApplication.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    theme::apply_theme(*app, false);
    const QFont font = QApplication::font();
    // family() gives the requested name, so the check does not depend on the font being installed.
    EXPECT_EQ(font.family(), QStringLiteral("Adwaita Sans"));
    EXPECT_EQ(font.pixelSize(), 15);
    const QColor selection = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(selection.rgb(), PALETTE[15].rgb());
    // The selection is entry 15 at 35 % opacity. Together with the next check, it shows that the
    // alpha went into a copy.
    EXPECT_NEAR(selection.alphaF(), 0.35, 0.01);
    EXPECT_EQ(PALETTE[15].alphaF(), 1.0f);
    // QColor's equality also compares the colour model, so the palette must hold the HSL entry as
    // it is, not an RGB colour that looks the same.
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Base), PALETTE[6]);
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Text), PALETTE[10]);
    EXPECT_EQ(theme::theme().radius, 10);
    EXPECT_EQ(theme::theme().item_hover, PALETTE[8]);
}

TEST(Icons, PlusIsASixteenPixelWhiteSquare)
{
    // The view is made without a parent, so the test owns it and the unique_ptr deletes it.
    std::unique_ptr<theme::IconView> view(theme::icon("plus", 16, PALETTE[10]));
    EXPECT_EQ(view->size(), QSize(16, 16));
    EXPECT_EQ(view->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(view->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    const QImage image = theme::icon_pixmap("plus", 16, PALETTE[10]).toImage();
    EXPECT_EQ(image.size(), QSize(16, 16));
    // The centre of the plus is drawn in white; a corner stays transparent.
    EXPECT_EQ(image.pixelColor(8, 8).rgb() & 0xFFFFFF, 0xFFFFFFu);
    // The threshold is below 255 to leave room for smoothing at the edges of the strokes.
    EXPECT_GT(image.pixelColor(8, 8).alpha(), 200);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(Icons, ColourAndAlphaTintTheIcon)
{
    // Entry 17 is 0xFF453A, hence the 0xFF and 0x45 below, and half opacity is about 128 of 255.
    // Rounding of half-transparent channels can move a value by a step or so, which the tolerances
    // allow.
    const QImage image = theme::icon_pixmap("minus", 24, theme::with_alpha(PALETTE[17], 0.5)).toImage();
    const QColor centre = image.pixelColor(12, 12);
    EXPECT_NEAR(centre.red(), 0xFF, 2);
    EXPECT_NEAR(centre.green(), 0x45, 2);
    EXPECT_NEAR(centre.alpha(), 128, 3);
}

// An unknown name still gives a pixmap of the requested size, so a layout keeps its place for the
// icon while nothing is drawn.
TEST(Icons, UnknownNameDrawsNothing)
{
    const QImage image = theme::icon_pixmap("no-such-icon", 12, PALETTE[10]).toImage();
    EXPECT_EQ(image.size(), QSize(12, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
}

TEST(AppAssets, SparkleIsBuiltInAndTheOthersComeFromTheIconSet)
{
    auto sparkle = theme::AppAssets::load("icons/tesmora-etincelles.svg");
    ASSERT_TRUE(sparkle);
    EXPECT_EQ(sparkle->size(), 419);
    EXPECT_TRUE(sparkle->startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\""));
    EXPECT_TRUE(sparkle->endsWith("/></svg>\n"));
    // The drawing functions take the bare name, without the "icons/" folder and the ".svg" ending
    // that load needs.
    const QImage drawn = theme::icon_pixmap("tesmora-etincelles", 24, PALETTE[10]).toImage();
    EXPECT_GT(drawn.pixelColor(11, 10).alpha(), 200); // the large star's centre

    EXPECT_TRUE(theme::AppAssets::load("icons/check.svg"));
    EXPECT_TRUE(theme::AppAssets::load("icons/clock.svg"));
    EXPECT_FALSE(theme::AppAssets::load("icons/none.svg"));
    // A path with a ".." step and an extra ending gives nothing, although "icons/plus.svg" itself
    // is in the set.
    EXPECT_FALSE(theme::AppAssets::load("icons/../icons/plus.svg.bak"));

    const auto listed = theme::AppAssets::list("icons/");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "icons/plus.svg"), listed.end());
    // The built-in drawing can be loaded by its path but is left out of the listing.
    EXPECT_EQ(std::find(listed.begin(), listed.end(), std::string(theme::AppAssets::SPARKLE_PATH)),
              listed.end());
}

// A missing icon raises no error, it is just blank, so each name is drawn and searched for one
// pixel that is not fully transparent.
TEST(AppAssets, EveryIconTheScreensNameIsThere)
{
    const char* names[] = {"tesmora-etincelles",
                           "arrow-right",
                           "calendar-clock",
                           "check",
                           "check-check",
                           "chevron-left",
                           "clock",
                           "copy",
                           "equal",
                           "eraser",
                           "folder",
                           "gallery-vertical-end",
                           "hash",
                           "highlighter",
                           "images",
                           "key-round",
                           "list-check",
                           "list-checks",
                           "menu",
                           "minus",
                           "notebook",
                           "pen",
                           "pencil",
                           "pin",
                           "pin-off",
                           "plus",
                           "refresh-cw",
                           "scissors",
                           "search",
                           "settings",
                           "square",
                           "square-check",
                           "tag",
                           "trash",
                           "undo-2",
                           "x"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QImage image = theme::icon_pixmap(name, 20, PALETTE[10]).toImage();
        bool painted = false;
        for (int y = 0; y < 20 && !painted; ++y)
            for (int x = 0; x < 20 && !painted; ++x)
                painted = image.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(painted);
    }
}
