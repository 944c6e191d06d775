// Construction of the root view: the store, the language, the nine inputs, the frame of the window,
// the first reload, the welcome note, the start-up variables, the first-run link, the tick, the sync.
#include "ui/app/tesmora.h"

#include "remember/deadline_index.h"
#include "store/database_files.h"
#include "sync/sync_handle.h"
#include "ui/app/weak_view.h"
#include "ui/body/body_editor.h"
#include "ui/jobs/note_writer.h"
#include "ui/kit/accessible.h"
#include "ui/kit/focus_order.h"
#include "ui/process/key_bindings.h"
#include "ui/shell/frame.h"
#include "ui/theme/language.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace tesmora::ui::app {

using lists::View;

namespace {

// The value of an environment variable when it is set and valid UTF-8.
std::optional<std::string> utf8_env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoded only to learn whether it decodes: the value kept is the bytes as they are.
    (void)decoder.decode(QByteArrayView(value));
    if (decoder.hasError()) return std::nullopt;
    return std::string(value);
}

bool env_set(const char* name)
{
    return std::getenv(name) != nullptr;
}

constexpr const char* welcome_fr =
    "Bienvenue dans Tesmora! #bienvenue\n\nCe qu'il fait tout seul :\n- tape # et tes hashtags se "
    "complètent\n"
    "- écris une liste n'importe comment et il propose d'en faire des tâches\n- colle une capture d'écran et "
    "gribouille dessus\n- un mot de passe dans une note? Il te demande, puis le cache\n\n- [ ] Importer mes "
    "notes Standard Notes (Réglages)\n- [ ] Brancher un autre appareil avec un code\n";
constexpr const char* welcome_en =
    "Welcome to Tesmora! #welcome\n\nWhat it does on its own:\n- type # and your hashtags autocomplete\n- "
    "write "
    "a list any way you like and it offers to turn it into tasks\n- paste a screenshot and scribble on it\n- "
    "a "
    "password in a note? It asks, then hides it\n\n- [ ] Import my Standard Notes (Settings)\n- [ ] Connect "
    "another device with a code\n";

} // namespace

Result<std::unique_ptr<Tesmora>> Tesmora::create(QWidget* parent)
{
    return create(sync::SyncOptions{}, parent);
}

Result<std::unique_ptr<Tesmora>> Tesmora::create(const sync::SyncOptions& sync_options, QWidget* parent)
{
    auto opened = store::Store::open_default();
    if (!opened) return fail(std::move(opened.error()));
    return std::unique_ptr<Tesmora>(new Tesmora(std::move(*opened), sync_options, parent));
}

Tesmora::Tesmora(store::Store opened, const sync::SyncOptions& sync_options, QWidget* parent)
    : QWidget(parent), store(std::move(opened)), lists_(store)
{
    setObjectName(QStringLiteral("tesmora"));
    // The window, as assistive technology reads it: a frame titled with the product's name.
    setWindowTitle(QStringLiteral("Tesmora"));
    kit::present_as(*this, QAccessible::Window);
    editing.opened_at = std::chrono::steady_clock::now();
    message.toast_at = editing.opened_at;
    health.data_folder_opened = store::data_folder_identity(store.dir());

    // Only a bound on memory: a connection whose cache it could not bound works as well.
    (void)store.limit_page_cache(store::Store::window_page_cache_kib);
    lang = store.meta_get("lang").value_or("auto");
    theme::set_language(lang);

    create_inputs();
    refresh_claude_link_status();

    create_frame();
    // The root view holds the keyboard focus whenever no input does (no other part of the window
    // takes it), so that its key bindings always reach it.
    setFocusPolicy(Qt::ClickFocus);
    kit::keep_focus_on_button_clicks(*this);
    create_actions();
    create_screens();

    // A large store shows the head of its lists first; the rest is read away from the UI thread.
    if (lists_.first_load(editing.open_note_id))
        start_lists_reading();
    else
        reload();
    counters.shown_word_count = static_cast<double>(counters.word_count);
    // A store that could not be read may hold notes all the same.
    if (lists_.notes().empty() && !health.lists_read_failure) write_welcome_note();
    editing.editor_shown = false;
    apply_startup_variables();
    link_claude_on_first_run();
    start_poll_loop();
    start_integrity_check();
    sync_options_ = std::make_shared<const sync::SyncOptions>(sync_options);
    start_sync_service(sync_options);
}

