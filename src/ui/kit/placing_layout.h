#pragma once
// A layout that owns a plain list of items and places them itself: what every such layout shares
// (the list, its ownership, a height that follows the width). A subclass says where the items go.

#include <QLayout>
#include <QList>

namespace tesmora::ui::kit {

class PlacingLayout : public QLayout
{
public:
    explicit PlacingLayout(QWidget* parent) : QLayout(parent) {}
    ~PlacingLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

protected:
    // Places the items inside `rect` (moving them only when `apply`) and gives the height they take.
    virtual int place(const QRect& rect, bool apply) const = 0;

    const QList<QLayoutItem*>& items() const { return items_; }

private:
    QList<QLayoutItem*> items_;
};

} // namespace tesmora::ui::kit
