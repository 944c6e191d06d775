// The handlers behind the buttons of the settings screen. Pairing, import and export start their
// tasks here (ui/jobs/background_jobs.h) and take their outcomes in at the end of this file;
// everything else is a small store write on the UI thread.
#include "ui/app/tesmora.h"

#include "import/export_archive.h"
#include "import/import_path.h"
#include "mcp/claude_link.h"
#include "sync/peers.h"
#include "sync/sync_code.h"
#include "sync/sync_handle.h"
#include "ui/jobs/background_jobs.h"
#include "ui/jobs/import_lines.h"
#include "ui/settings/export_defaults.h"
#include "ui/settings/file_prompts.h"
#include "ui/theme/error_words.h"
#include "ui/theme/language.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <fmt/format.h>

#include <ctime>

#include <fmt/format.h>

namespace tesmora::ui::app {

using theme::qtr;

void Tesmora::on_set_language(const std::string& value)
{
    lang = value;
    // The window speaks the chosen language even when it cannot be remembered for the next start.
    written(store.meta_set("lang", value));
    theme::set_language(value);
    set_input_placeholders();
    say_analysis_failure_again();
    notify();
}

void Tesmora::set_input_placeholders()
{
    inputs.title_input->setPlaceholderText(qtr("Titre", "Title"));
    inputs.body_editor->setPlaceholderText(
        qtr("Écris… #hashtag pour classer, - pour une liste", "Write… #hashtag to file, - for a list"));
    inputs.search_input->setPlaceholderText(qtr("Rechercher", "Search"));
    inputs.new_task_input->setPlaceholderText(qtr("Nouvelle tâche…", "New task…"));
    inputs.server_address_input->setPlaceholderText(qtr("ex. : ", "e.g. ") +
                                                    QStringLiteral("serveur.tailnet-1234.ts.net"));
    inputs.pairing_code_input->setPlaceholderText(qtr("Code à 6 chiffres", "6-digit code"));
    inputs.api_key_input->setPlaceholderText(QStringLiteral("sk-ant-…"));
    inputs.photo_search_input->setPlaceholderText(qtr("Chercher (mots, note…)", "Search (words, note…)"));
    inputs.photo_word_input->setPlaceholderText(qtr("Ajouter un mot…", "Add a word…"));
}

void Tesmora::on_set_icon(const std::string& value)
{
    written(store.meta_set("icone", value));
    read_stored_settings();
    notify();
}

void Tesmora::on_link_claude()
{
    const std::vector<std::string> lines = mcp::link_claude_clients(theme::is_english());
    const mcp::ClaudeLinkStatus linked = mcp::claude_link_status();
    claude_desktop_found = linked.desktop;
    claude_code_found = linked.code;
    show_toast(fmt::format("{}", fmt::join(lines, " · ")));
    notify();
}

void Tesmora::on_copy_command(const std::string& command)
{
    copy_with_toast(command, std::string(theme::tr("Commande", "Command")));
}

void Tesmora::on_sync_now()
{
    // A round runs only in a running service and with a stored code; saying it started otherwise
    // would be false.
    if (!sync) {
        show_toast(std::string(theme::tr("Synchro impossible : le service de synchro ne tourne pas",
                                         "Cannot sync: the sync service is not running")));
    } else if (!sync::load_sync_code(store)) {
        show_toast(std::string(
            theme::tr("Synchro impossible : aucun code de synchro", "Cannot sync: no sync code")));
    } else {
        sync->request_sync();
        show_toast(std::string(theme::tr("Synchro lancée", "Sync started")));
    }
    notify();
}

void Tesmora::on_unpair()
{
    if (written(sync::clear_sync_code(store))) written(sync::save_sync_peers(store, {}));
    read_stored_settings();
    notify();
}

void Tesmora::on_pair()
{
    if (shown.pairing) return;
    const std::string address = inputs.server_address_input->text().trimmed().toStdString();
    const std::string code = inputs.pairing_code_input->text().toStdString();
    if (address.empty()) {
        show_toast(
            std::string(theme::tr("Écris d'abord l'adresse du serveur", "Type the server's address first")));
        notify();
        return;
    }
    // The code stays in its input until the server took it: a failed try can be made again as typed.
    shown.pairing = true;
    show_toast(std::string(theme::tr("Jumelage…", "Pairing…")));
    jobs::pairing_task(WeakView(this), store.dir(), address, code);
    notify();
}

void Tesmora::on_save_api_key()
{
    const std::string key = inputs.api_key_input->text().trimmed().toStdString();
    auto stored = store.meta_set("claude_api_key", key);
    if (!stored) {
        // The typed key stays in its (masked) input, so that saving can be tried again.
        show_error(stored.error());
        notify();
        return;
    }
    inputs.api_key_input->clear();
    read_stored_settings();
    show_toast(key.empty() ? std::string(theme::tr("Clé retirée", "Key removed"))
                           : std::string(theme::tr("Clé enregistrée", "Key saved")));
    request_note_analysis();
    notify();
}

void Tesmora::on_import()
{
    settings::file_prompts().open_paths(
        this, qtr("Importer", "Import"), settings::import_start_folder(),
        [weak = WeakView(this)](settings::PromptAnswer<settings::Paths> answer) {
            jobs::import_task(weak, std::move(answer));
        });
}

void Tesmora::on_export()
{
    settings::file_prompts().save_path(
        this, qtr("Exporter", "Export"), settings::export_start_folder(),
        QString::fromStdString(settings::suggested_export_name(std::time(nullptr))),
        [weak = WeakView(this)](settings::PromptAnswer<std::filesystem::path> answer) {
            jobs::export_task(weak, std::move(answer));
        });
}

void Tesmora::finish_pairing(const Result<void>& result)
{
    shown.pairing = false;
    if (!result) {
        show_error(result.error());
    } else {
        inputs.pairing_code_input->clear();
        if (!sync && sync_options_) start_sync_service(*sync_options_);
        if (sync) sync->request_sync();
        show_toast(std::string(theme::tr("Jumelé : synchro en cours", "Paired: syncing")));
    }
    // The job stored the code and the server's address with a connection of its own.
    read_stored_settings();
    notify();
}

void Tesmora::finish_export(const std::filesystem::path& path)
{
    auto written = import::write_export(store, path);
    if (!written) {
        show_error(written.error());
    } else {
        const std::string shown = path.string();
        show_toast(theme::tr_owned(fmt::format("{} note(s) exportée(s) : {}", *written, shown),
                                   fmt::format("{} note(s) exported: {}", *written, shown)));
    }
    notify();
}

void Tesmora::finish_import(const std::vector<std::filesystem::path>& paths)
{
    std::vector<std::string> lines;
    for (const auto& path : paths) {
        auto report = import::import_path(store, path);
        if (!report) {
            lines.push_back(theme::error_words(report.error()));
            continue;
        }
        std::string sources;
        for (const auto& source : report->sources) {
            if (!sources.empty()) sources += ", ";
            sources += source;
        }
        lines.push_back(theme::tr_owned(
            fmt::format("{} : {} créées, {} mises à jour", sources, report->created, report->updated),
            fmt::format("{}: {} created, {} updated", sources, report->created, report->updated)));
        if (report->attachments_left_out > 0)
            lines.push_back(jobs::attachments_left_out_line(report->attachments_left_out));
        for (std::size_t i = 0; i < report->errors.size() && i < 3; ++i)
            lines.push_back(report->errors[i]);
    }
    reload();
    announce_change();
    show_toast(fmt::format("{}", fmt::join(lines, " · ")));
    notify();
}

} // namespace tesmora::ui::app
