#include "ui/theme/error_words.h"

#include "error/causes.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::theme {

namespace {

std::string_view cause_words(std::string_view cause)
{
    if (cause == causes::disk_full) return tr("plus de place sur le disque", "no space left on the disk");
    if (cause == causes::timed_out) return tr("pas de réponse à temps", "no answer in time");
    return tr("connexion impossible", "cannot connect");
}

} // namespace

std::string error_words(const Error& error)
{
    const std::string& message = error.message();
    const auto named = causes::named_cause(error);
    if (!named) return message;
    const std::string said = fmt::format("{} ({})", cause_words(named->cause), named->technical);
    // The technical text inside a sentence of the message ("serveur injoignable : …") is replaced
    // where it stands, so that the sentence still reads.
    const std::size_t at = named->technical.empty() ? std::string::npos : message.find(named->technical);
    if (at == std::string::npos) return fmt::format("{} ({})", cause_words(named->cause), message);
    std::string out = message;
    out.replace(at, named->technical.size(), said);
    return out;
}

} // namespace tesmora::ui::theme
