// The items a list viewer shows: any collection that can tell its count, and the
// simple one kept in a vector. A list of texts shows its texts as they are; a list of
// other things (file entries, processor types) is shown by a list viewer that says
// how to write an item (its GetText).
//
//     auto names = std::make_unique<TextCollection>();
//     names->Add("AT89C51");
//     list->SetList(std::move(names)); // the viewer owns the collection from now on
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class Collection {
public:
    static constexpr int MaxCount = 16380; // items a collection holds at most

    virtual ~Collection() = default;
    virtual int Count() const = 0;
    // The text of an item for a list; empty for collections of other things.
    virtual std::string ItemText(int) const { return {}; }
};

template <class T>
class ItemCollection : public Collection {
public:
    ItemCollection() = default;
    explicit ItemCollection(std::vector<T> items) : Items(std::move(items))
    {
        if (Items.size() > static_cast<size_t>(MaxCount))
            Items.resize(MaxCount);
    }

    int Count() const override { return static_cast<int>(Items.size()); }
    std::string ItemText(int index) const override
    {
        if constexpr (std::is_convertible_v<const T&, std::string>) {
            if (index >= 0 && index < Count())
                return std::string(Items[static_cast<size_t>(index)]);
        }
        return {};
    }
    // Appends the item; false (nothing added) when the collection is full.
    bool Add(T item)
    {
        if (Count() >= MaxCount)
            return false;
        Items.push_back(std::move(item));
        return true;
    }
    const T& At(int index) const { return Items.at(static_cast<size_t>(index)); }
    T& At(int index) { return Items.at(static_cast<size_t>(index)); }

    std::vector<T> Items;
};

using TextCollection = ItemCollection<std::string>;
