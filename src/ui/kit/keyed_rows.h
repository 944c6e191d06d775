#pragma once
// The widgets of a list's rows, kept by key from one version of the list to the next.
//
// Each row is a key, the item it shows and its widget. A pass brings the rows to a new list of
// items, in the new list's order: `restart`, then `put` for each item from the top, then `finish`.
// A key whose item is equal keeps its widget untouched; a key whose item changed keeps its widget
// when `update` brings it to the new item, and otherwise hands it to `drop` and gets a new one from
// `make`; a key new to the list gets one from `make`; `finish` hands the widgets of the keys not put
// again to `drop`. A list may be walked only as far as it is shown: `put` after `finish` appends
// further rows, made new.
//
// The rows only tell which widget stands for which key: placing the widgets is the caller's. A
// `make` that answers null leaves the row without a widget (a row not made yet); `update` and
// `drop` are only ever handed a widget.

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tesmora::ui::kit {

template <typename Key, typename Item, typename Widget, typename Hash = std::hash<Key>> class KeyedRows
{
public:
    struct Row
    {
        Key key;
        Item item;
        Widget* widget = nullptr;
    };

    // What the pass since the last `restart` did.
    struct Changes
    {
        std::size_t made = 0;    // widgets `make` answered
        std::size_t updated = 0; // widgets `update` brought to a new item
        std::size_t dropped = 0; // widgets handed to `drop`
        // The keys stand in another order than before the pass, or some came or went.
        bool order_changed = false;
    };

    // The rows put since the last `restart` move aside, for `put` to take back by key.
    void restart()
    {
        old_ = std::move(rows_);
        rows_.clear();
        rows_.reserve(old_.size());
        where_.clear();
        where_.reserve(old_.size());
        // A key put twice in the pass before keeps the first of its rows; `finish` drops the others.
        for (std::size_t i = 0; i < old_.size(); ++i)
            where_.emplace(old_[i].key, i);
        changes_ = {};
    }

    // Appends the row of `key` showing `item`, with the widget the key had when it can show it.
    // make: Widget*(const Item&); update: bool(Widget&, const Item& was, const Item& now), false
    // when the widget cannot show the new item; drop: void(Widget*).
    template <typename Make, typename Update, typename Drop>
    Row& put(Key key, Item item, Make&& make, Update&& update, Drop&& drop)
    {
        const std::size_t at = rows_.size();
        Widget* widget = nullptr;
        if (const auto found = where_.find(key); found != where_.end()) {
            Row& was = old_[found->second];
            if (found->second != at) changes_.order_changed = true;
            widget = std::exchange(was.widget, nullptr);
            if (widget && !(was.item == item)) {
                if (update(*widget, std::as_const(was.item), std::as_const(item))) {
                    ++changes_.updated;
                } else {
                    drop(widget);
                    ++changes_.dropped;
                    widget = nullptr;
                }
            }
            where_.erase(found);
        } else {
            changes_.order_changed = true;
        }
        if (!widget) {
            widget = make(std::as_const(item));
            if (widget) ++changes_.made;
        }
        rows_.push_back(Row{std::move(key), std::move(item), widget});
        return rows_.back();
    }

    // Drops the widgets of the keys not put again since `restart`; answers what the pass did.
    template <typename Drop> Changes finish(Drop&& drop)
    {
        if (rows_.size() != old_.size()) changes_.order_changed = true;
        for (Row& was : old_) {
            if (!was.widget) continue;
            drop(std::exchange(was.widget, nullptr));
            ++changes_.dropped;
            changes_.order_changed = true;
        }
        old_.clear();
        where_.clear();
        return changes_;
    }

    // Forgets every row without dropping its widget (the caller has discarded them itself).
    void forget()
    {
        rows_.clear();
        old_.clear();
        where_.clear();
        changes_ = {};
    }

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    Row& operator[](std::size_t i) { return rows_[i]; }
    const Row& operator[](std::size_t i) const { return rows_[i]; }
    auto begin() { return rows_.begin(); }
    auto end() { return rows_.end(); }
    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }

private:
    std::vector<Row> rows_;
    // During a pass: the rows before it, and where each key not put again yet stood among them.
    std::vector<Row> old_;
    std::unordered_map<Key, std::size_t, Hash> where_;
    Changes changes_;
};

} // namespace tesmora::ui::kit
