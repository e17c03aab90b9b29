#pragma once
// The object directory: the networked views of the current match, found by Guid.
//
// One set holds every filed view; four more hold the views filed for a use (streams, remote
// calls, fortifications, synchronised values). Each set keeps its views in filing order, at
// most once, and finds the first view with an object id in constant time without allocating.
// Entries hold the views as handles, so a destroyed view is never found; a view's entries go
// with the view itself (its DirectoryFiling), and all of them when the match is left (Clear).
// A view keeps its place when its object id changes: SetPlayerValues files it under the new one.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/object.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

class NetworkView;

// What a view is filed for besides the set of all views (flags).
enum class ViewUse : uint8_t { None = 0, Streamable = 1, RemoteCall = 2, Fortification = 4, SyncValue = 8 };
constexpr ViewUse operator|(ViewUse a, ViewUse b) { return ViewUse(uint8_t(a) | uint8_t(b)); }
constexpr bool Has(ViewUse set, ViewUse flag) { return (uint8_t(set) & uint8_t(flag)) != 0; }

namespace detail {
struct DirectoryCore;
}

// A view's registration in a directory, held by the view: ends when the view goes.
class DirectoryFiling {
public:
    DirectoryFiling() = default;
    ~DirectoryFiling() { Release(); }
    DirectoryFiling(const DirectoryFiling&) = delete;
    DirectoryFiling& operator=(const DirectoryFiling&) = delete;

    // The view's object id changed: it is found under the new one, in the same places.
    void KeyChanged(const Guid& id);
    // Takes the view out of its directory.
    void Release();

private:
    friend class ObjectDirectory;
    std::weak_ptr<detail::DirectoryCore> core_;
    const void* identity_ = nullptr;
};

// One set of the directory.
class ViewSet {
public:
    // The first view filed here whose objectID is id (Active only when asked), or none.
    NetworkView* Find(const Guid& id, bool activeOnly = false) const;
    // The first view filed here whose objectID is id and that accept(const NetworkView&) takes.
    template <class Accept>
    NetworkView* FindIf(const Guid& id, Accept&& accept) const {
        auto it = byGuid_.find(id);
        if (it == byGuid_.end()) return nullptr;
        for (const Entry* e : it->second)
            if (NetworkView* v = Live(*e, id); v && accept(*v)) return v;
        return nullptr;
    }
    // The live views in filing order (a new list: not for per-message paths).
    std::vector<NetworkView*> Views() const;
    // The first live view, in filing order, that accept(NetworkView&) takes; walks the set in
    // place (nothing copied), so accept must not file or remove views.
    template <class Accept>
    NetworkView* FindFirst(Accept&& accept) const {
        for (const Entry& e : order_)
            if (NetworkView* v = e.view.get(); v && accept(*v)) return v;
        return nullptr;
    }
    size_t size() const;  // live views
    bool empty() const { return size() == 0; }
    bool Contains(const NetworkView& view) const;

private:
    friend class ObjectDirectory;
    friend class DirectoryFiling;
    friend struct detail::DirectoryCore;

    struct Entry {
        engine::Ref<NetworkView> view;
        Guid key;      // the object id it is filed under
        uint64_t seq;  // filing order
    };
    struct GuidHash {
        size_t operator()(const Guid& g) const noexcept;
    };

    // The view when it lives and still has that object id.
    static NetworkView* Live(const Entry& e, const Guid& id);
    // Adds the view at the end; a view already here only follows a changed key.
    void Add(NetworkView& view, const void* identity, const Guid& key, uint64_t seq);
    void Rekey(const void* identity, const Guid& key);
    void Remove(const void* identity);
    void Unlink(Entry& e);
    void Link(Entry& e);
    void Clear();

    std::list<Entry> order_;
    std::unordered_map<const void*, std::list<Entry>::iterator> byView_;
    std::unordered_map<Guid, std::vector<Entry*>, GuidHash> byGuid_;  // each bucket in filing order
};

class ObjectDirectory {
public:
    ObjectDirectory();
    ~ObjectDirectory();
    ObjectDirectory(const ObjectDirectory&) = delete;
    ObjectDirectory& operator=(const ObjectDirectory&) = delete;

    // Files the view under its objectID: in every view, and in the set of each use that it is
    // not in yet. A view is in one directory at a time: filing it here takes it out of another.
    void File(NetworkView& view, ViewUse uses);
    // Empties every set.
    void Clear();

    const ViewSet& all() const;
    const ViewSet& streamable() const;
    const ViewSet& remoteCalls() const;
    const ViewSet& fortifications() const;
    const ViewSet& syncValues() const;

private:
    std::shared_ptr<detail::DirectoryCore> core_;
};

}  // namespace quelmark