Tesmora::~Tesmora()
{
    // A first reading still under way stops at its next page; its lists are dropped.
    if (lists_read_stop_) lists_read_stop_->store(true);
    // Closing the window within the autosave's pause keeps what was just typed; the inputs are
    // children of the view and still alive here.
    save_open_note();
    // The sync threads' connections close before the process ends, so that the last connection
    // to close folds the write-ahead log into the database, as a clean close does.
    if (sync) sync->stop();
}

void Tesmora::create_inputs()
{
    auto line = [this]() {
        auto* input = new QLineEdit(this);
        input->hide();
        return input;
    };
    inputs.title_input = line();
    inputs.title_input->setObjectName(QStringLiteral("titre"));
    inputs.body_editor = new body::BodyEditor(this);
    inputs.body_editor->setObjectName(QStringLiteral("corps"));
    inputs.body_editor->hide();
    // What a screen reader reads of the body masks the passwords its picture hides: those of the
    // open note as stored, as the overlays do. The editor is the view's child: it never outlives it.
    body::as_body(inputs.body_editor).set_confirmed_passwords([this]() -> const std::vector<std::string>& {
        static const std::vector<std::string> none;
        const records::Note* stored = open_stored_note();
        return stored ? stored->secrets.yes : none;
    });
    inputs.search_input = line();
    inputs.search_input->setObjectName(QStringLiteral("recherche"));
    inputs.search_input->setMaxLength(longest_search_text);
    inputs.new_task_input = line();
    inputs.new_task_input->setObjectName(QStringLiteral("nouvelle-tache"));
    inputs.server_address_input = line();
    inputs.server_address_input->setObjectName(QStringLiteral("adresse-serveur"));
    read_stored_settings();
    inputs.server_address_input->setText(QString::fromStdString(stored_settings.peer_addresses));
    inputs.pairing_code_input = line();
    inputs.pairing_code_input->setObjectName(QStringLiteral("code-jumelage"));
    inputs.api_key_input = line();
    inputs.api_key_input->setObjectName(QStringLiteral("cle-api"));
    inputs.api_key_input->setEchoMode(QLineEdit::Password);
    inputs.photo_search_input = line();
    inputs.photo_search_input->setObjectName(QStringLiteral("recherche-photos"));
    inputs.photo_search_input->setMaxLength(longest_search_text);
    inputs.photo_word_input = line();
    inputs.photo_word_input->setObjectName(QStringLiteral("mot-photo"));
    set_input_placeholders();

    // The subscriptions live as long as the view: the inputs are its children.
    const WeakView weak(this);
    auto subscribe = [weak](auto handler) { return [weak, handler]() { update_view(weak, handler); }; };
    connect(inputs.photo_search_input, &QLineEdit::textChanged, this,
            subscribe([](Tesmora& v) { v.on_photo_search_changed(); }));
    connect(inputs.photo_word_input, &QLineEdit::returnPressed, this,
            subscribe([](Tesmora& v) { v.on_photo_word_enter(); }));
    connect(inputs.body_editor, &QPlainTextEdit::textChanged, this,
            subscribe([](Tesmora& v) { v.on_note_input_changed(); }));
    auto scrolled = subscribe([](Tesmora& v) { v.on_editor_scroll(); });
    connect(inputs.body_editor->verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    connect(inputs.body_editor, &QPlainTextEdit::cursorPositionChanged, this, scrolled);
    connect(inputs.title_input, &QLineEdit::textChanged, this,
            subscribe([](Tesmora& v) { v.on_note_input_changed(); }));
    connect(inputs.search_input, &QLineEdit::textChanged, this,
            subscribe([](Tesmora& v) { v.on_search_changed(); }));
    connect(inputs.new_task_input, &QLineEdit::returnPressed, this,
            subscribe([](Tesmora& v) { v.on_new_task_input(); }));
}

void Tesmora::create_actions()
{
    const WeakView weak(this);
    auto make = [&](const process::KeyBinding& binding, void (Tesmora::*handler)()) {
        auto keys = process::parse_keystroke(binding.keystroke);
        if (!keys) {
            std::fprintf(stderr, "keystroke %.*s\n", int(binding.keystroke.size()), binding.keystroke.data());
            std::abort();
        }
        auto* action = new QAction(this);
        action->setObjectName(QString::fromUtf8(binding.action.data(), qsizetype(binding.action.size())));
        action->setShortcut(*keys);
        // The key context: the binding fires while the focus lies anywhere inside the root view.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this,
                [weak, handler]() { update_view(weak, [handler](Tesmora& v) { (v.*handler)(); }); });
        addAction(action);
        return action;
    };
    new_note_action_ = make(process::KEY_BINDINGS[0], &Tesmora::on_new_note);
    focus_search_action_ = make(process::KEY_BINDINGS[1], &Tesmora::on_focus_search);
}

