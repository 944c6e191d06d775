// The photo screens as a screen reader reads them, in French and in English: a grid cell by its
// note and its words, the photo search field by what it searches, the drawing view's chosen tool,
// width and colour as the checked ones of their sets, and nothing of what the viewer or the drawing
// view covers while it is open.
#include "photos_fixture.h"

#include "ui/accessible_tree.h"

#include <QLineEdit>

#include <algorithm>

namespace tesmora::ui::app::testing {
namespace {

using ui::testing::accessible;

struct Language
{
    const char* lang;
    bool english;
};
constexpr Language LANGUAGES[] = {{"fr", false}, {"en", true}};

QString pick(const Language& language, const char* fr, const char* en)
{
    return QString::fromUtf8(language.english ? en : fr);
}

class AccessiblePhotos : public PhotosTest
{
protected:
    // Whether the object stands for `overlay` or for something inside it.
    static bool inside(QAccessibleInterface* node, QWidget* overlay)
    {
        auto* widget = qobject_cast<QWidget*>(node->object());
        return widget && (widget == overlay || overlay->isAncestorOf(widget));
    }
};

TEST_F(AccessiblePhotos, ACellIsReadByItsNoteAndItsWordsAndTheSearchFieldByWhatItSearches)
{
    const records::Note site = add_note("Chantier", "avant");
    add_photo(site, 400, 300, {"mur", "brique"});
    for (const Language& language : LANGUAGES) {
        SCOPED_TRACE(language.lang);
        Tesmora& v = open_view();
        v.on_set_language(language.lang);
        v.on_show_photos();
        v.render();
        settle();
        QWidget* cell = element("vignette-0");
        ASSERT_NE(cell, nullptr);
        QAccessibleInterface* read = accessible(*cell);
        EXPECT_EQ(read->role(), QAccessible::Button);
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(),
                  pick(language, "Photo de la note «\u00a0Chantier\u00a0», mots : #mur #brique",
                       "Photo of the note “Chantier”, words: #mur #brique")
                      .toStdString());
        QAccessibleInterface* search = accessible(*v.inputs.photo_search_input);
        EXPECT_EQ(search->role(), QAccessible::EditableText);
        EXPECT_EQ(search->text(QAccessible::Name).toStdString(),
                  pick(language, "Chercher dans les photos", "Search the photos").toStdString());
        close_view();
    }
}

TEST_F(AccessiblePhotos, TheChosenToolWidthAndColourAreTheCheckedOnesOfTheirSets)
{
    const records::Note note = add_note("Chantier", "avant");
    const records::ImageInfo photo = add_photo(note);
    Tesmora& v = open_view();
    v.on_show_photos();
    settle();
    v.on_scribble_image(photo.id);
    ASSERT_TRUE(drawing_shown());
    const auto checked = [&](const char* id) {
        QWidget* found = element(id);
        EXPECT_NE(found, nullptr) << id;
        if (!found) return false;
        QAccessibleInterface* read = accessible(*found);
        EXPECT_EQ(read->role(), QAccessible::RadioButton) << id;
        EXPECT_TRUE(read->state().checkable) << id;
        return bool(read->state().checked);
    };
    struct Set
    {
        std::vector<const char*> choices;
    };
    const Set sets[] = {{{"stylo", "surligneur"}},
                        {{"fin", "moyen", "epais"}},
                        {{"couleur-0", "couleur-1", "couleur-2", "couleur-3"}}};
    for (const Set& set : sets) {
        for (const char* chosen : set.choices) {
            SCOPED_TRACE(chosen);
            click(chosen);
            for (const char* choice : set.choices)
                EXPECT_EQ(checked(choice), std::string_view(choice) == chosen) << choice;
        }
    }
    // A button that acts is not a choice.
    QAccessibleInterface* undo = accessible(*element("annuler-trait"));
    EXPECT_EQ(undo->role(), QAccessible::Button);
    EXPECT_FALSE(undo->state().checkable);
}

TEST_F(AccessiblePhotos, NothingTheViewerOrTheDrawingViewCoversIsRead)
{
    const records::Note note = add_note("Chantier", "avant");
    const records::ImageInfo photo = add_photo(note);
    Tesmora& v = open_viewer_from_grid();
    settle();
    QWidget* viewer = element("visionneuse");
    ASSERT_NE(viewer, nullptr);
    QWidget* grid_cell = element("vignette-0");
    ASSERT_NE(grid_cell, nullptr);
    // The viewer covers the content: the cells it hides are not read, the rail beside it is.
    const auto tree = ui::testing::tree_of(*view_);
    const auto reads = [&](QWidget* widget) {
        return std::any_of(tree.begin(), tree.end(),
                           [&](QAccessibleInterface* node) { return node->object() == widget; });
    };
    EXPECT_FALSE(reads(grid_cell));
    EXPECT_TRUE(reads(viewer));
    EXPECT_TRUE(reads(element("nav-photos")));

    // The drawing view covers the whole window: only it is read.
    click("photo-gribouiller");
    ASSERT_TRUE(drawing_shown());
    QWidget* drawing_view = element("dessin");
    QAccessibleInterface* window = accessible(*view_);
    ASSERT_GT(window->childCount(), 0);
    for (QAccessibleInterface* node : ui::testing::tree_of(*view_)) {
        if (node == window || node->state().invisible) continue;
        EXPECT_TRUE(inside(node, drawing_view)) << ui::testing::described(node);
    }
    EXPECT_FALSE(ui::testing::shown_with(*view_, QAccessible::RadioButton).empty());
    (void)v;
}

} // namespace
} // namespace tesmora::ui::app::testing
