// The icon-only controls of the photo viewer, the drawing view and the editor's inline blocks (a
// photo and a confirmed password): what a screen reader says for each, and its tooltip, in the
// interface language, following a live switch; no clickable box there is announced by its element id.
#include "photos_fixture.h"
#include "secrets/digest.h"
#include "ui/accessible_names.h"
#include "ui/kit/box.h"
#include "ui_notes/language_guard.h"

#include <QAccessible>
#include <QHelpEvent>

#include <fmt/format.h>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

// SetUp writes this constant into the note's body and also digests it into the confirmed list, so
// the two stay in step whatever its text is.
constexpr const char* PASSWORD = "Xy7#kq9Lm2!";

enum class Scene {
    Viewer,
    Drawing,
    Editor,
};

// The text serves the failure traces alone. The switch has no default, so a compiler that checks
// enum switches can point out a scene added without a name; the empty string after it is reached
// just for a value outside the enumerators.
const char* scene_name(Scene scene)
{
    switch (scene) {
    case Scene::Viewer:
        return "viewer";
    case Scene::Drawing:
        return "drawing";
    case Scene::Editor:
        return "editor";
    }
    return "";
}

class IconNames : public app::testing::PhotosTest
{
protected:
    // A note with a worded photo in its body and a password, confirmed, on its second line.
    void SetUp() override
    {
        PhotosTest::SetUp();
        note_ = add_note("Wifi", "Maison");
        photo_ = add_photo(note_, 400, 300, {"box"});
        // The body can be written only now, because the photo's id exists once add_photo has
        // returned.
        note_.body = fmt::format("Maison\nmdp : {}\n![capture](tesmora:{})\nfin", PASSWORD, photo_.id);
        // The confirmation holds a digest of the password, not its text.
        note_.secrets.yes = {secrets::short_digest(PASSWORD)};
        ASSERT_TRUE(other().save_note(note_));
    }

    // Renders, runs the event loop and looks the element up afresh on each poll, so a widget built
    // late or replaced meanwhile is still found. False means that it was not visible before the
    // timeout.
    bool shown(const QString& id)
    {
        return QTest::qWaitFor(
            [&] {
                view_->render();
                QCoreApplication::processEvents();
                QWidget* found = element(id.toUtf8().constData());
                return found && found->isVisible();
            },
            app::testing::GENEROUS_MS);
    }

    // Shows the scene and answers the widget whose clickable boxes it holds.
    QWidget* show(Scene scene)
    {
        // Each call opens a view of its own, so a caller in a loop closes it before asking for the
        // next scene. A null answer means that the scene did not appear.
        app::Tesmora& v = open_view();
        v.on_show_all_notes();
        v.open_note(note_.id);
        settle();
        // Both inline blocks must be up before the whole view is handed back, or a search through
        // it could miss one.
        if (scene == Scene::Editor)
            return shown("secret-0") && shown(photo_block()) ? static_cast<QWidget*>(view_.get()) : nullptr;
        // The drawing is reached through the viewer: the Viewer scene stops here, while Drawing
        // goes on to click the viewer's own button.
        v.on_open_photo(photo_.id);
        if (!viewer_shown()) return nullptr;
        if (scene == Scene::Viewer) return element("visionneuse");
        click("photo-gribouiller");
        return drawing_shown() ? drawing() : nullptr;
    }

    QString photo_block() const { return QStringLiteral("photo-") + QString::fromStdString(photo_.id); }

    records::Note note_;
    records::ImageInfo photo_;
};

TEST_F(IconNames, EachIconOnlyControlIsNamedInTheInterfaceLanguageAndFollowsASwitch)
{
    struct Case
    {
        Scene scene;
        QString id;
        const char* fr;
        const char* en;
    };
    // Built inside the test body because photo_block() needs the photo that SetUp stored.
    const std::vector<Case> cases = {
        {Scene::Viewer, "photo-fermer", "Fermer", "Close"},
        {Scene::Viewer, "mot-x-0", "Retirer ce mot", "Remove this word"},
        {Scene::Drawing, "couleur-0", "Rouge", "Red"},
        {Scene::Drawing, "couleur-1", "Jaune", "Yellow"},
        {Scene::Drawing, "couleur-2", "Vert", "Green"},
        {Scene::Drawing, "couleur-3", "Bleu", "Blue"},
        {Scene::Drawing, "couleur-4", "Blanc", "White"},
        {Scene::Drawing, "couleur-5", "Noir", "Black"},
        {Scene::Drawing, "fin", "Trait fin", "Thin line"},
        {Scene::Drawing, "moyen", "Trait moyen", "Medium line"},
        {Scene::Drawing, "epais", "Trait épais", "Thick line"},
        {Scene::Editor, photo_block(), "Ouvrir la photo", "Open the photo"},
        {Scene::Editor, "secret-0", "Copier le mot de passe", "Copy the password"},
    };
    ui::testing::LanguageGuard guard("fr");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(scene_name(c.scene)) + " " + c.id.toStdString());
        ASSERT_NE(show(c.scene), nullptr);
        // The second "fr" checks the way back: a name that changed once and then stuck would pass
        // with "fr" and "en" alone.
        for (const char* lang : {"fr", "en", "fr"}) {
            SCOPED_TRACE(lang);
            view_->on_set_language(lang);
            // Asserted before the lookup below, which dereferences the element without a null
            // check.
            ASSERT_TRUE(shown(c.id));
            QWidget& button = *element(c.id.toUtf8().constData());
            const QString expected = QString::fromUtf8(std::string_view(lang) == "fr" ? c.fr : c.en);
            ui::testing::expect_announced_as(button, expected);
        }
        close_view();
    }
}

TEST_F(IconNames, NoClickableBoxOfTheViewerTheDrawingOrTheInlineBlocksIsAnnouncedByItsElementId)
{
    ui::testing::LanguageGuard guard("fr");
    for (const char* lang : {"fr", "en"}) {
        for (Scene scene : {Scene::Viewer, Scene::Drawing, Scene::Editor}) {
            SCOPED_TRACE(std::string(lang) + " " + scene_name(scene));
            QWidget* root = show(scene);
            ASSERT_NE(root, nullptr);
            // Switched after the scene is up, so the names have to change on a view already on
            // screen.
            view_->on_set_language(lang);
            view_->render();
            settle();
            const int named = ui::testing::expect_clickable_boxes_named(*root);
            // Guards against an empty pass: with two boxes or fewer, a scene that showed almost
            // nothing would otherwise succeed.
            EXPECT_GT(named, 2);
            close_view();
        }
    }
}

} // namespace
