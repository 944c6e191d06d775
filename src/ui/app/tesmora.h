#pragma once
// The root view: the one owner of the window's state. Handlers, loops and screens read and change the
// fields below on the UI thread, then call notify(), which draws the window once per event-loop turn.

#include "analysis/lines.h"
#include "analysis/topics.h"
#include "error/result.h"
#include "records/listed_note.h"
#include "records/records.h"
#include "secrets/detect.h"
#include "store/store.h"
#include "ui/app/ai_state.h"
#include "ui/app/editing_state.h"
#include "ui/app/list_views.h"
#include "ui/app/pictures.h"
#include "ui/app/screen.h"
#include "ui/app/screen_state.h"
#include "ui/app/shared_inputs.h"
#include "ui/app/status_counters.h"
#include "ui/app/store_health.h"
#include "ui/lists/note_lists.h"
#include "ui/lists/orderings.h"
#include "ui/lists/view_state.h"
#include "ui/settings/stored_settings.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
template <typename T> class QFutureWatcher;
class QImage;
class QLineEdit;
class QPlainTextEdit;
class QSyntaxHighlighter;
class QTimer;
class QVBoxLayout;

namespace tesmora::ui::jobs {
struct NoteText;
struct NoteWritten;
class NoteWriter;
struct PendingNoteWrite;
struct SavedStrokes;
} // namespace tesmora::ui::jobs

namespace tesmora::remember {
struct DeadlineItem;
} // namespace tesmora::remember

namespace tesmora::sync {
class SyncHandle;
struct SyncOptions;
} // namespace tesmora::sync

namespace tesmora::ui::editor {
struct Banner;
} // namespace tesmora::ui::editor

namespace tesmora::ui::inline_blocks {
struct InlineBlock;
} // namespace tesmora::ui::inline_blocks

namespace tesmora::ui::scribble {
class Scribble;
} // namespace tesmora::ui::scribble

namespace tesmora::ui::shell {
class Body;
class ContentFrame;
class Drawer;
class DrawerBackdrop;
class HeaderBar;
class NavRail;
class NewNoteGlassButton;
class StatusBar;
} // namespace tesmora::ui::shell

namespace tesmora::ui::app {

struct LoadedLists;

using Instant = std::chrono::steady_clock::time_point;

// Whether the topic split is offered: 180 whole seconds have passed since the note was opened (an
// instant in the future counts as none).
bool split_offer_due(Instant opened_at, Instant now);

class Tesmora : public QWidget
{
    Q_OBJECT
public:
    // Opens the store in the default data directory and builds the view over it (the construction
    // of the window's root view), starting the sync service with `sync_options` (tests pass loopback
    // addresses). Fails only when the store cannot be opened.
    static Result<std::unique_ptr<Tesmora>> create(QWidget* parent = nullptr);
    static Result<std::unique_ptr<Tesmora>> create(const sync::SyncOptions& sync_options,
                                                   QWidget* parent = nullptr);
    ~Tesmora() override;

    // Draws the window again at the next turn of the event loop; several calls make one render.
    void notify();
    // Brings every shown part of the window up to date with the state, at once.
    void render();
    // How many times the window has handed its freed heap back to the system: each time it went
    // quiet after drawing another screen, other lists or another search.
    uint64_t heap_hand_backs() const;
    // How many frames the view has made (render() calls) since it was made.
    uint64_t renders() const { return renders_; }
    // Sets the one transient message; the caller asks for the frame.
    void show_toast(std::string text);
    // A failure as the toast: its message, with a cause the user can act on said in their words.
    void show_error(const Error& error);
    // Whether a write went through; when it did not, its error is the toast, as every handler that
    // cannot go on shows a failed write. The handler then stops or goes on as it needs.
    template <typename T> bool written(const Result<T>& result)
    {
        if (result) return true;
        show_error(result.error());
        return false;
    }

    Screen* screen(Panel panel) const;

    // --- lists (reload.cpp)
    // What the window keeps of the store, for the screens to read.
    const lists::NoteLists& lists() const { return lists_; }
    // Reads what changed in the store since the last reload into the lists (everything the first
    // time); the lists are then what reading the whole store gives.
    void reload();

