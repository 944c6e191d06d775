#include "ui/editor/editor_pane.h"

#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/body/body_editor.h"
#include "ui/editor/ai_corner.h"
#include "ui/editor/editor_labels.h"
#include "ui/editor/suggestion_banners.h"
#include "ui/inline/inline_block.h"
#include "ui/inline/inline_layer.h"
#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/panels.h"
#include "ui/kit/scrolling.h"
#include "ui/tags/hashtag_completion.h"
#include "ui/tasks/note_task_list.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace tesmora::ui::editor {

using app::Tesmora;
using app::WeakView;
using kit::Box;
using kit::ElidedLabel;
using theme::PALETTE;
using theme::qtr;

namespace {

// The framed icon buttons of the header line: 4 px around a 14 px icon, hover background entry 7.
kit::Box* header_icon_button(const char* id, theme::IconView* icon, QWidget* parent)
{
    auto* button = new kit::Box(parent);
    button->setObjectName(QString::fromLatin1(id));
    button->set_radius(6);
    button->set_hover_background(PALETTE.hover());
    button->set_clickable(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(icon);
    return button;
}

QLabel* button_label(kit::Box* button)
{
    return button->findChild<QLabel*>();
}

void make_transparent(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    widget->setPalette(palette);
}

} // namespace

// The editor box in the column, reaching `gutter` px left of the column's content into its margin:
// the split markers' scissors stand there, 24 px left of the text, while the body editor inside the
// box (inset by the gutter) keeps the text in line with the title.
class GutterItem : public QWidgetItem
{
public:
    using QWidgetItem::QWidgetItem;
    void setGeometry(const QRect& rect) override
    {
        QWidgetItem::setGeometry(rect.adjusted(-gutter, 0, 0, 0));
    }
    int gutter = 0;
};

EditorPane::EditorPane(Tesmora& view, QWidget* parent) : Screen(view, parent)
{
    setObjectName(QStringLiteral("editeur"));
    pages_ = new QStackedLayout(this);
    pages_->addWidget(build_empty_state());
    pages_->addWidget(build_note_page());

    body::BodyEditor& body = body::as_body(view.inputs.body_editor);
    body.set_completion_provider(std::make_shared<tags::HashtagCompletion>(view.lists().known_tags()));
    body.set_paste_handler([weak = WeakView(&view)]() { return weak ? weak->paste_image() : false; });
}

QWidget* EditorPane::build_empty_state()
{
    empty_ = new QWidget(this);
    auto* layout = new QVBoxLayout(empty_);
    layout->setSpacing(12);
    layout->addStretch(1);
    empty_text_ = kit::text_label(QString(), theme::theme().font_size, PALETTE.muted_text(), 400, empty_);
    empty_text_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_text_, 0, Qt::AlignHCenter);
    kit::Box* create = kit::text_button("vide-nouvelle", QString(), true, empty_);
    new_note_label_ = button_label(create);
    app::on_click(create, view(), [](Tesmora& v) { v.on_new_note(); });
    layout->addWidget(create, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return empty_;
}

QWidget* EditorPane::build_header()
{
    auto* header = new QWidget(note_page_);
    header->setMinimumHeight(30);
    auto* row = new QHBoxLayout(header);
    header_row_ = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    folder_icon_ = theme::icon("folder", 13, PALETTE.muted_text(), header);
    folder_label_ = new kit::ElidedLabel(QString(), 12, PALETTE.muted_text(), 400, header);
    folder_label_->setObjectName(QStringLiteral("dossier-note"));
    dot_ = kit::text_label(QStringLiteral("·"), 12, PALETTE.muted_text(), 400, header);
    // When the line is short of room the folder and the date give way alike, each cut with "…";
    // the time of day is never cut. Neither has a stretch factor: the layout would shrink the one
    // with a stretch to nothing before it takes a pixel from the other.
    edited_label_ = new kit::ElidedLabel(QString(), 12, PALETTE.muted_text(), 400, header);
    edited_label_->setObjectName(QStringLiteral("modifiee-note"));
    edited_label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    edited_label_->set_kept_end(EDITED_TIME_CHARS);
    pin_icon_ = theme::icon("pin", 14, PALETTE.dim_icon());
    pin_ = header_icon_button("epingler", pin_icon_, header);
    delete_ = header_icon_button("supprimer", theme::icon("trash", 14, PALETTE.dim_icon()), header);
    question_ = new kit::ElidedLabel(QString(), 12, PALETTE.red(), 400, header);
    confirm_yes_ = kit::text_button("supprimer-oui", QString(), false, header);
    kit::set_text_color(button_label(confirm_yes_), PALETTE.red());
    confirm_no_ = kit::text_button("supprimer-non", QString(), false, header);

    row->addWidget(folder_icon_);
    row->addWidget(folder_label_);
    row->addWidget(dot_);
    row->addWidget(edited_label_);
    row->addWidget(pin_);
    row->addWidget(delete_);
    row->addWidget(question_, 1);
    row->addWidget(confirm_yes_);
    row->addWidget(confirm_no_);

    app::on_click(pin_, view(), [](Tesmora& v) { v.on_toggle_pin(); });
    app::on_click(delete_, view(), [](Tesmora& v) { v.on_ask_trash_note(); });
    app::on_click(confirm_yes_, view(), [](Tesmora& v) { v.on_trash_note(); });
    app::on_click(confirm_no_, view(), [](Tesmora& v) { v.on_cancel_trash_note(); });
    return header;
}

QWidget* EditorPane::build_note_page()
{
    note_page_ = new QWidget(this);
    column_ = new QVBoxLayout(note_page_);
    column_->setSpacing(10);
    column_->addWidget(build_header());

    QLineEdit* title = view().inputs.title_input;
    kit::adopt_input(title, note_page_);
    make_transparent(title);
    kit::set_font_px(title, 26, 700);
    title->setFixedHeight(36);
    column_->addWidget(title);
    banners_ = new SuggestionBanners(view(), note_page_);
    column_->addWidget(banners_);

    // The editor box: the body editor fills it; its bounds are what the photos are counted against.
    editor_box_ = new QWidget(note_page_);
    editor_box_->setObjectName(QStringLiteral("zone-editeur"));
    editor_box_->setMinimumHeight(120);
    kit::set_font_px(editor_box_, 15);
    auto* box_layout = new QVBoxLayout(editor_box_);
    box_layout->setContentsMargins(0, 0, 0, 0);
    body::BodyEditor& body = body::as_body(view().inputs.body_editor);
    body.setParent(editor_box_);
    make_transparent(&body);
    make_transparent(body.viewport());
    kit::add_overlay_scroll_bar(body);
    QPalette palette = body.palette();
    palette.setColor(QPalette::Text, PALETTE.secondary_text());
    palette.setColor(QPalette::PlaceholderText, PALETTE.muted_text());
    body.setPalette(palette);
    body.show();
    box_layout->addWidget(&body);
    inline_layer_ = new inline_blocks::InlineLayer(view(), body, editor_box_);
    editor_box_->installEventFilter(this);
    note_tasks_ = new tasks::NoteTaskList(view(), note_page_);
    column_->addWidget(note_tasks_->switch_row());
    editor_item_ = new GutterItem(editor_box_);
    column_->addItem(editor_item_);
    column_->setStretch(column_->count() - 1, 1);
    column_->addWidget(note_tasks_->container());
    ai_corner_ = new AiCorner(view(), note_page_);
    return note_page_;
}

void EditorPane::show_header(const Tesmora& v, const records::ListedNote& note)
{
    const bool confirming = v.shown.confirm_trash_note;
    const bool opening = confirming && !confirming_shown_;
    const bool closing = !confirming && confirming_shown_;
    confirming_shown_ = confirming;
    if (opening) {
        before_confirm_.clear();
        if (QWidget* focused = QApplication::focusWidget(); focused && window()->isAncestorOf(focused))
            before_confirm_.remember(*focused);
    }
    if (confirming) {
        question_->set_text(qtr("Mettre à la corbeille?", "Move to trash?"));
        button_label(confirm_yes_)->setText(qtr("Oui", "Yes"));
        button_label(confirm_no_)->setText(qtr("Annuler", "Cancel"));
        // Both answers say what they answer.
        kit::set_spoken_target(*confirm_yes_, QString::fromStdString(note.title));
        kit::set_spoken_target(*confirm_no_, QString::fromStdString(note.title));
    } else {
        folder_label_->set_text(QString::fromStdString(folder_label(note.folder)));
        // The whole path, which the header may cut.
        kit::name_control(*folder_label_,
                          note.folder.empty()
                              ? qtr("Aucun dossier", "No folder")
                              : qtr("Dossier : %1", "Folder: %1").arg(QString::fromStdString(note.folder)));
        edited_label_->set_text(QString::fromStdString(edited_label(note.modified, records::now_millis())));
    }
    // What shows comes first, so that the focus never stands on a hidden control meanwhile: Qt would
    // hand it on to the next one.
    const std::array<QWidget*, 3> question{question_, confirm_yes_, confirm_no_};
    const std::array<QWidget*, 5> line{folder_icon_, folder_label_, dot_, edited_label_, delete_};
    for (QWidget* part : question)
        if (confirming) part->show();
    for (QWidget* part : line)
        if (!confirming) part->show();
    // The answers take the focus: a second Space or Enter answers, it does not act on what lay under.
    if (opening) kit::give_focus(*confirm_yes_);
    if (closing) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused == confirm_yes_ || focused == confirm_no_ || focused == window()) {
            if (!before_confirm_.give_back()) kit::give_focus(*delete_);
        }
        before_confirm_.clear();
    }
    for (QWidget* part : question)
        if (!confirming) part->hide();
    for (QWidget* part : line)
        if (confirming) part->hide();
}

