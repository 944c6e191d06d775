#include "ui/notes/note_list_column.h"

#include "remember/deadline_index.h"
#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/deadlines/deadlines_list.h"
#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/panels.h"
#include "ui/notes/note_list_model.h"
#include "ui/notes/note_list_tab.h"
#include "ui/notes/note_list_view.h"
#include "ui/notes/note_row_delegate.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <limits>
#include <unordered_set>

namespace tesmora::ui::notes {

using app::Tesmora;
using theme::PALETTE;
using theme::qtr;

namespace {

constexpr int WIDE_WIDTH = 330;

// The rows a search shows at once, more than a screen holds, and the time it may take for them;
// the rest is looked for in later turns of the event loop, a part at a time. Each part leaves room
// in its frame (16 ms) for the store's answer about the batch under way when its time is up, and
// for the frame that draws what it found.
constexpr std::size_t first_rows = 100;
constexpr auto first_rows_time = std::chrono::milliseconds(8);
constexpr auto later_rows_time = std::chrono::milliseconds(6);

} // namespace

NoteListColumn::NoteListColumn(Tesmora& view, QWidget* parent) : Screen(view, parent)
{
    setObjectName(QStringLiteral("colonne-notes"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(14, 14, 14, 10);
    header_layout->setSpacing(10);

    auto* tabs = new kit::Box(header);
    tabs->set_background(PALETTE.card_surface());
    tabs->set_radius(10);
    auto* tabs_layout = new QHBoxLayout(tabs);
    tabs_layout->setContentsMargins(3, 3, 3, 3);
    tabs_layout->setSpacing(4);
    kit::present_as(*tabs, QAccessible::PageTabList);
    notes_tab_ = new NoteListTab("onglet-notes", "notebook", tabs);
    due_tab_ = new NoteListTab("onglet-echeances", "calendar-clock", tabs);
    tabs_layout->addWidget(notes_tab_, 1);
    tabs_layout->addWidget(due_tab_, 1);
    app::on_click(notes_tab_, view, [](Tesmora& v) { v.on_notes_tab(); });
    app::on_click(due_tab_, view, [](Tesmora& v) { v.on_due_tab(); });
    header_layout->addWidget(tabs);

    title_ = kit::text_label(QString(), 17, PALETTE.text(), 700, header);
    title_->setObjectName(QStringLiteral("titre-liste"));
    title_->setContentsMargins(12, 0, 0, 0);
    header_layout->addWidget(title_);

    kit::Box* search = kit::panel_box(header);
    search_row_ = search;
    auto* search_layout = static_cast<QHBoxLayout*>(search->layout());
    search_layout->setAlignment(Qt::AlignVCenter);
    search_layout->addWidget(theme::icon("search", 14, PALETTE.muted_text(), search));
    QLineEdit* input = view.inputs.search_input;
    kit::adopt_input(input, search);
    search_input_ = input;
    input->installEventFilter(this);
    search_layout->addWidget(input, 1);
    header_layout->addWidget(search);
    column->addWidget(header);

    content_ = new QStackedWidget(this);
    list_page_ = new QWidget(content_);
    auto* list_layout = new QVBoxLayout(list_page_);
    list_layout->setContentsMargins(14, 0, 14, 0);
    list_layout->setSpacing(0);
    list_ = new NoteListView(view, list_page_);
    model_ = new NoteListModel(view, list_);
    list_->setModel(model_);
    list_->setItemDelegate(new NoteRowDelegate(view, *model_, list_));
    connect(list_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { open_row(index, false); });
    connect(list_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { open_row(index, true); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { list_state_.scroll_top = value; });
    list_layout->addWidget(list_, 1);
    empty_ = kit::text_label(QString(), 13, PALETTE.muted_text(), 400, list_page_);
    empty_->setObjectName(QStringLiteral("aucune-note"));
    // Its own margin: QLabel is a QFrame, which puts its frame's widths into its contents margins
    // at each style or parent change, so contents margins set on it do not last.
    empty_->setMargin(20);
    list_layout->addWidget(empty_);
    list_layout->addStretch(0);
    content_->addWidget(list_page_);

    deadlines_ = new deadlines::DeadlinesList(view, content_);
    content_->addWidget(deadlines_);
    column->addWidget(content_, 1);
}

QSize NoteListColumn::sizeHint() const
{
    return {WIDE_WIDTH, Screen::sizeHint().height()};
}

QSize NoteListColumn::minimumSizeHint() const
{
    return {0, Screen::minimumSizeHint().height()};
}

void NoteListColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), PALETTE.column_surface());
}

bool NoteListColumn::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are looked at: others come while the column or the view are being destroyed.
    if (watched != search_input_ || event->type() != QEvent::KeyPress)
        return Screen::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return Screen::eventFilter(watched, event);
    const bool rows = list_->isVisible() && model_->rowCount() > 0;
    switch (key->key()) {
    case Qt::Key_Down:
        if (!rows) return false;
        list_->go_to_row(0);
        list_->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!rows) return false;
        open_row(model_->index(0, 0), true);
        return true;
    default:
        return Screen::eventFilter(watched, event);
    }
}

