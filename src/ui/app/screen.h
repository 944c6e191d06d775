#pragma once
// The screens and panels of the content area. Each is one widget that the root render shows when the
// current view needs it and then refreshes from the root view's state.

#include <QWidget>

namespace tesmora::ui::app {

class Tesmora;

// Where a screen stands in the content area. The notes view shows the note list and the editor side
// by side (one of them in the narrow layout); every other view shows its one screen; the photo
// viewer lies over the content while a photo is open.
enum class Panel { Timeline, NoteList, Editor, Tasks, Photos, Trash, Settings, PhotoViewer };
inline constexpr int PANEL_COUNT = 8;

class Screen : public QWidget
{
public:
    explicit Screen(Tesmora& view, QWidget* parent = nullptr) : QWidget(parent), view_(view) {}

    // Reads the root view's state and brings the children up to date. Called by every render while
    // the screen is shown; it must not request a render itself.
    virtual void refresh() = 0;

protected:
    Tesmora& view() const { return view_; }

private:
    Tesmora& view_;
};

} // namespace tesmora::ui::app