    // --- the open note (note_cycle.cpp)
    void open_note(const std::string& id);
    // False when the open note's edits could not be written: they stay in the editor, still
    // dirty, and the next save tries again.
    bool save_open_note();
    void wait_for_note_write();
    // Whether a write of the open note's text is under way on the writer's thread.
    bool note_write_under_way() const { return note_write_ != nullptr; }
    // Whether the writer's thread is done with the write under way (true when none is); its
    // outcome is still to be taken into the view.
    bool note_write_finished() const;
    void new_note();
    std::string editor_body() const;

    // --- the open note's text (editor_text.cpp, paste_image.cpp)
    std::string add_placeholder_lines(const std::string& body);
    std::optional<std::pair<uint32_t, uint32_t>> image_size(const std::string& image_id);

    // --- photos and the timeline (cached_image.cpp, jump_to_month.cpp)
    // The displayed picture of a photo, decoded to cover `shown` device pixels (empty: whole
    // picture); null when its file cannot be read or decoded.
    std::shared_ptr<const QImage> cached_image(const records::ImageInfo& image, QSize shown = QSize());
    // Scrolls the timeline so that the row at `row` stands at the top.
    void on_jump_to_month(std::size_t row);

    // --- photos: the viewer, photo words and the drawing view
    void on_open_photo(const std::string& image_id);
    void on_scribble_image(const std::string& image_id);
    void ask_photo_words(const std::string& image_id);
    void on_close_photo();
    void on_open_photo_note(const std::string& note_id);
    void on_remove_photo_word(const std::string& image_id, const std::string& word);
    // The model's words for a photo (photo_word_handlers.cpp); the key leaves ai.ai_in_flight first.
    void finish_photo_words(const std::string& key, const std::string& image_id,
                            const Result<std::vector<std::string>>& result);
    void finish_strokes_save(const std::string& image_id, const Result<jobs::SavedStrokes>& result);

    // The editor box's measured width, none before its first measurement.
    std::optional<float> editor_width() const;
    void set_editor_body(const std::string& body);
    // Puts a merge of the inputs' text with the stored one into them, as no edit; the cursor, the
    // selection and the scroll stay on their lines, line n of the editor's body standing at
    // `ours_lines[n]` of the merged body. The one thing it may add, the empty last line the user
    // was writing on when the merge took its line break, is an edit to be saved.
    void show_merged_text(const std::string& title, const std::string& body,
                          const std::vector<std::size_t>& ours_lines);
    // A pasted picture's line goes into the editor at once; its files and record are written away
    // from the UI thread (paste_picture_task.h), and finish_paste takes the outcome in: the lists
    // read the new photo, or the line leaves the editor and the toast says why.
    bool paste_image();
    void finish_paste(const std::string& image_id, const Result<void>& result);
    void refresh_placeholder_lines();

    // --- the editor's suggestion banners and inline blocks (banners.cpp, banner_handlers.cpp,
    // inline_blocks.cpp, secret_handlers.cpp)
    // The banners the editor pane shows for the open note, in their order.
    std::vector<editor::Banner> render_banners() const;
    // The photo blocks, secret overlays, copy buttons and split markers over the body editor,
    // placed in the coordinates of the editor box from the editor's current layout.
    std::vector<inline_blocks::InlineBlock> render_inline_blocks();
    // Records the user's answer about a detected value: hidden (a password) or not secret.
    void answer_password_banner(const std::string& value, bool hide);
    // `first_line` and `end_line` are the run the banner showed, in lines of the stored body.
    void on_bullets_to_tasks(std::size_t first_line, std::size_t end_line);
    void on_copy_password(const std::string& value);
    void on_copy_secret_field(const std::string& value, const std::string& label);
    void on_secret_hover(const std::string& digest, bool hovered);

    // --- notes and trash (note_handlers.cpp, trash_handlers.cpp)
    void on_open_note(const std::string& id);
    void on_open_card(const std::string& id);
    void on_notes_tab();
    void on_due_tab();
    void on_show_note_tasks();
    void on_show_note_text();
    void on_tasks_filter_todo();
    void on_tasks_filter_done();
    void on_tasks_filter_all();
    void on_toggle_pin();
    void on_ask_trash_note();
    void on_cancel_trash_note();
    void on_trash_note();
    void on_restore_note(const std::string& id);
    void on_ask_purge_note(const std::string& id);
    void on_purge_note(const std::string& id);
    void on_cancel_purge_note();
    void on_ask_empty_trash();
    void on_empty_trash();
    void on_cancel_empty_trash();

