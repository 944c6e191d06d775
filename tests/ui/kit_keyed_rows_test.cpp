// Rows of widgets kept by key: which widgets a pass keeps, brings up to date, makes and drops.
#include "ui/kit/keyed_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace kit = tesmora::ui::kit;

namespace {

// An item of a list: a text its widget shows and a running number it can take in place (as a row
// renamed for its new place), where a new text needs a new widget.
struct Item
{
    std::string text;
    int number = 0;
    bool operator==(const Item&) const = default;
};

struct Widget
{
    Item shows;
};

struct Entry
{
    std::string key;
    Item item;
};

using Rows = kit::KeyedRows<std::string, Item, Widget>;

// The widgets live as long as the fixture; `dropped` tells which ones were handed back.
struct Fixture
{
    std::deque<Widget> widgets;
    std::vector<const Widget*> dropped;
    int updates = 0;

    Rows::Changes pass(Rows& rows, const std::vector<Entry>& entries)
    {
        rows.restart();
        for (const Entry& e : entries)
            rows.put(
                e.key, e.item, [&](const Item& item) { return &widgets.emplace_back(Widget{item}); },
                [&](Widget& widget, const Item& was, const Item& now) {
                    EXPECT_EQ(widget.shows, was);
                    if (was.text != now.text) return false;
                    widget.shows = now;
                    ++updates;
                    return true;
                },
                [&](Widget* widget) { dropped.push_back(widget); });
        return rows.finish([&](Widget* widget) { dropped.push_back(widget); });
    }
};

std::vector<std::string> keys_of(const Rows& rows)
{
    std::vector<std::string> keys;
    for (const auto& row : rows)
        keys.push_back(row.key);
    return keys;
}

const Widget* widget_of(const Rows& rows, const std::string& key)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.key == key; });
    return it == rows.end() ? nullptr : it->widget;
}

TEST(KeyedRows, APassKeepsTheWidgetsOfTheKeysStillThereInTheNewOrder)
{
    struct Case
    {
        const char* name;
        std::vector<Entry> before, after;
        std::vector<std::string> kept; // keys whose widget stays the same one
        std::size_t made, updated, dropped;
        bool order_changed;
    };
    const Item a{"a", 0}, b{"b", 1}, c{"c", 2};
    const Case cases[] = {
        {"unchanged",
         {{"a", a}, {"b", b}, {"c", c}},
         {{"a", a}, {"b", b}, {"c", c}},
         {"a", "b", "c"},
         0,
         0,
         0,
         false},
        {"renumbered in place",
         {{"a", a}, {"b", b}},
         {{"a", a}, {"b", {"b", 7}}},
         {"a", "b"},
         0,
         1,
         0,
         false},
        {"changed text made again",
         {{"a", a}, {"b", b}},
         {{"a", a}, {"b", {"bb", 1}}},
         {"a"},
         1,
         0,
         1,
         false},
        {"removed", {{"a", a}, {"b", b}, {"c", c}}, {{"a", a}, {"c", c}}, {"a", "c"}, 0, 0, 1, true},
        {"last removed", {{"a", a}, {"b", b}, {"c", c}}, {{"a", a}, {"b", b}}, {"a", "b"}, 0, 0, 1, true},
        {"reordered",
         {{"a", a}, {"b", b}, {"c", c}},
         {{"c", c}, {"a", a}, {"b", b}},
         {"a", "b", "c"},
         0,
         0,
         0,
         true},
        {"added in the middle",
         {{"a", a}, {"c", c}},
         {{"a", a}, {"b", b}, {"c", c}},
         {"a", "c"},
         1,
         0,
         0,
         true},
        {"added at the end", {{"a", a}}, {{"a", a}, {"b", b}}, {"a"}, 1, 0, 0, true},
        {"moved and renumbered",
         {{"a", a}, {"b", b}, {"c", c}},
         {{"b", {"b", 0}}, {"c", {"c", 1}}, {"x", {"x", 2}}},
         {"b", "c"},
         1,
         2,
         1,
         true},
        {"all gone", {{"a", a}, {"b", b}}, {}, {}, 0, 0, 2, true},
        {"from nothing", {}, {{"a", a}, {"b", b}}, {}, 2, 0, 0, true},
        // A key twice in the new list: the first takes the widget, the second gets its own.
        {"key repeated", {{"a", a}}, {{"a", a}, {"a", a}}, {"a"}, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Rows rows;
        f.pass(rows, c.before);
        std::vector<const Widget*> before;
        for (const auto& row : rows)
            before.push_back(row.widget);
        const std::size_t made_before = f.widgets.size();

        const Rows::Changes changes = f.pass(rows, c.after);

        std::vector<std::string> keys;
        for (const Entry& e : c.after)
            keys.push_back(e.key);
        EXPECT_EQ(keys_of(rows), keys);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_NE(rows[i].widget, nullptr);
            EXPECT_EQ(rows[i].widget->shows, c.after[i].item) << rows[i].key;
            EXPECT_EQ(rows[i].item, c.after[i].item) << rows[i].key;
        }
        for (const std::string& key : c.kept) {
            const auto was =
                std::find_if(c.before.begin(), c.before.end(), [&](const Entry& e) { return e.key == key; });
            ASSERT_NE(was, c.before.end());
            EXPECT_EQ(widget_of(rows, key), before[static_cast<std::size_t>(was - c.before.begin())]) << key;
        }
        // The widgets dropped are those of the rows before that no row holds now, each once.
        std::vector<const Widget*> gone;
        for (const Widget* widget : before) {
            if (std::none_of(rows.begin(), rows.end(), [&](const auto& row) { return row.widget == widget; }))
                gone.push_back(widget);
        }
        std::vector<const Widget*> dropped = f.dropped;
        std::sort(gone.begin(), gone.end());
        std::sort(dropped.begin(), dropped.end());
        EXPECT_EQ(dropped, gone);
        EXPECT_EQ(f.widgets.size() - made_before, c.made);
        EXPECT_EQ(changes.made, c.made);
        EXPECT_EQ(changes.updated, c.updated);
        EXPECT_EQ(static_cast<std::size_t>(f.updates), c.updated);
        EXPECT_EQ(changes.dropped, c.dropped);
        EXPECT_EQ(changes.order_changed, c.order_changed);
    }
}