void NoteListColumn::open_row(const QModelIndex& index, bool from_keyboard)
{
    const std::string id = index.data(NoteListModel::NoteIdRole).toString().toStdString();
    app::update_view(app::WeakView(&view()), [&id, from_keyboard](Tesmora& v) {
        v.on_open_note(id);
        if (!from_keyboard || !v.shown.narrow) return;
        v.render();
        if (v.inputs.title_input->isVisible()) v.inputs.title_input->setFocus(Qt::TabFocusReason);
    });
}

void NoteListColumn::refresh()
{
    Tesmora& v = view();
    if (narrow_ != v.shown.narrow) {
        narrow_ = v.shown.narrow;
        if (v.shown.narrow) {
            setMaximumWidth(QWIDGETSIZE_MAX);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        } else {
            setMaximumWidth(WIDE_WIDTH);
            setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        }
        updateGeometry();
    }

    const std::size_t badge = v.lists().deadline_list().badge();
    notes_tab_->set_state(!v.shown.due_tab, QStringLiteral("Notes"), 0);
    due_tab_->set_state(v.shown.due_tab, qtr("Échéances", "Due"), badge);

    title_->setVisible(!v.shown.due_tab);
    search_row_->setVisible(!v.shown.due_tab);
    if (v.shown.due_tab) {
        content_->setCurrentWidget(deadlines_);
        deadlines_->refresh();
        return;
    }
    content_->setCurrentWidget(list_page_);

    if (const std::string* tag = v.shown.list_filter.hashtag())
        title_->setText(QString::fromStdString("#" + *tag));
    else if (const std::string* path = v.shown.list_filter.folder())
        title_->setText(QString::fromStdString(*path));
    else
        title_->setText(qtr("Toutes les notes", "All notes"));
    v.inputs.search_input->setPlaceholderText(qtr("Rechercher", "Search"));
    kit::name_control(*v.inputs.search_input, qtr("Rechercher dans les notes", "Search the notes"));
    kit::name_control(*list_, qtr("Notes", "Notes"));
    empty_->setText(qtr("Aucune note", "No notes"));
    refresh_list();
}

void NoteListColumn::refresh_list()
{
    Tesmora& v = view();
    const std::string query = search_query(v.inputs.search_input->text().toStdString());
    if (ListInputs inputs{v.lists().generation(), v.shown.list_filter, query}; list_inputs_ != inputs) {
        // A query that holds the last one (typing on) over the same lists matches only notes the
        // last one matched: those alone are looked at, with those it had not looked at yet.
        const bool narrowing = filtering_ && list_inputs_ && !list_inputs_->query.empty() &&
                               list_inputs_->generation == inputs.generation &&
                               list_inputs_->filter == inputs.filter &&
                               query.find(list_inputs_->query) != std::string::npos;
        // The same filter and query over lists that changed (a reload): the rows are mostly those
        // shown, which keep their place only if they come in one piece; only the notes changed since
        // the rows were made can have moved, come or gone, and the others keep their rows.
        const bool lists_only =
            list_inputs_ && list_inputs_->filter == inputs.filter && list_inputs_->query == inputs.query;
        std::optional<std::unordered_set<std::string>> changed;
        if (lists_only) {
            if (auto ids = v.lists().changed_since(list_inputs_->generation))
                changed.emplace(std::make_move_iterator(ids->begin()), std::make_move_iterator(ids->end()));
        }
        // The same query over lists that changed by a few notes: what the last filtering found of
        // the others holds still, and only the changed ones are asked about.
        known_.reset();
        if (lists_only && changed && filtering_ && filtering_->done() && !made_ && !query.empty())
            known_.emplace(Known{model_->rows(), {}, std::move(*changed)});
        if (known_) {
            known_->passed.reserve(known_->rows->size());
            for (const std::string& id : *known_->rows)
                known_->passed.insert(id);
        }
        list_inputs_ = std::move(inputs);
        std::optional<std::vector<std::size_t>> within;
        const bool left = narrowing && !filtering_->done();
        if (narrowing) within = filtering_->may_pass();
        // The search index answers from the store: it names the notes to look at only while the
        // lists hold what the store holds, that is until another connection writes and the tick
        // reloads. Meanwhile, and for a text that many notes hold (the list then finds its first
        // rows at once), every listed note is looked at. Typing on, it is asked only while the
        // last query had notes left to look at.
        std::optional<std::unordered_set<std::string>> candidates;
        if ((!narrowing || left) && !query.empty() && v.store.data_version() == v.lists().data_version()) {
            const std::size_t at_most = std::max(v.lists().notes().size() / 16, std::size_t{1000});
            if (auto ids = v.store.search_candidates(query, at_most); ids && *ids)
                candidates.emplace(std::make_move_iterator((*ids)->begin()),
                                   std::make_move_iterator((*ids)->end()));
        }
        filtering_.emplace(v.shown.list_filter, query, v.lists().notes().size(), std::move(within),
                           std::move(candidates));
        made_.reset();
        ++filtering_turn_;
        if (lists_only)
            filter_more(std::numeric_limits<std::size_t>::max(), std::chrono::steady_clock::time_point::max(),
                        known_ ? &known_->changed : (changed ? &*changed : nullptr));
        else
            filter_more(first_rows, std::chrono::steady_clock::now() + first_rows_time);
    } else {
        // The open note's row may have changed its look.
        list_->viewport()->update();
    }
}