    // --- task lines (task_handlers.cpp)
    void toggle_task(const std::string& note_id, std::size_t line);
    void mark_all_tasks_done(const std::string& note_id);
    // False when the task was not stored (the reason is shown).
    bool add_task(const std::string& text);
    // A task row of the tasks view or a deadline's checkbox: `line` is a line of the listed body.
    void on_toggle_task(const std::string& note_id, std::size_t line);
    // A row of the open note's own task list: `line` is a line of the editor's text.
    void on_toggle_note_task(std::size_t line);
    void on_mark_all_done(const std::string& note_id);

    // --- remembered points, the AI panel and the deadlines tab (point_handlers.cpp,
    // analysis_handlers.cpp, deadline_handlers.cpp)
    // The open note's points that are neither done nor snoozed, in stored order.
    std::vector<records::Point> visible_points(const std::string& note_id) const;
    // Writes (or, without a state, removes) a point's mark; a failed write keeps the old mark and
    // says nothing. Redraws.
    void mark_point(const std::string& key, std::optional<std::string_view> state);
    void on_mark_point_done(const std::string& key);
    void on_snooze_point(const std::string& key);
    void on_close_ai_panel();
    void on_toggle_ai_panel(const std::string& signature);
    void on_check_due_item(const remember::DeadlineItem& item);
    void on_open_due_item(const std::string& note_id);
    void on_find_deadlines();
    void request_note_analysis();
    bool analysis_still_wanted(uint64_t counter, const std::string& note_id) const;
    void mark_analysis_started(const std::string& note_id);
    void finish_note_analysis(const std::string& note_id, const Result<bool>& result);
    void finish_recent_deadlines(const Result<uint32_t>& result);

    // --- loops (loops.cpp)
    void poll_tick();
    bool ease_counter_step();
    void autosave_if_unchanged(uint64_t generation);

    // --- actions and input subscriptions (input_handlers.cpp)
    void on_new_note();
    void on_focus_search();
    // Typed into, a long text is analysed again once the typing pauses, not at every keystroke;
    // until then the analysis, the note's task rows and the inline blocks stand on the text before.
    bool editor_analysis_pending() const;
    void on_drawer_dismiss();

    // --- navigation (navigation_handlers.cpp)
    void on_show_timeline();
    void on_show_all_notes();
    void on_show_tasks();
    void on_show_photos();
    void on_filter_folder(const std::string& path);
    void on_filter_hashtag(const std::string& tag);
    void on_show_trash();
    void on_show_settings();
    void on_toggle_drawer();
    void on_close_drawer();
    void on_back_to_list();

    // --- sync service and MCP link (services.cpp)
    void announce_change();
    std::string render_sync_status() const;

    // --- settings and the continuations of their tasks (settings_handlers.cpp)
    void on_set_language(const std::string& value);
    void on_set_icon(const std::string& value);
    void on_link_claude();
    void on_copy_command(const std::string& command);
    void on_sync_now();
    void on_unpair();
    void on_pair();
    void on_save_api_key();
    void on_import();
    void on_export();
    void finish_pairing(const Result<void>& result);
    void finish_export(const std::filesystem::path& path);
    void finish_import(const std::vector<std::filesystem::path>& paths);

    // The window's connection to the store. The lists (lists()) keep what the screens show and
    // count of each note, not its body: a screen that shows a body reads it from the store
    // (NoteLists::stored_note).
    store::Store store;
    uint64_t sync_state = 0;
    // The running sync service; empty until construction starts it.
    std::unique_ptr<sync::SyncHandle> sync;
    std::string lang;

    // The screen, its selection and the layout (screen_state.h)
    ScreenState shown;

    // Whether the Claude clients were found, for the settings' link card.
    bool claude_desktop_found = false;
    bool claude_code_found = false;

    // The open note and the editor (editing_state.h)
    EditingState editing;

    // The suggestion banners dismissed, for the life of the window (editing_state.h)
    BannerDismissals dismissals;

    // The requests to the model (ai_state.h)
    AiState ai;

    // What the status bar shows (status_counters.h)
    StatusCounters counters;
    TransientMessage message;

    // The list screens' rows and places (list_views.h), the pictures (pictures.h), what was found
    // wrong with the store (store_health.h)
    ListViews list_views;
    Pictures pictures;
    StoreHealth health;

    // The nine inputs, created once (shared_inputs.h).
    SharedInputs inputs;

    // What the settings screen shows of the stored settings, read again after every reading of
    // the lists and every write of a setting (read_stored_settings).
    settings::StoredSettings stored_settings;