void EditorPane::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && view().shown.confirm_trash_note) {
        event->accept();
        app::update_view(WeakView(&view()), [](Tesmora& v) { v.on_cancel_trash_note(); });
        return;
    }
    Screen::keyPressEvent(event);
}

QSize EditorPane::minimumSizeHint() const
{
    return {0, Screen::minimumSizeHint().height()};
}

bool EditorPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_box_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)) {
        if (event->type() == QEvent::Resize) inline_layer_->fit_to_box();
        measure_editor_box();
    }
    return Screen::eventFilter(watched, event);
}

void EditorPane::measure_editor_box()
{
    if (!editor_box_->isVisible()) return;
    // The body editor's bounds: the box also holds the split markers' gutter, left of the text.
    const QWidget& body = *view().inputs.body_editor;
    const QRectF bounds(QPointF(body.mapTo(window(), QPoint(0, 0))), QSizeF(body.size()));
    auto& cell = *view().list_views.editor_bounds_cell;
    if (cell && *cell == bounds) return;
    const bool width_changed = !cell || cell->width() != bounds.width();
    cell = bounds;
    if (width_changed) view().editing.editor_width_changed = true;
    view().notify();
}

void EditorPane::refresh()
{
    Tesmora& v = view();
    const records::ListedNote* note =
        v.editing.open_note_id ? v.lists().listed(*v.editing.open_note_id) : nullptr;
    if (!note) {
        // The note went (into the trash) with the focus in it: the focus goes to the control before
        // it, the notes list, not to the empty page's new-note button, which Qt would pick.
        if (note_page_->isVisible() && note_page_->isAncestorOf(QApplication::focusWidget())) {
            if (QWidget* near = kit::control_near(*window(), *note_page_)) kit::give_focus(*near);
        }
        confirming_shown_ = false;
        before_confirm_.clear();
        empty_text_->setText(
            qtr("Choisis une note ou crée-en une (Ctrl+N)", "Pick a note or create one (Ctrl+N)"));
        new_note_label_->setText(qtr("Nouvelle note", "New note"));
        pages_->setCurrentWidget(empty_);
        ai_corner_->clear();
        banners_->show_banners({});
        inline_layer_->show_blocks({});
        return;
    }
    pages_->setCurrentWidget(note_page_);
    // While the task list takes its place the editor is only hidden: its text, cursor and scroll stay.
    const bool tasks_replace_text = note_tasks_->refresh();
    editor_box_->setVisible(!tasks_replace_text);
    column_->setStretchFactor(note_tasks_->container(), tasks_replace_text ? 1 : 0);
    banners_->show_banners(v.render_banners());
    // While a long text waits for its analysis the blocks follow their text on their own.
    if (tasks_replace_text || !v.editor_analysis_pending())
        inline_layer_->show_blocks(tasks_replace_text ? std::vector<inline_blocks::InlineBlock>{}
                                                      : v.render_inline_blocks());

    if (v.editing.editor_width_changed) {
        v.editing.editor_width_changed = false;
        QTimer::singleShot(0, &v, [weak = WeakView(&v)]() {
            app::update_view(weak, [](Tesmora& view) { view.refresh_placeholder_lines(); });
        });
    }

    if (v.shown.narrow)
        column_->setContentsMargins(16, 12, 16, 10);
    else
        column_->setContentsMargins(28, 18, 28, 10);
    // The split markers' scissors stand 24 px left of the text, in the column's margin: the editor
    // box reaches that far into it (the narrow margin's width at most) and keeps the body editor
    // where the text always was.
    const int gutter = v.shown.narrow ? 16 : 24;
    if (editor_item_->gutter != gutter) {
        editor_item_->gutter = gutter;
        editor_box_->layout()->setContentsMargins(gutter, 0, 0, 0);
        column_->invalidate();
    }

    show_header(v, *note);
    // The floating AI button must never cover the end of the header line.
    const bool ai_button = ai_corner_->refresh(note->id);
    header_row_->setContentsMargins(0, 0, ai_button ? (v.shown.narrow ? 56 : 44) : 0, 0);

    pin_icon_->set_name(note->pinned ? "pin-off" : "pin");
    pin_->set_names(note->pinned ? "Désépingler" : "Épingler", note->pinned ? "Unpin" : "Pin");
    delete_->set_names("Mettre à la corbeille", "Move to trash");
    kit::name_control(*v.inputs.title_input, qtr("Titre de la note", "Note title"));
    kit::name_control(*v.inputs.body_editor, qtr("Texte de la note", "Note text"));
    kit::describe_control(
        *v.inputs.body_editor,
        qtr("Tab passe au contrôle suivant, Maj+Tab au précédent. En écrivant sur une ligne "
            "de liste, Tab la décale et Maj+Tab la ramène ; Ctrl+Tab sort toujours.",
            "Tab moves to the next control, Shift+Tab to the previous one. While writing on "
            "a list line, Tab indents it and Shift+Tab brings it back; Ctrl+Tab always "
            "leaves."));
    pin_icon_->set_color(note->pinned ? PALETTE.amber() : PALETTE.dim_icon());
}

} // namespace tesmora::ui::editor
