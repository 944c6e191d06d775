/*
 * Each guard swaps a process-wide setting in its constructor and restores it in its destructor, so
 * nested ones must end in reverse order.
 */
#pragma once
// Runs a test in one interface language and one time zone, and puts both back afterwards.

#include "ui/theme/language.h"

#include "../support/env_guard.h"

#include <ctime>
#include <optional>
#include <string>

namespace tesmora::ui::testing {

class LanguageGuard
{
public:
    explicit LanguageGuard(const char* lang) : was_english_(theme::is_english())
    {
        theme::set_language(lang);
    }
    ~LanguageGuard() { theme::set_language(was_english_ ? "en" : "fr"); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

private:
    bool was_english_;
};

class TimeZoneGuard
{
public:
    explicit TimeZoneGuard(const char* zone)
    {
        zone_.emplace("TZ", zone);
        tzset();
    }
    ~TimeZoneGuard()
    {
        // The variable must be put back before tzset() reads it; left to the member's own
        // destruction, that would happen after this body, and the test's zone would stay in force.
        zone_.reset();
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    std::optional<tesmora::testing::ScopedEnv> zone_;
};

} // namespace tesmora::ui::testing
