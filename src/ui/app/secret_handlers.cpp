// The secret overlays and copy buttons over the body editor: pointing at a masked password shows
// every occurrence of it in clear, a click copies it; a copy button copies the first secret of its
// line.
#include "ui/app/tesmora.h"

#include "ui/theme/language.h"

namespace tesmora::ui::app {

void Tesmora::on_copy_password(const std::string& value)
{
    copy_with_toast(value, std::string(theme::tr("Mot de passe", "Password")));
}

void Tesmora::on_copy_secret_field(const std::string& value, const std::string& label)
{
    copy_with_toast(value, label);
}

void Tesmora::on_secret_hover(const std::string& digest, bool hovered)
{
    if (hovered)
        shown.revealed_secret = digest;
    else if (shown.revealed_secret && *shown.revealed_secret == digest)
        shown.revealed_secret.reset();
    notify();
}

} // namespace tesmora::ui::app