    // The open note as the store last gave it, or as this view last wrote it; null when no note
    // is open. Its secrets' marks are what the banners and overlays read.
    const records::Note* open_stored_note() const { return open_record_ ? &*open_record_ : nullptr; }

protected:
    // Closing the window writes the open note's edits first; when they cannot be written, the
    // window asks before it lets them go and stays open unless the user chooses to lose them
    // (closing.cpp).
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Tesmora(store::Store opened, const sync::SyncOptions& sync_options, QWidget* parent);

    // Puts a screen into the content area; the view owns it from then on.
    void install_screen(Panel panel, Screen* screen);

    // --- lists (reload.cpp)
    // The lists after this view wrote the one note `id`.
    void reload_note(const std::string& id);
    // After a reading: what it could not read as the toast, the open note read again, the
    // counters brought up to the lists.
    void took_reading(const std::optional<std::string>& failure,
                      std::chrono::steady_clock::time_point started);
    void update_counters();

    // --- the open note (note_cycle.cpp)
    void show_note_in_editor(const std::string& title, const std::string& body);
    // The open note as stored now, written elsewhere, in place of the inputs' text, which holds no
    // edits (editor_text.cpp): the cursor, the selection and the scroll stay with their lines.
    void follow_stored_text(const std::string& title, const std::string& body);
    // The autosave: the open note's text goes to the writer's thread; its outcome is taken into
    // the view on the UI thread (finish_note_write), or at once by a save that waits for it.
    void start_note_write();
    void finish_note_write(uint64_t number);
    // The open note's text as the editor holds it.
    jobs::NoteText open_note_text() const;
    // Takes a write of the open note's text, made when the edits stood at `generation`, into the
    // lists; false (with the reason in the toast and a retry planned) when it failed.
    bool take_note_written(Result<jobs::NoteWritten> written, uint64_t generation);
    void on_editor_changed();

    // --- photos: the viewer, photo words and the drawing view
    // The viewer (photo_handlers.cpp): opening it empties the word input and gives it the focus.
    void open_photo(const std::string& image_id);
    void add_photo_words();
    // The drawing view (scribble_handlers.cpp). An open drawing view is never replaced: its
    // strokes stay until it is done or closed. Its strokes are saved away from the UI thread; the
    // view stays open, busy, until finish_strokes_save says how it went.
    void open_scribble(const std::string& image_id);
    void on_scribble_event(scribble::Scribble& view,
                           const std::optional<std::vector<records::Stroke>>& event);

    // --- the open note's text (editor_text.cpp)
    void analyse_editor_text();
    void copy_with_toast(const std::string& text, const std::string& label);

    // --- the editor's suggestion banners (banner_handlers.cpp)
    void on_dismiss_image_banner();
    void on_password_banner_yes(const std::string& value);
    void on_password_banner_no(const std::string& value);
    void on_dismiss_bullets_banner(const std::string& note_id, std::size_t first_line);
    void on_dismiss_split_banner(const std::string& note_id);
    void on_split_topics();
    // After an edit of the body by the user: an undo or redo of the split's step takes its notes
    // away or brings them back.
    void follow_split_step();

    // --- the AI panel (analysis_handlers.cpp)
    // A failed analysis or search: ai.ai_error and the toast say what failed, in the interface language.
    void say_analysis_failure(const Error& error);
    // ai.ai_error in the interface language again, after a switch.
    void say_analysis_failure_again();

    // --- the data folder (data_folder.cpp): gone or replaced, it sets health.data_folder_gone.
    void check_data_folder();

    // --- actions and input subscriptions (input_handlers.cpp)
    void on_note_input_changed();
    // In analyse_editor_text: true when the analysis waits for the pause in the typing.
    bool analysis_waits_for_pause();
    void on_search_changed();
    void on_photo_search_changed();
    void on_photo_word_enter();
    void on_new_task_input();
    void on_editor_scroll();

    // --- navigation (navigation_handlers.cpp)
    // The notes screen with the list under `filter` in front.
    void show_note_list(lists::ListFilter filter);

    // --- the database's check at start (integrity_report.cpp)
    // The check runs away from the UI thread once the window is built; what it found wrong stays
    // in health.integrity_problems once it ended, and the window tells the user how to save what
    // still reads.
    void start_integrity_check();
    void finish_integrity_check(const Result<std::vector<std::string>>& found);

