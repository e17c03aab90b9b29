#pragma once
// A binary heap of items in a fixed-capacity array. Each item keeps its own slot in its
// `HeapIndex` member, so membership and a decrease-key are answered without a search. The item
// that compares greater (`CompareTo` > 0) rises: a heap of cells has the cheapest on top.
// The heap holds its items by pointer and owns none of them.

#include <cstdint>
#include <vector>

#include "engine/log.hpp"

namespace quelmark::ai {

template <class T>
class HeapSort {
public:
    explicit HeapSort(int maxHeapSize = 0) : items(maxHeapSize > 0 ? size_t(maxHeapSize) : 0) {}

    // Empties the heap and makes room for at least `capacity` items (storage only grows).
    void Reset(int capacity) {
        if (capacity > 0 && size_t(capacity) > items.size()) items.resize(size_t(capacity));
        currentItemCount = 0;
    }
    int capacity() const { return int(items.size()); }

    void Add(T* item) {
        if (size_t(currentItemCount) >= items.size()) {
            engine::Debug::LogError("(HeapSort) Add beyond the heap's capacity");
            return;
        }
        item->HeapIndex = currentItemCount;
        items[size_t(currentItemCount)] = item;
        SortUp(item);
        ++currentItemCount;
    }

    // Takes the top item; the heap must not be empty.
    T* RemoveFirst() {
        T* first = items[0];
        --currentItemCount;
        items[0] = items[size_t(currentItemCount)];
        items[0]->HeapIndex = 0;
        SortDown(items[0]);
        return first;
    }

    // The item's cost has fallen: it moves up.
    void UpdateItem(T* item) { SortUp(item); }

    int Count() const { return currentItemCount; }

    bool Contains(const T* item) const {
        if (item->HeapIndex < 0) {
            engine::Debug::LogError("(HeapSort) Contains: the item's heap slot is negative");
            return false;
        }
        if (item->HeapIndex >= currentItemCount) return false;
        return items[size_t(item->HeapIndex)] == item;
    }

    // The top item without taking it (none when empty).
    T* Peek() const { return currentItemCount > 0 ? items[0] : nullptr; }

    void SortUp(T* item) {
        int parentIndex = (item->HeapIndex - 1) / 2;
        for (;;) {
            T* parent = items[size_t(parentIndex)];
            if (item->CompareTo(*parent) > 0)
                Swap(item, parent);
            else
                break;
            parentIndex = (item->HeapIndex - 1) / 2;
        }
    }

    void SortDown(T* item) {
        for (;;) {
            const int left = 2 * item->HeapIndex + 1;
            const int right = left + 1;
            if (left >= currentItemCount) return;
            int swapIndex = left;
            if (right < currentItemCount && items[size_t(left)]->CompareTo(*items[size_t(right)]) < 0)
                swapIndex = right;
            if (item->CompareTo(*items[size_t(swapIndex)]) < 0)
                Swap(item, items[size_t(swapIndex)]);
            else
                return;
        }
    }

    std::vector<T*> items;
    int currentItemCount = 0;

private:
    void Swap(T* a, T* b) {
        items[size_t(a->HeapIndex)] = b;
        items[size_t(b->HeapIndex)] = a;
        const int32_t slot = a->HeapIndex;
        a->HeapIndex = b->HeapIndex;
        b->HeapIndex = slot;
    }
};

}  // namespace quelmark::ai
