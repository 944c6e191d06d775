#include "remember/date_finder.h"

#include <gtest/gtest.h>

namespace {

using tesmora::remember::Date;
using tesmora::remember::day_number_from_word;
using tesmora::remember::find_date_in_text;
using tesmora::remember::month_from_word;
using namespace std::chrono;

// Wednesday.
constexpr Date today{year{2026}, month{3}, day{11}};

struct Case
{
    const char* text;
    const char* due; // nullptr: no date
};

class FindDate : public testing::TestWithParam<Case>
{
};

TEST_P(FindDate, ReadsTheDueDateOfTheLine)
{
    const Case& c = GetParam();
    const auto found = find_date_in_text(c.text, today);
    if (c.due == nullptr) {
        EXPECT_EQ(found, std::nullopt) << c.text;
    } else {
        EXPECT_EQ(found, std::optional<std::string>(c.due)) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    RelativeWords, FindDate,
    testing::Values(Case{"demain", "2026-03-12"}, Case{"après-demain", "2026-03-13"},
                    Case{"today", "2026-03-11"}, Case{"tonight", "2026-03-11"},
                    Case{"aujourd'hui", "2026-03-11"}, Case{"aujourd\u2019hui", "2026-03-11"},
                    Case{"mercredi", "2026-03-11"}, Case{"wednesday", "2026-03-11"},
                    Case{"lundi", "2026-03-16"}, Case{"mardi", "2026-03-17"}, Case{"dimanche", "2026-03-15"},
                    Case{"TOMORROW!", "2026-03-12"}, Case{"(demain)", "2026-03-12"}, Case{"hier", nullptr},
                    Case{"yesterday", nullptr}, Case{"next week", nullptr}, Case{"dans 3 jours", nullptr},
                    Case{"lundi prochain", "2026-03-16"}, Case{"lundi ou mardi", "2026-03-16"},
                    Case{"demain, sinon le 15/03", "2026-03-12"}, Case{"", nullptr},
                    Case{"rien de prévu", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    TimesOfDay, FindDate,
    testing::Values(Case{"Appeler Paul DEMAIN à 14h30.", "2026-03-12T14:30"},
                    Case{"rdv demain 9h", "2026-03-12T09:00"}, Case{"demain 17:05", "2026-03-12T17:05"},
                    Case{"demain 14h5", "2026-03-12T14:05"}, Case{"friday 5pm", "2026-03-13T17:00"},
                    Case{"friday 12am", "2026-03-13T00:00"}, Case{"friday 12pm", "2026-03-13T12:00"},
                    Case{"friday 5 pm", "2026-03-13"}, Case{"vendredi 17 h", "2026-03-13"},
                    Case{"dimanche 10h", "2026-03-15"}, Case{"thursday 5pm", "2026-03-12"},
                    Case{"aujourd'hui 14h", "2026-03-11"}, Case{"tonight 8pm", "2026-03-11"},
                    Case{"demain 25h", "2026-03-12"}, Case{"demain 14h75", "2026-03-12"},
                    Case{"demain, réunion à la salle B vers 15h", "2026-03-12"},
                    Case{"demain réunion à 15h", "2026-03-12T15:00"},
                    Case{"demain chez Paul 14h", "2026-03-12"}, Case{"15 mars 10h", "2026-03-15T10:00"},
                    Case{"15 march 2pm", "2026-03-15"}, Case{"mars 15 10h", "2026-03-15T10:00"},
                    Case{"demain +9h", "2026-03-12T09:00"}, Case{"demain 99999999999h", "2026-03-12"}));

INSTANTIATE_TEST_SUITE_P(WrittenDates, FindDate,
                         testing::Values(Case{"15 déc", "2026-12-15"}, Case{"Dec 15", "2026-12-15"},
                                         Case{"15 décembre 2027", "2026-12-15"},
                                         Case{"le 1er mai", "2026-05-01"}, Case{"3rd may", nullptr},
                                         Case{"2 maisons", "2026-05-02"}, Case{"march 21st", "2026-03-21"},
                                         Case{"aout 2", "2026-08-02"}, Case{"15/03", "2026-03-15"},
                                         Case{"02/01", "2027-01-02"}, Case{"10/01", "2026-01-10"},
                                         Case{"09/01", "2027-01-09"}, Case{"29/02", nullptr},
                                         Case{"15/03/26", "2026-03-15"}, Case{"15/03/2026", "2026-03-15"},
                                         Case{"15/03/126", "0126-03-15"}, Case{"31/04/2026", nullptr},
                                         Case{"31/04/2026 demain", "2026-03-12"}, Case{"1/2/3/4", nullptr},
                                         Case{"99999999999/03", nullptr}, Case{"2026-03-15", "2026-03-15"},
                                         Case{"2020-01-01", "2020-01-01"}, Case{"2026-13-01", nullptr},
                                         Case{"2026-13-01 demain", "2026-03-12"},
                                         Case{"2026-03-15T10:00", nullptr}, Case{"31 avril", nullptr},
                                         Case{"31 avril demain", "2026-03-12"}, Case{"le 32 mai", nullptr},
                                         Case{"1/1/12345", "+12345-01-01"}));

// Words without digits beside words with them, lines lowered byte by byte (ASCII) or in full: the
// rule a word's shape picks still decides, whatever number stands next to it.
INSTANTIATE_TEST_SUITE_P(
    WordsBesideNumbers, FindDate,
    testing::Values(Case{"janv-ab-cd 15", nullptr}, Case{"mars-x 15", "2026-03-15"},
                    Case{"MARS 15", "2026-03-15"}, Case{"DÉCEMBRE 15", "2026-12-15"},
                    Case{"Réunion DEMAIN 9h", "2026-03-12T09:00"}, Case{"ÉTÉ 14h", nullptr},
                    Case{"appeler le client 3", nullptr}, Case{"rapport 15 maison", "2026-05-15"},
                    Case{"ŒUVRE 15 AOÛT", "2026-08-15"}, Case{"« DEMAIN » 9h", "2026-03-12T09:00"},
                    Case{"demain\u00a014h", "2026-03-12T14:00"}, Case{"demain\u2009 14h", "2026-03-12T14:00"},
                    Case{"15 ΔΕΚ", nullptr}, Case{"İ demain", "2026-03-12"}, Case{"x\xC3", nullptr}));

TEST(DayNumber, ReadsOrdinalsWithTheirSuffixesRemoved)
{
    EXPECT_EQ(day_number_from_word("15"), 15u);
    EXPECT_EQ(day_number_from_word("1er"), 1u);
    EXPECT_EQ(day_number_from_word("2nd"), 2u);
    EXPECT_EQ(day_number_from_word("21st"), 21u);
    EXPECT_EQ(day_number_from_word("15th"), 15u);
    EXPECT_EQ(day_number_from_word("+7"), 7u);
    EXPECT_EQ(day_number_from_word("3rd"), std::nullopt);
    EXPECT_EQ(day_number_from_word("2e"), std::nullopt);
    EXPECT_EQ(day_number_from_word("er"), std::nullopt);
    EXPECT_EQ(day_number_from_word("+"), std::nullopt);
    EXPECT_EQ(day_number_from_word("-3"), std::nullopt);
    EXPECT_EQ(day_number_from_word("4294967296"), std::nullopt);
}

TEST(MonthWord, MatchesFrenchAndEnglishPrefixes)
{
    EXPECT_EQ(month_from_word("mars"), 3u);
    EXPECT_EQ(month_from_word("déc."), 12u);
    EXPECT_EQ(month_from_word("decembre"), 12u);
    EXPECT_EQ(month_from_word("fevrier"), 2u);
    EXPECT_EQ(month_from_word("aout"), 8u);
    EXPECT_EQ(month_from_word("aug"), 8u);
    EXPECT_EQ(month_from_word("september"), 9u);
    EXPECT_EQ(month_from_word("juillet"), 7u);
    EXPECT_EQ(month_from_word("june"), 6u);
    EXPECT_EQ(month_from_word("marché"), 3u);
    EXPECT_EQ(month_from_word("maison"), 5u);
    EXPECT_EQ(month_from_word("decision"), 12u);
    EXPECT_EQ(month_from_word("ao"), std::nullopt);
    // Without its accent a French month needs as many letters as with it.
    EXPECT_EQ(month_from_word("fev"), std::nullopt);
    EXPECT_EQ(month_from_word("fevr."), 2u);
    EXPECT_EQ(month_from_word("aou"), std::nullopt);
    EXPECT_EQ(month_from_word("aouh"), std::nullopt);
    EXPECT_EQ(month_from_word("dec"), 12u);
    EXPECT_EQ(month_from_word("ma"), std::nullopt);
    EXPECT_EQ(month_from_word("jan..."), 1u);
    EXPECT_EQ(month_from_word("ma."), std::nullopt);
    EXPECT_EQ(month_from_word("lundi"), std::nullopt);
}

} // namespace
