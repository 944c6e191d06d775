// The suggestion banners of the open note, chosen from the last analysis of the editor text: the
// picture just pasted, the first password the user has not answered about, the first list not
// declined, and, three minutes after opening, the topic split.
#include "ui/app/tesmora.h"

#include "secrets/digest.h"
#include "secrets/redact.h"
#include "ui/editor/suggestion_banners.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::ui::app {

using editor::Banner;
using editor::BannerButton;
using theme::tr_owned;

namespace {

// An exact comparison: the digest must come from the same short_digest call that
// answer_password_banner uses on the value.
bool digest_listed(const std::vector<std::string>& list, const std::string& digest)
{
    return std::find(list.begin(), list.end(), digest) != list.end();
}

std::string joined(const std::vector<std::string>& labels)
{
    std::string out;
    for (const std::string& label : labels)
        out += (out.empty() ? "" : ", ") + label;
    return out;
}

} // namespace

// Gives at most one banner of each kind, in the order picture, password, list, split. Nothing is
// changed here: a button calls its handler, which records the answer and notifies, and the next
// call leaves the answered banner out.
std::vector<Banner> Tesmora::render_banners() const
{
    if (!editing.open_note_id) return {};
    if (!lists_.listed(*editing.open_note_id)) return {};
    // The marks of the note as stored: the lists keep none.
    const records::Note* note = open_stored_note();
    // Everything below reads the note's id or its secret marks, so nothing can be offered without
    // the stored note.
    if (!note) return {};
    std::vector<Banner> banners;

    // The buttons outlive this call, so the id is copied into the first one: the scribble opens on
    // the picture that was offered, even if pasted_image_id has changed by then.
    if (shown.pasted_image_id) {
        banners.push_back(Banner{
            "b-image", "image", 15,
            std::string(theme::tr("Image collée. Gribouiller dessus?", "Image pasted. Scribble on it?")),
            BannerButton{"b-image-oui", std::string(theme::tr("Gribouiller", "Scribble")), true,
                         [id = *shown.pasted_image_id](Tesmora& v) { v.on_scribble_image(id); }},
            BannerButton{"b-image-non", std::string(theme::tr("Non merci", "No thanks")), false,
                         [](Tesmora& v) { v.on_dismiss_image_banner(); }},
            *shown.pasted_image_id});
    }

    for (const secrets::SecretHit& hit : editing.editor_analysis.secret_hits) {
        if (hit.kind != secrets::SecretKind::Password) continue;
        const std::string digest = secrets::short_digest(hit.value);
        // Either answer silences the value. Since the digest is of the value alone, a password
        // that appears twice in the note is asked about once.
        if (digest_listed(note->secrets.yes, digest) || digest_listed(note->secrets.no, digest)) continue;
        // The question shows the masked form, while both buttons carry the whole value because the
        // handler has to digest it again.
        const std::string masked = editor::masked_value(hit.value);
        banners.push_back(Banner{
            "b-mdp", "key-round", 19,
            tr_owned(fmt::format("« {} » ressemble à un mot de passe. Est-ce un mot de passe?", masked),
                     fmt::format("“{}” looks like a password. Is it one?", masked)),
            BannerButton{"b-mdp-oui", std::string(theme::tr("Oui, le cacher", "Yes, hide it")), true,
                         [value = hit.value](Tesmora& v) { v.on_password_banner_yes(value); }},
            BannerButton{"b-mdp-non", std::string(theme::tr("Non", "No")), false,
                         [value = hit.value](Tesmora& v) { v.on_password_banner_no(value); }},
            hit.value});
        // One question at a time: once this value is answered, its digest is in one of the lists
        // and the next call moves on to the following hit.
        break;
    }

    for (const analysis::LineRange& run : editing.editor_analysis.bullets) {
        if (dismissals.dismissed_bullets.contains({note->id, run.first})) continue;
        const std::size_t count = run.end > run.first ? run.end - run.first : 0;
        banners.push_back(
            Banner{"b-puces", "list-checks", 18,
                   tr_owned(fmt::format("{} points détectés. En faire des tâches?", count),
                            fmt::format("{} bullet points found. Make them tasks?", count)),
                   BannerButton{"b-puces-oui", std::string(theme::tr("Transformer", "Convert")), true,
                                [run](Tesmora& v) { v.on_bullets_to_tasks(run.first, run.end); }},
                   BannerButton{"b-puces-non", std::string(theme::tr("Non merci", "No thanks")), false,
                                [id = note->id, first = run.first](Tesmora& v) {
                                    // The refusal goes to the note this banner was drawn for,
                                    // whichever note is open when the button is pressed.
                                    v.on_dismiss_bullets_banner(id, first);
                                }},
                   fmt::format("{}:{}-{}", note->id, run.first, run.end)});
        // A refused list is skipped above, so the next one in the note gets its turn.
        break;
    }

    // The delay is measured on the steady clock, which a change of the system time does not move.
    // It is tested only when the banners are built, so the offer appears at the first call after
    // it falls due.
    if (editing.editor_analysis.topics && !dismissals.dismissed_splits.contains(note->id) &&
        split_offer_due(editing.opened_at, std::chrono::steady_clock::now())) {
        // A part's title is the first line of its text: a confirmed password in it stays masked.
        std::vector<analysis::TopicSegment> segments = *editing.editor_analysis.topics;
        // Only this copy is masked: on_split_topics reads the segments from editor_analysis again,
        // and the new notes get their titles unmasked.
        if (!note->secrets.yes.empty()) {
            for (analysis::TopicSegment& segment : segments)
                segment.title = secrets::redact_text(segment.title, note->secrets.yes);
        }
        // Must follow the masking, since the labels are made from the segments and go straight
        // into the visible question.
        const std::string labels = joined(editor::banner_labels(segments));
        banners.push_back(
            Banner{"b-sujets", "scissors", 16,
                   tr_owned(fmt::format("Cette note touche {} sujets ({}). Séparer et reclasser?",
                                        segments.size(), labels),
                            fmt::format("This note covers {} topics ({}). Split and refile?", segments.size(),
                                        labels)),
                   BannerButton{"b-sujets-oui", std::string(theme::tr("Séparer", "Split")), true,
                                [](Tesmora& v) { v.on_split_topics(); }},
                   BannerButton{"b-sujets-non", std::string(theme::tr("Plus tard", "Later")), false,
                                [id = note->id](Tesmora& v) { v.on_dismiss_split_banner(id); }},
                   note->id});
    }
    return banners;
}

} // namespace tesmora::ui::app