void Tesmora::write_welcome_note()
{
    records::Note note = records::Note::create("Tesmora", theme::is_english() ? welcome_en : welcome_fr, "");
    if (!written(store.save_note(note))) return;
    reload();
    open_note(note.id);
    shown.view = View::Notes;
}

void Tesmora::apply_startup_variables()
{
    if (auto wanted = utf8_env("TESMORA_OPEN")) {
        for (const auto& note : lists_.notes()) {
            if (note.titled && note.title.starts_with(*wanted)) {
                const std::string id = note.id; // open_note may replace the list's elements
                open_note(id);
                break;
            }
        }
    }
    if (const char* value = std::getenv("TESMORA_VIEW")) {
        const std::string_view v(value);
        if (v == "notes")
            shown.view = View::Notes;
        else if (v == "tasks")
            shown.view = View::Tasks;
        else if (v == "photos")
            shown.view = View::Photos;
        else if (v == "trash")
            shown.view = View::Trash;
        else if (v == "settings")
            shown.view = View::Settings;
    }
    if (const char* value = std::getenv("TESMORA_TAB"); value && std::string_view(value) == "due") {
        shown.due_tab = true;
        shown.view = View::Notes;
    }
    if (env_set("TESMORA_PHONE_TASKS")) editing.note_tasks_shown = true;
    if (env_set("TESMORA_AI_OPEN")) ai.ai_panel_open = true;
    if (env_set("TESMORA_SPLIT_NOW"))
        editing.opened_at = std::chrono::steady_clock::now() - std::chrono::seconds(180);
}

namespace {

// Another connection's commit appends to the write-ahead log, so a watch on the log (and on the
// folder, for a log made anew) learns of it without waking the UI thread while nothing happens. The
// glance after a change waits a tenth of a second, so that a burst of commits (an import) costs one
// reading, and the write shows within that tenth.
void watch_store_files(Tesmora& view, const std::filesystem::path& dir)
{
    auto* watch = new QFileSystemWatcher(&view);
    const QString folder = QString::fromStdString(dir.string());
    const QString db = QString::fromStdString(store::database_file(dir).string());
    const QStringList files = {db + "-wal", db + "-shm", db};
    // A path that cannot be watched is still read at the one-second tick.
    const auto follow = [watch, files]() {
        const QStringList watched = watch->files();
        for (const QString& file : files)
            if (!watched.contains(file) && QFileInfo::exists(file)) (void)watch->addPath(file);
    };
    (void)watch->addPath(folder);
    follow();
    auto* glance = new QTimer(&view);
    glance->setSingleShot(true);
    glance->setInterval(100);
    const WeakView weak(&view);
    QObject::connect(glance, &QTimer::timeout, &view, [weak]() {
        update_view(weak, [](Tesmora& v) {
            if (!v.window()->windowHandle()) return;
            // The sync service's own news wait for the tick; its writes move the data version.
            if (v.store.data_version() != v.lists().data_version()) v.poll_tick();
        });
    });
    QObject::connect(watch, &QFileSystemWatcher::fileChanged, glance, [glance, follow]() {
        // A file replaced (the log after the last connection elsewhere closed) drops out of the watch.
        follow();
        if (!glance->isActive()) glance->start();
    });
    QObject::connect(watch, &QFileSystemWatcher::directoryChanged, glance, [glance, follow]() {
        follow();
        if (!glance->isActive()) glance->start();
    });
}

} // namespace

void Tesmora::start_poll_loop()
{
    if (poll_timer_) return;
    const WeakView weak(this);
    // The tick; between two ticks the watch of the database's files tells of other connections'
    // writes.
    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(1000);
    connect(poll_timer_, &QTimer::timeout, this, [weak, timer = poll_timer_]() {
        update_view(weak, [timer](Tesmora& v) {
            // The tick belongs to a view shown in a window; one that never was has no window to draw.
            if (!v.window()->windowHandle()) {
                timer->stop();
                return;
            }
            v.poll_tick();
        });
    });
    poll_timer_->start();
    watch_store_files(*this, store.dir());
}

} // namespace tesmora::ui::app