void NoteListColumn::filter_more(std::size_t enough, std::chrono::steady_clock::time_point until,
                                 const std::unordered_set<std::string>* changed)
{
    Tesmora& v = view();
    const auto& notes = v.lists().notes();
    if (!made_) made_.emplace();
    const auto make_rows = [&] {
        const std::vector<std::size_t>& passed = filtering_->passed();
        made_->add(notes, std::span(passed).subspan(made_->size()), until);
        return made_->size() == passed.size();
    };
    // The rows found in the last part and not made yet come first; the filtering goes on only once
    // they are, so that the rows never fall further behind than a part finds.
    bool read = true;
    if (make_rows() && !filtering_->done()) {
        NoteListHelp help;
        help.holding = [&v](std::string_view query, std::span<const records::ListedNote* const> asked) {
            return v.lists().notes_holding(query, asked);
        };
        if (known_) {
            help.known = [this](const records::ListedNote& note) -> std::optional<bool> {
                if (known_->changed.contains(note.id)) return std::nullopt;
                return known_->passed.contains(note.id);
            };
        }
        const std::size_t shown = filtering_->passed().size();
        read = filtering_->run(notes, help, enough, until);
        // A reload's filtering, done at once: the rows shown are brought to it where they differ,
        // not made again.
        if (changed && filtering_->done()) {
            made_.reset();
            show_rows(filtering_->passed(), changed);
            known_.reset();
            return;
        }
        const bool made = make_rows();
        // The rows found so far show while the rest is looked for; none found yet: the rows shown
        // stay until some are (an empty list would say that none will be).
        if (shown == 0 && !filtering_->passed().empty() && !(made && filtering_->done()))
            show_rows(made_->head(made_->size()));
    }
    if (filtering_->done() && made_->size() == filtering_->passed().size()) {
        NoteRows rows = std::move(*made_);
        made_.reset();
        show_rows(std::move(rows));
        known_.reset();
        return;
    }
    // A store that could not be read is asked again a moment later, not at every turn.
    QTimer::singleShot(read ? 0 : 1000, this, [this, turn = filtering_turn_] {
        if (turn != filtering_turn_ || !filtering_) return;
        // The lists changed meanwhile: the positions looked at are no longer theirs.
        if (!list_inputs_ || list_inputs_->generation != view().lists().generation()) {
            list_inputs_.reset();
            filtering_.reset();
            made_.reset();
            known_.reset();
            view().notify();
            return;
        }
        filter_more(std::numeric_limits<std::size_t>::max(),
                    std::chrono::steady_clock::now() + later_rows_time);
    });
}

void NoteListColumn::show_rows(std::vector<std::size_t> positions,
                               const std::unordered_set<std::string>* changed)
{
    const NoteListModel::RowsChange change = model_->show_rows(std::move(positions), changed);
    rows_shown(change.rows, change.heights);
}

void NoteListColumn::show_rows(NoteRows rows)
{
    const NoteListModel::RowsChange change = model_->show_rows(std::move(rows));
    rows_shown(change.rows, change.heights);
}

void NoteListColumn::rows_shown(bool rows, bool heights)
{
    shown_ids_ = model_->rows();
    if (rows) {
        // Other notes or another order: the list starts again from its first row.
        list_state_.item_count = shown_ids_->size();
        list_state_.scroll_top = 0;
        list_->scrollToTop();
    } else if (heights) {
        // The same notes in the same order keep the list's place; a row that gained or lost its
        // meta line has another height.
        list_->doItemsLayout();
    }
    list_->viewport()->update();

    const bool empty = shown_ids_->empty();
    list_->setVisible(!empty);
    empty_->setVisible(empty);
}

} // namespace tesmora::ui::notes
