/*
 * Fills benchmark stores with generated notes, either written straight into the store or written
 * as Evernote export files and then imported. The draws come from generators with fixed seeds,
 * while dates count back from the present. Both ways end in add_use, which reads the live notes
 * back and adds model points, photos and trashed notes. The notes that get the rare word are
 * picked by index, and the trashing step passes over them, so trashing does not lower their
 * number. A failed store or import call ends the process.
 */
#include "support/corpus.h"
#include "../../tests/support/raw_connection.h"

#include "support/scale.h"

#include "import/import_path.h"
#include "records/uuid.h"
#include "secrets/digest.h"
#include "store/store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::bench {

namespace fs = std::filesystem;

namespace {

// std::exit does not unwind the stack, so an open transaction is not committed and the directory
// being filled stays on disk. cached_store does not take it for a finished store, because it still
// has its temporary "making" name.
[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// Unwraps a result, or ends the process with `what` in front of the error. The value is moved out,
// so the caller owns it. A Result<void> goes to the plain overload below, which C++ prefers to a
// template when both match equally well.
template <typename T> T must(tesmora::Result<T> result, const char* what)
{
    if (!result) die(fmt::format("{}: {}", what, result.error().message()));
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

void must(tesmora::Result<void> result, const char* what)
{
    if (!result) die(fmt::format("{}: {}", what, result.error().message()));
}

void exec(store::Store& store, const char* sql)
{
    // The error text is read from the same connection, before another SQLite call on it can
    // replace the message.
    if (sqlite3_exec(tesmora::testing::raw_connection(store), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        die(fmt::format("{}: {}", sql, sqlite3_errmsg(tesmora::testing::raw_connection(store))));
}

// Which notes carry the rare word: spread over the list, none of them trashed.
bool carries_rare_word(std::size_t i, std::size_t notes)
{
    // With 1000 notes and 10 to mark, the step is 100 and the notes 50, 150, up to 950 are chosen.
    // With 19 notes and 10 to mark, the step falls to 1 and the second test stops after note 9.
    // The lower bound of 1 keeps the modulo from dividing by zero when there are fewer notes than
    // marks.
    const std::size_t step = std::max<std::size_t>(notes / rare_word_notes, 1);
    return i % step == step / 2 && i / step < rare_word_notes;
}

// Gives the day in the local time zone; a negative offset gives a past day. The text takes 10
// characters and its terminator, within the 16 of the buffer.
std::string local_date(int days_from_today)
{
    const std::time_t t = std::time(nullptr) + std::time_t(days_from_today) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// What a store is given over months of use: notes in the trash, remembered points (a model's
// answers, some with due dates), and photos.
void add_use(store::Store& store)
{
    // The list is read once, before anything changes, and both loops index it. The index is
    // therefore the place in this list, not the number in a synthetic note's title.
    auto live = must(store.live_notes(), "live_notes");
    std::mt19937 rng(99);
    exec(store, "BEGIN");
    static constexpr std::array genres{"a_faire", "rendez_vous", "a_retenir", "suivi"};
    for (std::size_t i = 0; i < live.size(); ++i) {
        const records::Note& note = live[i];
        // The three remainders keep the groups apart: points go to 1, 51, 101 and so on, photos to
        // 5, 105, 205, and the trash takes 3, 103, 203. A trashed note thus gets neither points
        // nor photos here.
        if (i % 50 == 1) {
            std::vector<records::Point> points;
            const std::size_t count = 1 + rng() % 3;
            for (std::size_t p = 0; p < count; ++p) {
                records::Point point;
                point.texte = fmt::format("Point {} de la note {}", p, i);
                // Offsets run from -10 to 29 days, so some due dates are already past. Three
                // points in four get a date, and about one in five of those also gets a time of
                // day.
                const int offset = int(rng() % 40) - 10;
                if (rng() % 4 != 0) point.echeance = local_date(offset);
                if (rng() % 5 == 0 && !point.echeance.empty()) point.echeance += "T14:30";
                point.genre = genres[rng() % genres.size()];
                points.push_back(std::move(point));
            }
            must(store.save_ai_points(note.id, "bench", points), "save_ai_points");
        }
        if (i % 100 == 5) {
            records::ImageInfo info{records::new_uuid(), note.id, note.created, note.modified, false, {}, {}};
            info.words = {"plage", "soleil"};
            must(store.put_image(info), "put_image");
        }
    }
    exec(store, "COMMIT");
    exec(store, "BEGIN");
    for (std::size_t i = 0; i < live.size(); ++i) {
        // The body is searched rather than the index tested again, since carries_rare_word counts
        // in creation order and this list may be ordered otherwise.
        if (i % 100 == 3 && live[i].body.find(rare_word) == std::string::npos)
            must(store.trash_note(live[i].id), "trash_note");
    }
    exec(store, "COMMIT");
}

// ---- the synthetic store ----

const char* const words[] = {"réunion", "projet", "budget",  "appeler", "livraison", "client",  "semaine",
                             "rapport", "idée",   "courses", "jardin",  "voyage",    "lecture", "équipe"};
// synthetic_body and make_synthetic_store draw from these tables with the sizes written as numbers
// (14 words, 8 tags, 8 folders, 7 dates). Adding or removing an entry means changing those moduli
// too.
const char* const tags[] = {"#travail", "#perso", "#urgent",  "#idées",
                            "#maison",  "#santé", "#lecture", "#projet-x"};
const char* const folders[] = {
    "", "", "", "travail", "travail/clients", "travail/clients/acme", "perso", "perso/maison"};
const char* const date_words[] = {"demain", "vendredi 17h", "15/03",     "lundi",
                                  "today",  "3 avril",      "friday 5pm"};

// Builds whole lines until the body reaches 1000 bytes, so it ends a little over. Of seven draws,
// one gives a checkbox task, one a line with two tags, and five give a line of ten plain words.
// The first line's numbered tag repeats every 97 notes, so a large store has about 97 such tags,
// each on many notes.
std::string synthetic_body(std::mt19937& rng, std::size_t i)
{
    std::string body = fmt::format("{} #tag{}\n", tags[rng() % 8], i % 97);
    while (body.size() < 1000) {
        switch (rng() % 7) {
        case 0:
            body +=
                fmt::format("- [{}] {} {}", rng() % 3 == 0 ? "x" : " ", words[rng() % 14], words[rng() % 14]);
            if (rng() % 4 == 0) body += fmt::format(" {}", date_words[rng() % 7]);
            body += '\n';
            break;
        case 1:
            body += fmt::format("{} {} {}\n", tags[rng() % 8], words[rng() % 14], tags[rng() % 8]);
            break;
        default:
            for (int w = 0; w < 10; ++w) {
                body += words[rng() % 14];
                body += ' ';
            }
            body += '\n';
        }
    }
    return body;
}

// ---- the ENEX corpus ----

// A vocabulary of made-up words of French and English shape, drawn with a Zipf law, so that common
// words are very common and most words are rare, as in real text.
class Vocabulary
{
public:
    // Fills the two parallel vectors: a word's index is its rank, and the listed common words come
    // first so that they get the greatest weights. The generator is the caller's, so a change in
    // how many draws are made here changes everything written afterwards.
    explicit Vocabulary(std::mt19937& rng)
    {
        static const char* const common[] = {
            "le",      "la",      "les",     "de",      "des",     "et",      "à",        "un",
            "une",     "pour",    "avec",    "dans",    "sur",     "pas",     "the",      "and",
            "to",      "of",      "in",      "for",     "with",    "on",      "is",       "it",
            "réunion", "projet",  "client",  "rapport", "budget",  "semaine", "équipe",   "idée",
            "meeting", "project", "report",  "team",    "week",    "notes",   "document", "appel",
            "voyage",  "courses", "lecture", "maison",  "travail", "santé",   "école",    "déjà",
            "très",    "être",    "avoir",   "faire",   "après",   "avant",   "pendant",  "pourquoi"};
        static const char* const onsets[] = {"b",  "c",  "d",  "f",  "g",  "l",  "m",   "n",  "p",  "r",
                                             "s",  "t",  "v",  "ch", "tr", "pr", "gr",  "br", "cl", "pl",
                                             "st", "th", "sh", "qu", "fl", "dr", "str", "j",  "k",  "w"};
        static const char* const nuclei[] = {"a",  "e",  "i",  "o",  "u", "é",  "è",  "ou", "ai",
                                             "ea", "oi", "au", "ie", "ê", "on", "an", "in", "y"};
        static const char* const codas[] = {"",  "",  "",  "n",  "r",  "s",  "t",
                                            "l", "x", "m", "nt", "rd", "st", "ck"};
        for (const char* w : common)
            words_.emplace_back(w);
        // The 30,000 include the common words. Made-up words can repeat, as nothing checks for
        // duplicates.
        while (words_.size() < 30'000) {
            std::string w;
            const int syllables = 1 + int(rng() % 4);
            for (int s = 0; s < syllables; ++s) {
                w += onsets[rng() % std::size(onsets)];
                w += nuclei[rng() % std::size(nuclei)];
            }
            w += codas[rng() % std::size(codas)];
            // A made-up word equal to the rare one is dropped, as it would put the rare word into
            // notes that carries_rare_word did not choose.
            if (w != rare_word) words_.push_back(std::move(w));
        }
        double total = 0;
        cumulative_.reserve(words_.size());
        for (std::size_t r = 0; r < words_.size(); ++r) {
            // Stores running totals of the weights, which pick needs in rising order. The first
            // three weights are about 1, 0.476 and 0.309, giving totals of 1, 1.476 and 1.785.
            total += 1.0 / std::pow(double(r + 1), 1.07);
            cumulative_.push_back(total);
        }
    }

    const std::string& pick(std::mt19937& rng) const
    {
        const double x = std::uniform_real_distribution<double>(0, cumulative_.back())(rng);
        // Finds the first total not below x: with x = 1.2 that is the second one, 1.476, so the
        // second word is returned. Since x does not exceed the last total, the search does not run
        // off the end.
        const auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), x) - cumulative_.begin();
        return words_[std::size_t(at)];
    }

private:
    std::vector<std::string> words_;
    std::vector<double> cumulative_;
};

// Appends to `out` instead of returning a new string. Working byte by byte does not harm accented
// letters, because the bytes of a multi-byte UTF-8 character are outside ASCII and pass through
// unchanged.
void xml_escape(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Changes ASCII letters only: "projet" becomes "Projet", while "équipe" stays as it is.
std::string capitalised(std::string word)
{
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = char(word[0] - 'a' + 'A');
    return word;
}

// Both bounds are included: 5 and 22 give 5 + (0 to 17) words. `max_words` must not be below
// `min_words`. No full stop is added, so the result also serves for titles, list items and
// headings.
std::string sentence(const Vocabulary& vocabulary, std::mt19937& rng, int min_words, int max_words)
{
    const int count = min_words + int(rng() % unsigned(max_words - min_words + 1));
    std::string text;
    for (int w = 0; w < count; ++w) {
        if (w > 0) text += ' ';
        std::string word = vocabulary.pick(rng);
        if (w == 0 || rng() % 40 == 0) word = capitalised(std::move(word));
        // Replaces the finished word with a number from 0 to 1999, so a sentence can also start
        // with a number.
        if (rng() % 60 == 0) word = fmt::format("{}", rng() % 2000);
        text += word;
        if (w + 1 < count && rng() % 12 == 0) text += ',';
    }
    return text;
}

// The note's length in bytes: most notes short, some long, a few very long.
std::size_t note_length(std::mt19937& rng)
{
    // Out of 1000 rolls, 600 give 80 to 979 bytes, 300 give 1000 to 2999, 90 give 3000 to 9999,
    // and 10 give 10,000 to 49,999.
    const unsigned roll = rng() % 1000;
    if (roll < 600) return 80 + rng() % 900;
    if (roll < 900) return 1000 + rng() % 2000;
    if (roll < 990) return 3000 + rng() % 7000;
    return 10'000 + rng() % 40'000;
}

const char* const todo_dates[] = {"demain",      "demain 14h", "vendredi 17h", "lundi",
                                  "15 déc",      "friday 5pm", "tomorrow",     "3/04",
                                  "aujourd'hui", "jeudi 9h30", "12 mars",      "next week"};

// Adds blocks until the part after the header reaches the drawn length, markup included, so the
// last block may go past it. Of 20 rolls, 11 give a paragraph, 2 a blank line, 2 a list, 3 a run
// of tasks, 1 a heading and 1 a link.
std::string enml_content(const Vocabulary& vocabulary, std::mt19937& rng, bool rare)
{
    const std::size_t length = note_length(rng);
    std::string html =
        R"(<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE en-note SYSTEM "http://xml.evernote.com/pub/enml2.dtd"><en-note>)";
    const std::size_t start = html.size();
    while (html.size() - start < length) {
        const unsigned kind = rng() % 20;
        if (kind < 11) {
            html += "<div>";
            std::string text = sentence(vocabulary, rng, 5, 22) + ".";
            if (rng() % 6 == 0) text += " " + sentence(vocabulary, rng, 3, 12) + ".";
            // The bold word goes into the markup ahead of the sentence, which is still held in
            // `text`. It needs no escaping, as vocabulary words hold letters only.
            if (rng() % 8 == 0) html += fmt::format("<b>{}</b> ", capitalised(vocabulary.pick(rng)));
            xml_escape(html, text);
            html += "</div>";
        } else if (kind < 13) {
            html += "<div><br/></div>";
        } else if (kind < 15) {
            html += "<ul>";
            const int items = 2 + int(rng() % 6);
            for (int i = 0; i < items; ++i) {
                html += "<li>";
                xml_escape(html, sentence(vocabulary, rng, 1, 6));
                html += "</li>";
            }
            html += "</ul>";
        } else if (kind < 18) {
            const int todos = 1 + int(rng() % 4);
            for (int i = 0; i < todos; ++i) {
                html += fmt::format(R"(<div><en-todo checked="{}"/>)", rng() % 3 == 0 ? "true" : "false");
                std::string text = sentence(vocabulary, rng, 2, 7);
                if (rng() % 4 == 0) text += fmt::format(" {}", todo_dates[rng() % std::size(todo_dates)]);
                xml_escape(html, text);
                html += "</div>";
            }
        } else if (kind < 19) {
            html += "<h2>";
            xml_escape(html, capitalised(sentence(vocabulary, rng, 1, 4)));
            html += "</h2>";
        } else {
            html += fmt::format(R"(<div><a href="https://example.org/{}/{}">{}</a></div>)",
                                vocabulary.pick(rng), rng() % 100000, vocabulary.pick(rng));
        }
    }
    // Added after the length loop, so a chosen note has the rare word whatever length was drawn.
    if (rare) html += fmt::format("<div>{} {}</div>", rare_word, vocabulary.pick(rng));
    html += "</en-note>";
    return html;
}

// Takes seconds, not the milliseconds of now_millis, and writes UTC as the final Z says:
// 1735732800 gives 20250101T120000Z.
std::string enex_time(int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

} // namespace

void make_synthetic_store(const fs::path& dir, std::size_t notes)
{
    store::Store store = must(store::Store::open(dir), "open");
    std::mt19937 rng(42);
    const int64_t now = records::now_millis();
    exec(store, "BEGIN");
    for (std::size_t i = 0; i < notes; ++i) {
        records::Note note = records::Note::create(fmt::format("Note {} {}", i, words[rng() % 14]),
                                                   synthetic_body(rng, i), folders[rng() % 8]);
        // Times are in milliseconds. Note 0 is the newest and each next one is seven minutes
        // older, so 10,000 notes reach back about 48 days. The creation time is up to 999 minutes
        // before the last change, never after it.
        note.modified = now - int64_t(i) * 7 * 60'000;
        note.created = note.modified - int64_t(rng() % 1000) * 60'000;
        note.pinned = i % 500 == 0;
        if (i % 100 == 7) {
            note.body += "mot de passe : Xk9#mPq2vL\n";
            // The digest is taken from the same text that the line above puts in the body, so the
            // two literals must change together.
            note.secrets.yes.push_back(secrets::short_digest("Xk9#mPq2vL"));
        }
        if (carries_rare_word(i, notes)) note.body += fmt::format("\n{} retrouvé\n", rare_word);
        must(store.put_note(note), "put_note");
        // Commits in groups of 1000, which avoids a transaction per note without letting one grow
        // with the whole store. The last group may be empty.
        if (i % 1000 == 999) {
            exec(store, "COMMIT");
            exec(store, "BEGIN");
        }
    }
    exec(store, "COMMIT");
    // Must come after the commit: add_use begins its own transaction, and SQLite refuses a BEGIN
    // inside another.
    add_use(store);
}

void write_enex_corpus(const fs::path& folder, std::size_t notes)
{
    static const char* const notebooks[] = {
        "Travail", "Perso", "Projets",       "Réunions",      "Recettes", "Voyages",  "Lectures", "Santé",
        "Maison",  "Idées", "Archives 2019", "Archives 2020", "Famille",  "Finances", "Notes"};
    constexpr std::size_t books = std::size(notebooks);
    fs::create_directories(folder);
    std::mt19937 rng(2024);
    const Vocabulary vocabulary(rng);
    std::vector<std::string> tag_names;
    for (int t = 0; t < 400; ++t) {
        // Names can repeat. Every fifth one is capitalised and every seventh has two words, so
        // number 35 has both.
        std::string tag = vocabulary.pick(rng);
        if (t % 5 == 0) tag = capitalised(tag);
        if (t % 7 == 0) tag += fmt::format(" {}", vocabulary.pick(rng));
        tag_names.push_back(std::move(tag));
    }

    // The files stay open together because successive notes go to different notebooks. Their order
    // is that of `notebooks`, which lets one index serve both.
    std::vector<std::ofstream> files;
    for (const char* book : notebooks) {
        files.emplace_back(folder / fmt::format("{}.enex", book), std::ios::binary);
        files.back()
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE en-export SYSTEM \"http://xml.evernote.com/pub/evernote-export4.dtd\">\n"
               "<en-export export-date=\"20250101T120000Z\" application=\"Evernote\" version=\"10.0\">\n";
    }
    // Eight years of notes, the recent ones more often edited.
    const int64_t now = records::now_millis() / 1000;
    const int64_t span = int64_t(8) * 365 * 86400;
    // Squaring the draw favours the first notebooks: 0.5 gives 0.25 * 15 = 3.75, so notebook 3.
    // About a quarter of the notes go to the first notebook and about 3% to the last.
    for (std::size_t i = 0; i < notes; ++i) {
        // Notebooks of very different sizes.
        const std::size_t book = std::min<std::size_t>(
            books - 1, std::size_t(std::pow(double(rng() % 1000) / 1000.0, 2.0) * double(books)));
        std::string out = "<note><title>";
        // One note in 25 is left with an empty title.
        if (rng() % 25 != 0) xml_escape(out, capitalised(sentence(vocabulary, rng, 1, 7)));
        out += "</title>";
        // The square root crowds notes towards the present: a draw of 0.25 gives half the span,
        // four years ago, so about three quarters of the notes are newer than that.
        const int64_t created =
            now - span + int64_t(double(span) * std::sqrt(double(rng() % 100000) / 100000.0));
        // At most 90 days after creation, and held to the present so that a recent note is not
        // dated in the future.
        const int64_t updated = std::min(now, created + int64_t(rng() % (90 * 86400)));
        out += "<content><![CDATA[" + enml_content(vocabulary, rng, carries_rare_word(i, notes)) +
               "]]></content>";
        out +=
            fmt::format("<created>{}</created><updated>{}</updated>", enex_time(created), enex_time(updated));
        const unsigned tag_count = rng() % 5 == 0 ? 0 : rng() % 4;
        for (unsigned t = 0; t < tag_count; ++t) {
            out += "<tag>";
            // Tags too follow a Zipf-like law: a few are on many notes.
            const double x = double(rng() % 10000) / 10000.0;
            // The cube favours low indexes: 0.5 gives 0.125 * 400 = 50, so half the draws share
            // the first 50 names. The largest draw, 0.9999, gives 399, still within the list. A
            // note can get the same tag twice.
            xml_escape(out, tag_names[std::size_t(x * x * x * double(tag_names.size()))]);
            out += "</tag>";
        }
        out += "<note-attributes><author>bench</author></note-attributes></note>\n";
        files[book] << out;
    }
    // Notebooks that received no note are closed with the end tag too. The streams flush and close
    // when the vector is destroyed on return, before make_enex_store starts its import.
    for (auto& file : files)
        file << "</en-export>\n";
}

void make_enex_store(const fs::path& dir, std::size_t notes)
{
    // The export goes beside the store directory rather than inside it. Whatever an earlier run
    // left there is removed first, since the import takes the whole folder.
    const fs::path corpus = dir.parent_path() / (dir.filename().string() + "-corpus");
    fs::remove_all(corpus);
    write_enex_corpus(corpus, notes);
    {
        store::Store store = must(store::Store::open(dir), "open");
        auto report = must(import::import_path(store, corpus), "import");
        // A note skipped or merged by the import would leave a store of another size than the one
        // the figures are reported for.
        if (report.created != notes)
            die(fmt::format("the import made {} notes of {}", report.created, notes));
        add_use(store);
    }
    fs::remove_all(corpus);
}

} // namespace tesmora::bench
