/*
 * Keeps networked views in five sets that share one core, so a view can be listed by use and
 * looked up by Guid. Filing adds a view to the full set and to each set its uses name, and ties
 * the view's filing record to the core. Through that record a changed object id or a release
 * reaches all the sets at once. Each set pairs a list in filing order with two indexes, by view
 * address and by Guid, which must change together. Entries can outlive their views, so listing,
 * counting and membership tests check for life first.
 */
#include "net/replication/object_directory.hpp"

#include <algorithm>
#include <cstring>

#include "net/replication/network_view.hpp"

namespace quelmark {

namespace detail {
struct DirectoryCore {
    enum Set { All, Streamable, RemoteCall, Fortification, SyncValue, Count };
    ViewSet sets[Count];
    uint64_t nextSeq = 1;

    void Forget(const void* identity) {
        for (ViewSet& s : sets) s.Remove(identity);
    }
    void Rekey(const void* identity, const Guid& key) {
        for (ViewSet& s : sets) s.Rekey(identity, key);
    }
};
}  // namespace detail

using Core = detail::DirectoryCore;

// ---------------------------------------------------------------- DirectoryFiling

void DirectoryFiling::KeyChanged(const Guid& id) {
    if (auto core = core_.lock()) core->Rekey(identity_, id);
}

void DirectoryFiling::Release() {
    // The lock fails once the directory's core is gone; then there is nothing to remove and only
    // the fields are reset.
    if (auto core = core_.lock()) core->Forget(identity_);
    core_.reset();
    identity_ = nullptr;
}

// ---------------------------------------------------------------- ViewSet

size_t ViewSet::GuidHash::operator()(const Guid& g) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, g.bytes.data(), 8);
    std::memcpy(&b, g.bytes.data() + 8, 8);
    uint64_t h = a ^ (b + 0xC4CEB9FE1A85EC53ull + (a << 6) + (a >> 2));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

NetworkView* ViewSet::Live(const Entry& e, const Guid& id) {
    NetworkView* v = e.view.get();
    // Compares the view's current id as well, so an entry whose stored key lags behind is not
    // returned under the old Guid.
    return v && v->objectID == id ? v : nullptr;
}

NetworkView* ViewSet::Find(const Guid& id, bool activeOnly) const {
    return FindIf(id, [activeOnly](const NetworkView& v) { return !activeOnly || v.activeState == ActiveState::Active; });
}

std::vector<NetworkView*> ViewSet::Views() const {
    std::vector<NetworkView*> out;
    for (const Entry& e : order_)
        if (NetworkView* v = e.view.get()) out.push_back(v);
    return out;
}

size_t ViewSet::size() const {
    return static_cast<size_t>(std::count_if(order_.begin(), order_.end(), [](const Entry& e) { return e.view.alive(); }));
}

bool ViewSet::Contains(const NetworkView& view) const {
    auto it = byView_.find(&view);
    return it != byView_.end() && it->second->view.alive();
}

void ViewSet::Link(Entry& e) {
    auto& bucket = byGuid_[e.key];
    // Keeps views sharing a Guid in filing order, even after a rekey: an entry with seq 3 joining
    // a bucket of 1 and 5 lands between them.
    auto at = std::upper_bound(bucket.begin(), bucket.end(), e.seq, [](uint64_t seq, const Entry* o) { return seq < o->seq; });
    bucket.insert(at, &e);
}

void ViewSet::Unlink(Entry& e) {
    auto it = byGuid_.find(e.key);
    if (it == byGuid_.end()) return;
    std::erase(it->second, &e);
    if (it->second.empty()) byGuid_.erase(it);
}

void ViewSet::Add(NetworkView& view, const void* identity, const Guid& key, uint64_t seq) {
    if (auto it = byView_.find(identity); it != byView_.end()) {
        if (it->second->view.alive()) {
            // A live view filed again keeps its place and its first seq; only its key is updated.
            Rekey(identity, key);
            return;
        }
        Remove(identity);  // a dead view's entry at a reused address
    }
    order_.push_back(Entry{engine::Ref<NetworkView>(&view), key, seq});
    auto entry = std::prev(order_.end());
    byView_.emplace(identity, entry);
    Link(*entry);
}

void ViewSet::Rekey(const void* identity, const Guid& key) {
    auto it = byView_.find(identity);
    if (it == byView_.end() || it->second->key == key) return;
    Entry& e = *it->second;
    // Must run before the key changes, because the bucket is found through the entry's stored key.
    Unlink(e);
    e.key = key;
    Link(e);
}

void ViewSet::Remove(const void* identity) {
    auto it = byView_.find(identity);
    if (it == byView_.end()) return;
    // The bucket holds the entry's address, so it is unlinked before the list frees the entry.
    Unlink(*it->second);
    order_.erase(it->second);
    byView_.erase(it);
}

void ViewSet::Clear() {
    byGuid_.clear();
    byView_.clear();
    order_.clear();
}

// ---------------------------------------------------------------- ObjectDirectory

ObjectDirectory::ObjectDirectory() : core_(std::make_shared<Core>()) {}

ObjectDirectory::~ObjectDirectory() = default;

void ObjectDirectory::File(NetworkView& view, ViewUse uses) {
    DirectoryFiling& filing = view.directoryFiling_;
    // Also true for a view not filed anywhere, as an empty lock differs from this core. A view
    // filed in another directory leaves that one first.
    if (filing.core_.lock() != core_) {
        filing.Release();
        filing.core_ = core_;
        filing.identity_ = &view;
    }
    const uint64_t seq = core_->nextSeq++;
    const Guid key = view.objectID;
    auto add = [&](Core::Set set) { core_->sets[set].Add(view, &view, key, seq); };
    if (Has(uses, ViewUse::Streamable)) add(Core::Streamable);
    if (Has(uses, ViewUse::RemoteCall)) add(Core::RemoteCall);
    if (Has(uses, ViewUse::SyncValue)) add(Core::SyncValue);
    if (Has(uses, ViewUse::Fortification)) add(Core::Fortification);
    add(Core::All);
}

void ObjectDirectory::Clear() {
    // Filing records stay tied to the core, so a later id change finds no entry and does nothing,
    // and the view can be filed again.
    for (ViewSet& s : core_->sets) s.Clear();
}

const ViewSet& ObjectDirectory::all() const { return core_->sets[Core::All]; }
const ViewSet& ObjectDirectory::streamable() const { return core_->sets[Core::Streamable]; }
const ViewSet& ObjectDirectory::remoteCalls() const { return core_->sets[Core::RemoteCall]; }
const ViewSet& ObjectDirectory::fortifications() const { return core_->sets[Core::Fortification]; }
const ViewSet& ObjectDirectory::syncValues() const { return core_->sets[Core::SyncValue]; }

}  // namespace quelmark
