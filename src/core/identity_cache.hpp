#pragma once
// Insertion-ordered pairs keyed by the key object's identity (the same object, not an equal one):
// pre-pool counts, and the item catalogue's run-time caches.

#include <memory>
#include <utility>
#include <vector>

namespace quelmark {

template <class K, class V>
class IdentityCache {
public:
    using Entry = std::pair<std::shared_ptr<K>, V>;

    // False (nothing changed) when the key is absent or already present.
    bool TryAdd(std::shared_ptr<K> key, V value) {
        if (!key || Find(key.get())) return false;
        entries_.emplace_back(std::move(key), std::move(value));
        return true;
    }
    // The key's value, added as a default value when the key is new.
    V& Slot(const std::shared_ptr<K>& key) {
        for (auto& e : entries_)
            if (e.first.get() == key.get()) return e.second;
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }
    const V* Find(const K* key) const {
        for (const auto& e : entries_)
            if (e.first.get() == key) return &e.second;
        return nullptr;
    }
    bool Contains(const K* key) const { return Find(key) != nullptr; }
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace quelmark
