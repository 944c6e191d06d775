/*
 * Holds the one language flag and picks one text of each French and English pair by it.
 * set_language decides the flag and then brings Qt's own texts into line; the tr functions read
 * the flag at each call, so nothing needs to be told of a change except to repaint.
 */
#include "ui/theme/language.h"

#include "ui/theme/qt_translations.h"

#include <cstdlib>
#include <utility>

namespace tesmora::ui::theme {

std::atomic<bool> UI_IS_ENGLISH{false};

namespace {

// The value the automatic choice reads: LC_ALL when set and not empty, else LANG (even empty).
std::string locale_variable()
{
    const char* all = std::getenv("LC_ALL");
    if (all && *all) return all;
    const char* lang = std::getenv("LANG");
    return lang ? lang : "";
}

bool starts_with_fr(std::string_view value)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return value.size() >= 2 && lower(value[0]) == 'f' && lower(value[1]) == 'r';
}

} // namespace

bool is_english()
{
    return UI_IS_ENGLISH.load(std::memory_order_relaxed);
}

void set_language(std::string_view setting)
{
    bool english;
    if (setting == "en") {
        english = true;
    } else if (setting == "fr") {
        english = false;
    } else {
        // With LC_ALL unset, LANG "fr_FR.UTF-8" gives French, while "C" or no value gives English.
        english = !starts_with_fr(locale_variable());
    }
    UI_IS_ENGLISH.store(english, std::memory_order_relaxed);
    // Must follow the store, since it reads the flag through is_english().
    follow_language_in_qt();
}

std::string_view tr(std::string_view fr, std::string_view en)
{
    return is_english() ? en : fr;
}

std::string tr_owned(std::string fr, std::string en)
{
    return is_english() ? std::move(en) : std::move(fr);
}

QString qtr(std::string_view fr, std::string_view en)
{
    const std::string_view text = tr(fr, en);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace tesmora::ui::theme