// A list walked only as far as it is shown: rows put after `finish` are made new, and a row left
// without a widget by `make` gets one only when it is made again.
TEST(KeyedRows, RowsPutAfterFinishAreMadeAndRowsWithoutWidgetsStayWithout)
{
    Fixture f;
    Rows rows;
    f.pass(rows, {{"a", {"a", 0}}, {"b", {"b", 1}}, {"c", {"c", 2}}});
    const Widget* a = rows[0].widget;
    const Widget* c = rows[2].widget;

    rows.restart();
    const auto make = [&](const Item& item) { return &f.widgets.emplace_back(Widget{item}); };
    const auto update = [](Widget&, const Item&, const Item&) { return false; };
    const auto drop = [&](Widget* widget) { f.dropped.push_back(widget); };
    rows.put("a", {"a", 0}, make, update, drop);
    rows.finish(drop);
    EXPECT_EQ(rows[0].widget, a);
    EXPECT_EQ(f.dropped.size(), 2u);
    EXPECT_NE(std::find(f.dropped.begin(), f.dropped.end(), c), f.dropped.end());
    // "c" again, after the pass: its old widget went, a new one is made.
    rows.put("c", {"c", 2}, make, update, drop);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[1].widget, nullptr);
    EXPECT_NE(rows[1].widget, c);

    // Rows not made yet keep no widget, and a changed item of such a row calls no update.
    rows.restart();
    const auto later = [](const Item&) -> Widget* { return nullptr; };
    const auto never = [](Widget&, const Item&, const Item&) -> bool {
        ADD_FAILURE() << "update of a row without a widget";
        return false;
    };
    rows.put("a", {"a", 0}, later, update, drop);
    rows.put("d", {"d", 3}, later, never, drop);
    rows.finish(drop);
    rows.restart();
    rows.put("a", {"a", 0}, later, update, drop);
    rows.put("d", {"d", 4}, later, never, drop);
    const Rows::Changes changes = rows.finish(drop);
    EXPECT_EQ(rows[0].widget, a);
    EXPECT_EQ(rows[1].widget, nullptr);
    EXPECT_EQ(rows[1].item.number, 4);
    EXPECT_EQ(changes.made, 0u);
    EXPECT_FALSE(changes.order_changed);
}

} // namespace