    // --- settings (settings_handlers.cpp)
    // The text inputs' placeholders in the interface language: at construction and on a switch.
    void set_input_placeholders();

    // lists_loading.cpp: the lists read away from the UI thread in place of the head (lists_loading.cpp).
    void finish_lists_reading(const std::shared_ptr<LoadedLists>& loaded);

    // note_cycle.cpp: the autosave's writer, the write under way and the writes started
    std::unique_ptr<jobs::NoteWriter> note_writer_;
    QFutureWatcher<void>* note_write_watcher_ = nullptr;
    std::unique_ptr<jobs::PendingNoteWrite> note_write_;
    uint64_t note_writes_started_ = 0;
    // The open note as stored (see open_stored_note), and reading it again after a reload that
    // may have changed it.
    std::optional<records::Note> open_record_;
    void read_open_record();

    // scribble_handlers.cpp
    void close_scribble();

    // closing.cpp: the question asked when the edits could not be written, and the user's choice to
    // close all the same.
    void ask_before_losing_edits();
    QPointer<QWidget> close_question_;
    bool close_without_saving_ = false;

    // construction.cpp
    void create_inputs();
    void create_frame();
    void create_actions();
    void write_welcome_note();
    void apply_startup_variables();
    void start_poll_loop();
    // screens.cpp
    void create_screens();
    // services.cpp
    void refresh_claude_link_status();
    void read_stored_settings();
    void link_claude_on_first_run();
    void start_sync_service(const sync::SyncOptions& options);
    uint64_t sync_changes_seen() const;
    // render.cpp
    void apply_layout();
    void show_content();

    void start_counter_easing();

    // The secrets found in the editor text the inline blocks were last built over.
    std::string secrets_text_;
    std::vector<secrets::SecretHit> secrets_hits_;

    // The lists (reload.cpp, lists_loading.cpp). The whole reading of a large store's lists at
    // its first load runs away from the UI thread (see NoteLists::first_load); `lists_read_stop_`
    // stops it when the window goes first.
    lists::NoteLists lists_;
    void reload_lists(bool own_writes_stay);
    void start_lists_reading();
    Instant lists_read_started_;
    std::shared_ptr<std::atomic<bool>> lists_read_stop_;

    std::array<QPointer<Screen>, PANEL_COUNT> screens_{};
    // What the sync service was started with, for a restart after pairing when none runs.
    std::shared_ptr<const sync::SyncOptions> sync_options_;
    bool render_pending_ = false;
    uint64_t renders_ = 0;
    bool poll_loop_started_ = false;

    QVBoxLayout* root_layout_ = nullptr;
    shell::HeaderBar* header_ = nullptr;
    shell::Body* body_ = nullptr;
    shell::NavRail* rail_ = nullptr;
    QWidget* content_column_ = nullptr;
    shell::ContentFrame* content_frame_ = nullptr;
    shell::StatusBar* status_bar_ = nullptr;
    shell::NewNoteGlassButton* new_note_button_ = nullptr;
    shell::DrawerBackdrop* drawer_backdrop_ = nullptr;
    shell::Drawer* drawer_ = nullptr;
    QTimer* poll_timer_ = nullptr;
    // What the last tick saw of what a frame shows and no handler asks a frame for when it changes:
    // the sync service's status, and the minute of the clock (the times and due states shown).
    struct Ticked
    {
        std::string sync_status;
        int64_t minute = -1;
        bool operator==(const Ticked&) const = default;
    };
    Ticked ticked_;
    QTimer* easing_timer_ = nullptr;
    QTimer* typing_pause_ = nullptr;
    // What the last render drew: another screen, other lists or another search leave freed
    // temporaries (rows, pages, lists searched) that the heap would keep resident.
    struct Drawn
    {
        int view = -1;
        bool due_tab = false;
        int64_t data_version = -1;
        QString search;
        bool operator==(const Drawn&) const = default;
    };
    Drawn drawn_;
    QTimer* quiet_timer_ = nullptr;
    std::shared_ptr<std::atomic<uint64_t>> heap_hand_backs_ = std::make_shared<std::atomic<uint64_t>>(0);
    // Hands the freed heap back once the window has drawn nothing new for a while.
    void hand_back_heap_when_quiet();
    bool typing_ = false;
    QAction* new_note_action_ = nullptr;
    QAction* focus_search_action_ = nullptr;

    friend class shell::Body;
    friend class shell::Drawer;
};

} // namespace tesmora::ui::app
