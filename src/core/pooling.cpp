/*
 * Files entities under an identity's number and hands out a free one before making another.
 * Entries sit in a list, with a hash index from number to list node, and each entry keeps its
 * entity references, their filing numbers and a bitset of those that may be free in the same
 * order. A get walks the set bits and claims through TryTake; failing that, it spawns from the
 * key's template, or loads the template, makes an entity and files both through AddToPool.
 * Asynchronous gets follow the same path but wait a frame, during which the new entity may die.
 * The table and the cleaning flag are static, so they do not belong to one manager.
 */
#include "core/pooling.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "core/services/weapon_services.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/transform.hpp"

namespace quelmark {

// ---- IdentityCounts ----

// ---- table ----

namespace {
// Entities may die after the table at exit; they find it gone then.
bool storeGone = false;

// Ties the table and its index to one lifetime. The destructor's body runs before the members are
// destroyed, so storeGone is already true if something that dies with the table calls
// NoteMayBeFree.
template <class Table, class Index>
struct Store {
    Table table;
    Index index;
    ~Store() { storeGone = true; }
};

using Entry = PoolingManager::PoolEntry;
// Built on first use, so it does not depend on the order in which static objects are set up. The
// table must stay a std::list: the index stores its iterators and callers hold PoolEntry pointers,
// and both have to survive other entries coming and going.
auto& TheStore() {
    static Store<std::list<Entry>, std::unordered_map<int32_t, std::list<Entry>::iterator>> store;
    return store;
}

// ---- the free index's bits ----

void SetBit(std::vector<uint64_t>& bits, size_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
// Bit i is position i % 64 of word i / 64, so bit 70 is position 6 of word 1. Neither helper grows
// the vector; the word must exist first, which is why Append resizes before it sets a bit.
void ClearBit(std::vector<uint64_t>& bits, size_t i) { bits[i >> 6] &= ~(uint64_t{1} << (i & 63)); }

// The first set bit at or after `from`, or `size`.
size_t NextSet(const std::vector<uint64_t>& bits, size_t from, size_t size) {
    size_t w = from >> 6;
    if (from >= size || w >= bits.size()) return size;
    // Masks off the bits below `from`, in the first word only. With from = 70, w is 1 and
    // positions 0 to 5 are cleared; if the lowest bit left is at position 9, the result is 64 + 9
    // = 73.
    uint64_t word = bits[w] & (~uint64_t{0} << (from & 63));
    for (;;) {
        if (word) return std::min(size, (w << 6) + size_t(std::countr_zero(word)));
        if (++w >= bits.size()) return size;
        word = bits[w];
    }
}

// Removes bit i, moving the bits above it down by one, for a list now `size` long.
void EraseBit(std::vector<uint64_t>& bits, size_t i, size_t size) {
    // With the word 0b11011 and i = 2, low is 0b00011, high is 0b01100 and the result is 0b01111:
    // old bits 3 and 4 have become bits 2 and 3, just as their entities moved down in the list.
    const size_t w = i >> 6, b = i & 63;
    const uint64_t low = bits[w] & ((uint64_t{1} << b) - 1);
    // For b = 63 the shift would be by 64, the full width of the word, which is undefined; nothing
    // lies above that bit in its word, so high is simply 0.
    const uint64_t high = b == 63 ? 0 : (bits[w] >> (b + 1)) << b;
    bits[w] = low | high;
    // Each later word hands its lowest bit to the top of the word before it. That top position is
    // already 0, through the removal above or the previous round's shift, so an OR is enough.
    for (size_t k = w + 1; k < bits.size(); ++k) {
        bits[k - 1] |= (bits[k] & 1) << 63;
        bits[k] >>= 1;
    }
    // Rounds up to whole words: 64 entities need one word, 65 need two and an empty list needs
    // none.
    bits.resize((size + 63) / 64);
}

// Removes the list's i-th entity with its index entries.
void EraseAt(Entry& entry, size_t i) {
    // The three containers must lose the same position together, or bits and filings would
    // describe the wrong entities. EraseBit expects the new length, so the entity is erased first.
    entry.entities.erase(entry.entities.begin() + static_cast<std::ptrdiff_t>(i));
    entry.filings.erase(entry.filings.begin() + static_cast<std::ptrdiff_t>(i));
    EraseBit(entry.mayBeFree, i, entry.entities.size());
}
}  // namespace

std::list<PoolingManager::PoolEntry>& PoolingManager::Table() { return TheStore().table; }

std::unordered_map<int32_t, std::list<PoolingManager::PoolEntry>::iterator>& PoolingManager::Index() {
    return TheStore().index;
}

// EmptyPool raises this flag while it destroys entities, because their hooks may call back into
// the pool and would otherwise change the table under its loop.
bool& PoolingManager::CleaningFlag() {
    static bool cleaning = false;
    return cleaning;
}

// Null for an unknown number. The pointer leads into a list node, so it stays good until that very
// entry is removed, whatever happens to the others.
PoolingManager::PoolEntry* PoolingManager::FindEntry(int32_t id) {
    auto& index = Index();
    auto it = index.find(id);
    return it == index.end() ? nullptr : &*it->second;
}

PoolingManager::PoolEntry* PoolingManager::AddEntry(std::shared_ptr<IPoolKey> key,
                                                    std::vector<engine::Ref<Entity>> entities) {
    // Read before the key is moved into the entry; afterwards the local pointer is empty.
    const int32_t id = key->id();
    // A duplicate number is refused, not replaced: the entry already filed keeps its key and
    // entities, and the caller gets null.
    if (Index().count(id)) {
        engine::Debug::LogError("An item with the same key has already been added. Key: " + key->ToString());
        return nullptr;
    }
    auto& table = Table();
    table.emplace_back();
    PoolEntry& entry = table.back();
    entry.key = std::move(key);
    // The index must point at the new node before Append runs, because Append drops an entity's
    // slots whose number FindEntry does not know.
    Index()[id] = std::prev(table.end());
    for (const auto& ref : entities) Append(entry, ref.get());
    return &entry;
}

namespace {
// Grows with each Append and is never set back, not even by ResetForTests. A slot left over from a
// removed entry therefore cannot match a later filing under the same identity number.
uint64_t lastFiling = 0;

void WatchPooled(engine::GameObject& go);
}  // namespace

// Gives the entity the next filing number and starts it with its bit set, so the next search looks
// at it at least once. Numbers only grow and erasing keeps their order, so filings stays sorted,
// which NoteMayBeFree needs for its binary search.
void PoolingManager::Append(PoolEntry& entry, Entity* entity) {
    const uint64_t filing = ++lastFiling;
    entry.entities.emplace_back(entity);
    entry.filings.push_back(filing);
    entry.mayBeFree.resize((entry.entities.size() + 63) / 64);
    SetBit(entry.mayBeFree, entry.entities.size() - 1);
    // A null entity still takes up a place in the list. Its bit is set, so a later search that
    // reaches it removes it as dead.
    if (!entity) return;
    auto& slots = entity->poolSlots_;
    // Drops slots whose entry has been removed, so an entity's slots do not pile up while its
    // pools are emptied and filled again.
    std::erase_if(slots, [](const std::pair<int32_t, uint64_t>& slot) { return !FindEntry(slot.first); });
    slots.emplace_back(entry.key->id(), filing);
    // A search clears the bits of entities it cannot take. Without the watcher, an entity that
    // becomes inactive later would stay hidden from the searches.
    engine::SetObjectWatcher(&WatchPooled);
    entity->gameObject().SetWatched(true);
}

// Sets the entity's bit in each entry that still holds it. Positions shift when others are erased,
// so the slot stores a filing number: with filings 3, 7, 9 and 7 erased, number 9 is found at
// position 1, while a stale 7 lands on 9, does not match and is ignored.
void PoolingManager::NoteMayBeFree(Entity& entity) {
    if (storeGone) return;
    for (const auto& [id, filing] : entity.poolSlots_) {
        PoolEntry* entry = FindEntry(id);
        if (!entry) continue;
        auto it = std::lower_bound(entry->filings.begin(), entry->filings.end(), filing);
        if (it != entry->filings.end() && *it == filing) SetBit(entry->mayBeFree, size_t(it - entry->filings.begin()));
    }
}

void PoolingManager::RemoveEntry(int32_t id) {
    auto& index = Index();
    auto it = index.find(id);
    if (it == index.end()) return;
    // The table node goes first because its iterator is read from the index element, which the
    // next line destroys. PoolEntry pointers to this entry are invalid from here on.
    Table().erase(it->second);
    index.erase(it);
}

std::shared_ptr<IPoolKey> PoolingManager::FindPoolKey(const IdentityType& identity) {
    PoolEntry* entry = FindEntry(identity.addressableHashTableID);
    return entry ? entry->key : nullptr;
}

// Null both when nothing is filed and when the entry holds another kind of key. The pointer is
// borrowed from the entry, so look it up again after a wait or anything else that may empty the
// pool.
EntityPoolKey* PoolingManager::FindEntityKey(const IdentityType& identity) {
    PoolEntry* entry = FindEntry(identity.addressableHashTableID);
    return entry ? dynamic_cast<EntityPoolKey*>(entry->key.get()) : nullptr;
}

// Lends the entry's own list, which may contain dead references; null means there is no entry,
// which differs from an empty list.
const std::vector<engine::Ref<Entity>>* PoolingManager::EntitiesOf(const IdentityType& identity) {
    PoolEntry* entry = FindEntry(identity.addressableHashTableID);
    return entry ? &entry->entities : nullptr;
}

// Clears the filing alone: the entities are not destroyed and ClearAllOperations is not called
// here.
void PoolingManager::ResetForTests() {
    Table().clear();
    Index().clear();
    CleaningFlag() = false;
}

void PoolingManager::LogObjectNull(const std::string& address, const std::string& error) {
    engine::Debug::LogError("Object is Null: " + address + " because " + error);
}

// Decides who owns a finished load. An entity key takes the handle over; with a null key, as
// AddToPool returns when it refuses, or a key of another kind, the handle is released at once so
// the load is not left without an owner.
void PoolingManager::KeepLoad(const std::shared_ptr<IPoolKey>& key, engine::AssetHandle<engine::Prefab>& handle) {
    if (auto* entityKey = dynamic_cast<EntityPoolKey*>(key.get()))
        entityKey->SetOperation(std::move(handle));
    else
        handle.Release();
}

// ---- claim rules ----

namespace {
// Whether a dynamic_cast of the object to T succeeds. That depends on the object's dynamic type
// alone, so the answer is kept per type, keyed by the virtual table the object points to (one
// per type and base); the claim walk then casts only objects that do convert. Main thread only,
// as the pool is.
template <class T, class U>
bool ConvertsTo(const U* object) {
    // One list for each pair T and U, since the template makes its own static. It grows by one
    // element when a new dynamic type is first seen, and is then scanned from the front.
    static std::vector<std::pair<const void*, bool>> known;
    const void* table;
    // Copies the first pointer-sized bytes of the object, where the usual ABIs keep the virtual
    // table pointer. U must therefore be polymorphic and carry that pointer at its start.
    std::memcpy(&table, static_cast<const void*>(object), sizeof table);
    for (const auto& [t, yes] : known)
        if (t == table) return yes;
    const bool yes = dynamic_cast<const T*>(object) != nullptr;
    known.emplace_back(table, yes);
    return yes;
}

// The entity's IPoolable component, as GameObject::GetComponent<IPoolable> finds it;
// `others` (when given) is set when the object holds more than one.
IPoolable* FindPoolable(const Entity& entity, bool* others = nullptr) {
    // Without `others` the walk stops at the first living match. With it, the walk goes on until a
    // second one turns up, and the flag is only ever set to true, so the caller has to start it at
    // false.
    IPoolable* first = nullptr;
    for (const auto& c : entity.gameObject().components())
        if (ConvertsTo<IPoolable>(c.get()))
            if (auto* p = dynamic_cast<IPoolable*>(c.get()); p && engine::ComponentAlive(c.get())) {
                if (!others) return p;
                if (first) {
                    *others = true;
                    return first;
                }
                first = p;
            }
    return first;
}

// The cached type test comes first, so entities that are not held items skip the weapon test.
bool IsThirdPerson(const Entity& entity) { return ConvertsTo<HeldItem>(&entity) && IsThirdPersonWeapon(&entity); }

// False only when no get can take the entity, whatever its arguments, until the pool is told
// of a change (NoteMayBeFree). The third-person flag of weapons and the usage of an IPoolable
// that does not report change unseen, so those entities always may be free; so may one with
// two IPoolables (the second is the one asked once the first is destroyed).
bool MayBeFree(const Entity& entity) {
    // Errs towards true: a bit kept for nothing costs one more look, while a bit wrongly cleared
    // would hide a free entity.
    if (IsThirdPerson(entity)) return true;
    bool others = false;
    if (IPoolable* poolable = FindPoolable(entity, &others))
        if (others || !poolable->reportsUsage() || !poolable->isUsed()) return true;
    // The widest form of ClaimRule's condition. An object that is inactive itself is also inactive
    // in the hierarchy, so this covers both settings of onlyRequireActiveSelf.
    return entity.allowPooling() && !entity.gameObject().activeInHierarchy();
}

// The object watcher: a pooled entity whose object became inactive or gained a component.
void WatchPooled(engine::GameObject& go) { PoolingManager::NoteObjectMayBeFree(go); }
}  // namespace

void PoolingManager::NoteObjectMayBeFree(engine::GameObject& go) {
    for (const auto& c : go.components())
        if (ConvertsTo<Entity>(c.get()))
            if (auto* e = dynamic_cast<Entity*>(c.get())) NoteMayBeFree(*e);
}

// Claims by activity instead of by IPoolable usage; on success the object has already been
// switched to the requested active state.
bool PoolingManager::ClaimRule(Entity& entity, bool activateOnStart, bool onlyRequireActiveSelf) {
    const engine::GameObject& go = entity.gameObject();
    // Take an object that is active itself under an inactive parent: it can be claimed when
    // onlyRequireActiveSelf is false, but not when it is true. An object that is itself inactive
    // passes either way, provided pooling is allowed.
    const bool claimable =
        entity.allowPooling() && ((!go.activeInHierarchy() && !onlyRequireActiveSelf) || !go.activeSelf());
    if (!claimable) return false;
    // The flag is up while a new entity is being filed and, in the asynchronous paths, until its
    // callback has run. Such an entity may be inactive already, so without this test a second
    // request could claim it.
    if (entity.isBeingPooled()) {
        engine::Debug::LogWarning("Tried pooling an entity that was getting pooled already");
        return false;
    }
    entity.gameObject().SetActive(activateOnStart);
    return true;
}

// Third-person weapons share the entry with the main entities of the same item, so they are
// refused here and handed out by TakeThirdPerson.
bool PoolingManager::TryTake(Entity& entity, bool activateOnStart, bool onlyRequireActiveSelf) {
    if (IsThirdPerson(entity)) return false;
    if (auto* poolable = FindPoolable(entity)) {
        // Such an entity may be handed out while still active. Its state is switched only when it
        // differs from the requested one, so an active object that should stay active gets no
        // SetActive call.
        if (poolable->reuseEvenWhenActive() && !poolable->isUsed()) {
            if (entity.gameObject().activeSelf() != activateOnStart) entity.gameObject().SetActive(activateOnStart);
            poolable->SetIsUsed(true);
            return true;
        }
        if (!poolable->isUsed()) {
            poolable->SetIsUsed(true);
            return true;
        }
    }
    // Reached without an IPoolable, or with one marked as used; the latter can still be claimed
    // once its object is inactive and pooling is allowed.
    return ClaimRule(entity, activateOnStart, onlyRequireActiveSelf);
}

namespace {
// Removes the first entry that refers to the same (possibly dead) entity.
void RemoveFromList(Entry& entry, const engine::Ref<Entity>& entity) {
    // Compares identities instead of pointers, because a dead reference no longer yields its
    // entity. Nothing happens when there is no match.
    auto& list = entry.entities;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const engine::Ref<Entity>& e) { return e.identity() == entity.identity(); });
    if (it != list.end()) EraseAt(entry, size_t(it - list.begin()));
}
}  // namespace

Entity* PoolingManager::SearchFreeEntity(PoolEntry& entry, bool activateOnStart, bool onlyRequireActiveSelf,
                                         const std::optional<engine::Vector3>& position, bool keepWorldPosition,
                                         engine::Transform* parent) {
    // The walks go over the list as it was when the search began. Nothing changes it until
    // an entity is taken (its activation's hooks run, and the walk ends) or a dead entity is
    // removed: the list is copied then, at the first dead one, and the walks go on over the
    // copy. The entry may be removed while walking (a destroyed entity's hooks); keep the
    // key's identity number to find it again.
    // Only entities whose free-index bit is set are looked at: the others cannot be taken.
    // One found untakable under any arguments has its bit cleared (while walking the live list).
    const std::vector<engine::Ref<Entity>>* list = &entry.entities;
    const std::vector<uint64_t>* bits = &entry.mayBeFree;
    std::vector<engine::Ref<Entity>> copy;
    std::vector<uint64_t> bitsCopy;
    const int32_t id = entry.key->id();
    Entity* found = nullptr;
    // Walks the set bits in list order and stops at the first entity TryTake accepts. `list` and
    // `bits` are reread each round, so a switch to the copies takes effect at the next step with
    // the same i.
    auto walk = [&](bool matchPosition) {
        for (size_t i = NextSet(*bits, 0, list->size()); i < list->size(); i = NextSet(*bits, i + 1, list->size())) {
            Entity* e = (*list)[i].get();
            if (!e) {
                // Copied at most once per search; at later dead entries the list is already the
                // copy.
                if (list != &copy) {
                    copy = *list;
                    bitsCopy = *bits;
                    list = &copy;
                    bits = &bitsCopy;
                }
                engine::Debug::LogWarning("Entity in pool is null, removing it");
                // The live list gets shorter while the copy does not, so position i may mean
                // different entities in the two. The entry is therefore looked up by number again
                // and the reference matched by identity.
                if (PoolEntry* live = FindEntry(id)) RemoveFromList(*live, copy[i]);
                continue;
            }
            // Both sides are squared, which saves a square root; the limit amounts to a distance
            // of about 0.00001.
            if (matchPosition && (e->transform().position() - *position).sqrMagnitude() >= 9.99999944e-11f) continue;
            if (TryTake(*e, activateOnStart, onlyRequireActiveSelf)) {
                found = e;
                return;
            }
            // Once the walk is on the copy, i no longer has to fit the live bits, and the entry
            // itself may be gone, so nothing is cleared then.
            if (list == &entry.entities && !MayBeFree(*e)) ClearBit(entry.mayBeFree, i);
        }
    };
    // The position is a preference, not a condition: if no entity at that place can be taken, the
    // second walk accepts one anywhere.
    if (position) walk(true);
    if (!found) walk(false);
    // Moved only after the claim, and only when the parent differs. Without a requested parent the
    // entity stays where it is.
    if (found && parent && found->transform().parent() != parent) found->transform().SetParent(parent, keepWorldPosition);
    return found;
}

// Looks at the whole list instead of the free bits, and passes over dead references without
// removing them; SearchFreeEntity does that.
Entity* PoolingManager::TakeThirdPerson(PoolEntry& entry, bool activateOnStart, bool onlyRequireActiveSelf) {
    // Nothing changes the list before an entity is taken (then the walk ends).
    const std::vector<engine::Ref<Entity>>& list = entry.entities;
    for (size_t i = 0; i < list.size(); ++i) {
        Entity* e = list[i].get();
        if (!e || !IsThirdPersonWeapon(e) || !e->allowPooling()) continue;
        // Calls ClaimRule directly, since TryTake turns third-person weapons away.
        if (ClaimRule(*e, activateOnStart, onlyRequireActiveSelf)) return e;
    }
    return nullptr;
}

// ---- synchronous entity pools ----

Entity* PoolingManager::GetFromPool(const IdentityPtr& identity, bool activateOnStart, bool onlyRequireActiveSelf,
                                    std::optional<engine::Vector3> positionToCompare, bool keepWorldPosition,
                                    engine::Transform* parent, const std::string& /*identifier*/) {
    // Gets made by the hooks of entities that EmptyPool is destroying end here, so nothing new is
    // filed in a table about to be cleared.
    if (!identity || CleaningFlag()) return nullptr;
    if (identity->addressableHashTableID == 0) {
        engine::Debug::LogError("(PoolingManager) The identity " + identity->name + " has no pool key; nothing is taken");
        return nullptr;
    }
    PoolingManager* self = instance();
    if (!self) return nullptr;
    if (PoolEntry* entry = FindEntry(identity->addressableHashTableID)) {
        if (auto* key = dynamic_cast<EntityPoolKey*>(entry->key.get())) {
            if (Entity* e = SearchFreeEntity(*entry, activateOnStart, onlyRequireActiveSelf, positionToCompare,
                                             keepWorldPosition, parent))
                return e;
            // A key filed without a template (scene entities) gives nothing once its entities are in use.
            return self->Spawn(key->prefab, identity, activateOnStart, keepWorldPosition, parent);
        }
    }
    // Nothing usable is filed for the number yet, so the template is loaded and the caller waits
    // for it.
    return self->CreatePoolSync(identity, activateOnStart, keepWorldPosition, parent);
}

Entity* PoolingManager::InstantiateEntity(const engine::Prefab& templ, const std::string& address,
                                          bool keepWorldPosition, engine::Transform* parent) {
    // Without a requested parent, new entities go under the manager's own transform.
    engine::Transform* under = parent ? parent : &transform();
    engine::GameObject* go = nullptr;
    // With keepWorldPosition the object is made without a parent and attached afterwards with its
    // world position kept; otherwise it is made directly under the parent.
    if (keepWorldPosition) {
        go = engine::Instantiate(templ, nullptr);
        if (go) go->transform().SetParent(under, true);
    } else {
        go = engine::Instantiate(templ, under);
    }
    if (!go) {
        engine::Debug::LogError("The prefab of " + address + " holds no object to instantiate");
        return nullptr;
    }
    auto* entity = go->GetComponent<Entity>();
    if (!entity) {
        engine::Debug::LogError("The prefab of " + address + " has no Entity component");
        // The object already exists at this point, so it is destroyed before the failure is
        // reported and nothing stays behind in the scene.
        engine::DestroyImmediate(go);
        return nullptr;
    }
    return entity;
}

// Blocks until the template is loaded, then makes and files the first entity. The identity must
// not be null. Each way out either releases the handle or passes it to KeepLoad.
Entity* PoolingManager::CreatePoolSync(const IdentityPtr& identity, bool activateOnStart, bool keepWorldPosition,
                                       engine::Transform* parent) {
    if (!identity->addressablePath) {
        engine::Debug::LogError(NotSetUpForAddressMessage(*identity));
        return nullptr;
    }
    const std::string address = *identity->addressablePath;
    auto handle = engine::LoadAsset<engine::Prefab>(address);
    handle.WaitForCompletion();
    auto templ = handle.shared();
    if (!templ) {
        engine::Debug::LogError("(PoolingManager - CreatePoolSync) Failed to load prefab for identity '" +
                                identity->name + "'. Key='" + address + "'. Exception='" + handle.error() + "'");
        handle.Release();
        return nullptr;
    }
    Entity* entity = InstantiateEntity(*templ, address, keepWorldPosition, parent);
    if (!entity) {
        handle.Release();
        return nullptr;
    }
    // An identity set in the prefab wins; the requested one just fills a gap.
    if (!entity->identityType) entity->identityType = identity;
    // Raised before activation and filing, because hooks that run in SetActive may ask the pool
    // for an entity, and ClaimRule must not give them this one.
    entity->SetIsBeingPooled(true);
    entity->gameObject().SetActive(activateOnStart);
    KeepLoad(AddToPool(identity, entity, templ, false), handle);
    entity->SetIsBeingPooled(false);
    return entity;
}

// Makes one more entity from a template that is already held. AddToPool gets a null template
// because there is no new load, and a key that has its prefab ignores it.
Entity* PoolingManager::Spawn(const std::shared_ptr<engine::Prefab>& templ, const IdentityPtr& identity,
                              bool activateOnStart, bool keepWorldPosition, engine::Transform* parent) {
    if (!templ) {
        engine::Debug::LogError("The identity: " + identity->address() + " prefab you wanted to instantiate is null!");
        return nullptr;
    }
    Entity* entity = InstantiateEntity(*templ, identity->address(), keepWorldPosition, parent);
    if (!entity) return nullptr;
    if (!entity->identityType) entity->identityType = identity;
    entity->SetIsBeingPooled(true);
    entity->gameObject().SetActive(activateOnStart);
    AddToPool(identity, entity, nullptr, false);
    entity->SetIsBeingPooled(false);
    return entity;
}

// Files the entity under the identity's number and returns the key, creating key and entry if
// needed. Null means a null identity or an entry with another kind of key; the caller must then
// dispose of its load, as KeepLoad does.
std::shared_ptr<IPoolKey> PoolingManager::AddToPool(const IdentityPtr& identity, Entity* entity,
                                                    std::shared_ptr<engine::Prefab> templ, bool isTPObject) {
    if (!identity) return nullptr;
    if (PoolEntry* entry = FindEntry(identity->addressableHashTableID)) {
        auto* key = dynamic_cast<EntityPoolKey*>(entry->key.get());
        if (!key) {
            engine::Debug::LogError("An item with the same key has already been added. Key: " + entry->key->ToString());
            return nullptr;
        }
        if (isTPObject && templ && !key->TPprefab) key->TPprefab = templ;
        Append(*entry, entity);
        // The first template stays. This also completes a key that GetIPoolables filed without
        // one, so later gets can spawn from it.
        if (!isTPObject && !key->prefab) key->prefab = templ;
        return entry->key;
    }
    auto key = std::make_shared<EntityPoolKey>();
    key->SetIdentity(identity);
    if (isTPObject)
        key->TPprefab = std::move(templ);
    else
        key->prefab = std::move(templ);
    AddEntry(key, {engine::Ref<Entity>(entity)});
    return key;
}

// ---- destruction and emptying ----

void PoolingManager::DestroyPooledObject(Entity* entity) {
    if (!entity || CleaningFlag()) return;
    PoolEntry* entry = entity->identityType ? FindEntry(entity->identityType->addressableHashTableID) : nullptr;
    if (!entry || !entity->identityType || entity->identityType->addressableHashTableID == 0) {
        engine::Debug::LogWarning("PoolKey is null");
        return;
    }
    // Tested before the entity leaves the list, so a size of 1 means the last one is going and the
    // loaded asset is no longer needed. An exception from the clearing is just logged, so the
    // entity is still unfiled and destroyed.
    if (entry->key->HasAsset() && entry->entities.size() <= 1) {
        try {
            entry->key->ClearAllOperations();
        } catch (const std::exception& e) {
            engine::Debug::LogWarning(e.what());
        }
    }
    RemoveFromList(*entry, engine::Ref<Entity>(entity));
    // An empty entry is not kept; the next get for this identity starts again from a load.
    if (entry->entities.empty()) RemoveEntry(entry->key->id());
    engine::Destroy(&entity->gameObject());
}

namespace {
// Skips references that are already dead. Callers pass a copy of an entry's list, because the
// hooks of a destroyed entity may change the original.
void DestroyEntities(const std::vector<engine::Ref<Entity>>& list) {
    for (const auto& ref : list)
        if (Entity* e = ref.get()) engine::Destroy(&e->gameObject());
}
}  // namespace

void PoolingManager::EmptyPool() {
    if (CleaningFlag()) return;
    // Raised for the whole loop: it blocks gets, DestroyPooledObject and a nested EmptyPool, which
    // could otherwise alter the table being walked.
    CleaningFlag() = true;
    for (auto& entry : Table()) {
        const auto list = entry.entities;
        DestroyEntities(list);
        entry.key->ClearAllOperations();
    }
    Table().clear();
    Index().clear();
    CleaningFlag() = false;
}

void PoolingManager::EmptyListFromPool(const std::vector<IdentityPtr>& identities) {
    for (const auto& identity : identities) {
        if (!identity) continue;
        PoolEntry* entry = FindEntry(identity->addressableHashTableID);
        if (!entry) continue;
        // The key and the list are copied out because the cleaning flag is not raised here, so
        // destruction hooks may remove the entry. RemoveEntry then simply finds nothing. An
        // identity listed twice is skipped the second time for the same reason.
        auto key = entry->key;
        const auto list = entry->entities;
        key->ClearAllOperations();
        DestroyEntities(list);
        RemoveEntry(key->id());
    }
}

void PoolingManager::EmptyTypeFromPool(PoolingType type) {
    // Numbers are collected and removed after the loop, since erasing the current entry would
    // invalidate the loop's iterator.
    std::vector<int32_t> noted;
    for (auto& entry : Table()) {
        if (!entry.key->identity() || !SharesPoolingType(entry.key->identity()->poolingType, type)) continue;
        try {
            const auto list = entry.entities;
            DestroyEntities(list);
            entry.key->ClearAllOperations();
            // Reached only when both steps above succeeded; an entry whose clearing throws stays
            // in the table.
            noted.push_back(entry.key->id());
        } catch (const std::exception& e) {
            engine::Debug::LogWarning(e.what());
        }
    }
    for (int32_t id : noted) RemoveEntry(id);
}

namespace {
template <class F>
void WalkLiveEntities(std::list<PoolingManager::PoolEntry>& table, F&& visit) {
    for (auto& entry : table) {
        auto& list = entry.entities;
        for (size_t i = 0; i < list.size();) {
            Entity* e = list[i].get();
            if (!e) {
                // The next entity moves into position i, so i is not advanced: in a list of A,
                // dead, B, erasing position 1 brings B to position 1, where the next round visits
                // it.
                EraseAt(entry, i);
                continue;
            }
            visit(*e);
            ++i;
        }
    }
}
}  // namespace

// Allows pooling and switches the object off, which together satisfy ClaimRule even with
// onlyRequireActiveSelf. Objects already inactive are left alone, including their pooling
// permission.
void PoolingManager::AddAllActiveObjectsToPool() {
    WalkLiveEntities(Table(), [](Entity& e) {
        auto* poolable = e.GetComponent<IPoolable>();
        if (poolable && poolable->setObjectInactiveAfterRoundEnds() && e.gameObject().activeSelf()) {
            e.SetAllowPooling(true);
            e.gameObject().SetActive(false);
        }
    });
}

// Marks these entities as free for TryTake without touching their active state.
void PoolingManager::ResetUsageOfAllReusableActiveObjects() {
    WalkLiveEntities(Table(), [](Entity& e) {
        auto* poolable = e.GetComponent<IPoolable>();
        if (poolable && poolable->reuseEvenWhenActive()) poolable->SetIsUsed(false);
    });
}

// Files entities found in the scene under the catalogue item with the same number. Keys made here
// have no template. An entity without a matching item is not filed, yet it is still in the list
// given to poolableCallback.
void PoolingManager::GetIPoolables(std::function<void(const std::vector<Entity*>&)> poolableCallback,
                                   std::function<void(Entity*)> customFunction) {
    std::vector<Entity*> collected;
    for (Entity* e : engine::FindObjectsOfType<Entity>(false))
        if (e->GetComponent<IPoolable>()) collected.push_back(e);
    const auto& items = ItemCatalogue().GetAllGameItemsSync();
    PoolingManager* self = instance();
    for (Entity* e : collected) {
        ItemPtr match;
        for (const auto& item : items) {
            if (!item || item->addressableHashTableID == 0) continue;
            if (!e->identityType) {
                engine::Debug::LogError(e->GetName() +
                                        " has no identity item set! Please set one, if it shall be pre pooled!");
                continue;
            }
            if (item->addressableHashTableID == e->identityType->addressableHashTableID) {
                match = item;
                break;
            }
        }
        if (!match) continue;
        if (PoolEntry* entry = FindEntry(match->addressableHashTableID)) {
            Append(*entry, e);
        } else {
            auto key = std::make_shared<EntityPoolKey>();
            key->SetIdentity(match);
            AddEntry(key, {engine::Ref<Entity>(e)});
        }
        if (customFunction) customFunction(e);
        if (self) e->transform().SetParent(&self->transform(), true);
        // Asked for again because customFunction has run since the entity was collected and may
        // have changed its components.
        auto* poolable = e->GetComponent<IPoolable>();
        if (poolable && !poolable->reuseEvenWhenActive()) e->gameObject().SetActive(false);
    }
    if (poolableCallback) poolableCallback(collected);
}

// ---- lifecycle ----

void PoolingManager::OnSingletonEnabled() {
    // One entity per listed identity; the count is designer data for a later pre-pool.
    for (const auto& [identity, count] : poolSizeOnStart) {
        (void)count;
        if (identity && identity->addressableHashTableID != 0) CreatePoolSync(identity, true, true, nullptr);
    }
}

void PoolingManager::OnDestroy() {
    SingletonMonoBehaviour<PoolingManager>::OnDestroy();
    EmptyPool();
}

// May run as well as OnDestroy; a second call finds the table empty.
void PoolingManager::OnQuit() { EmptyPool(); }

// ---- asynchronous ----

bool PoolingManager::IsRunning(const std::vector<IdentityType*>& list, const IdentityType* identity) const {
    return std::find(list.begin(), list.end(), identity) != list.end();
}

// Matches by address, so two identity objects with the same number count as different. At most one
// element is removed, and none if the identity is not listed.
void PoolingManager::RemoveRunning(std::vector<IdentityType*>& list, const IdentityType* identity) {
    auto it = std::find(list.begin(), list.end(), identity);
    if (it != list.end()) list.erase(it);
}

void PoolingManager::GetFromPoolAsync(EntityCallback callback, const IdentityPtr& identity, bool activateOnStart,
                                      bool onlyRequireActiveSelf, std::optional<engine::Vector3> positionToCompare,
                                      bool keepWorldPosition, engine::Transform* parent) {
    // The null check has to come first, since the identity is dereferenced below. While the pool
    // is being emptied, or when there is no manager, this method returns without calling the
    // callback itself.
    if (RefuseEmptyAsync(identity.get(), callback) || CleaningFlag()) return;
    PoolingManager* self = instance();
    if (!self) return;
    PoolEntry* entry = FindEntry(identity->addressableHashTableID);
    auto* key = entry ? dynamic_cast<EntityPoolKey*>(entry->key.get()) : nullptr;
    // A free entity of the key first, also of a key filed without a template (the scene's own
    // entities, such as a map's spawn areas), as the synchronous get does.
    if (key)
        if (Entity* e = SearchFreeEntity(*entry, activateOnStart, onlyRequireActiveSelf, positionToCompare,
                                         keepWorldPosition, parent)) {
            // With a free entity the callback runs inside this call, before it returns; callers
            // cannot count on a frame passing.
            if (callback) callback(e);
            return;
        }
    if (key && key->prefab) {
        self->StartRoutine(self->SpawnAsync(key->prefab, identity, activateOnStart, keepWorldPosition, parent,
                                            parent != nullptr, false, std::move(callback)));
        return;
    }
    self->StartRoutine(
        self->CreatePoolAsync(identity, activateOnStart, keepWorldPosition, parent, parent != nullptr, std::move(callback)));
}

void PoolingManager::GetTPPrefabFromPoolAsync(EntityCallback callback, const std::shared_ptr<ItemObject>& item,
                                              bool activateOnStart, bool onlyRequireActiveSelf, bool keepWorldPosition,
                                              engine::Transform* parent) {
    if (CleaningFlag() || RefuseEmptyAsync(item.get(), callback)) return;
    PoolingManager* self = instance();
    if (!self) return;
    PoolEntry* entry = FindEntry(item->addressableHashTableID);
    auto* key = entry ? dynamic_cast<EntityPoolKey*>(entry->key.get()) : nullptr;
    // Main and third-person entities share one entry, so an existing key does not mean that the
    // third-person template was loaded. If it is missing, the request goes on to
    // CreateTPPoolAsync.
    if (key && key->TPprefab) {
        if (Entity* e = TakeThirdPerson(*entry, activateOnStart, onlyRequireActiveSelf)) {
            if (parent && e->transform().parent() != parent) e->transform().SetParent(parent, keepWorldPosition);
            if (callback) callback(e);
            return;
        }
        self->StartRoutine(self->SpawnAsync(key->TPprefab, item, activateOnStart, keepWorldPosition, parent,
                                            parent != nullptr, true, std::move(callback)));
        return;
    }
    self->StartRoutine(
        self->CreateTPPoolAsync(item, activateOnStart, keepWorldPosition, parent, parent != nullptr, std::move(callback)));
}

namespace {
// The parent a routine was asked for: the given one while it lives, else the manager's
// transform (a parent destroyed meanwhile is not used).
engine::Transform* ParentOr(const engine::Ref<engine::Transform>& parent, bool hasParent, engine::Transform& fallback) {
    if (hasParent && parent.alive()) return parent.get();
    return &fallback;
}
}  // namespace

// Parameters are taken by value because the routine outlives the call: references to the caller's
// variables could dangle after the wait. If no entity can be made, the callback still runs a frame
// later, with null.
engine::Routine PoolingManager::SpawnAsync(std::shared_ptr<engine::Prefab> templ, IdentityPtr identity,
                                           bool activateOnStart, bool keepWorldPosition,
                                           engine::Ref<engine::Transform> parent, bool hasParent, bool thirdPerson,
                                           EntityCallback callback) {
    Entity* made = nullptr;
    if (!templ) {
        engine::Debug::LogError("The identity: " + identity->address() + " prefab you wanted to instantiate is null!");
    } else {
        made = InstantiateEntity(*templ, identity->address(), keepWorldPosition,
                                 ParentOr(parent, hasParent, transform()));
    }
    // The entity may be destroyed during the frame's wait, so it is held by a reference and read
    // again afterwards.
    engine::Ref<Entity> entity(made);
    if (made) {
        if (!made->identityType) made->identityType = identity;
        made->SetIsBeingPooled(true);
        made->gameObject().SetActive(activateOnStart);
        // Filed before the wait, unlike in CreateEntityPoolAsync. The third-person template goes
        // along so that it can fill a gap in the key.
        AddToPool(identity, made, thirdPerson ? templ : nullptr, thirdPerson);
    }
    co_await engine::NextFrame{};
    Entity* e = entity.get();
    if (callback) callback(e);
    // Lowered after the callback, which can thus still set the entity up while ClaimRule refuses
    // it to others.
    if (e) e->SetIsBeingPooled(false);
}

engine::Routine PoolingManager::CreatePoolAsync(IdentityPtr identity, bool activateOnStart, bool keepWorldPosition,
                                                engine::Ref<engine::Transform> parent, bool hasParent,
                                                EntityCallback callback) {
    // Copied first because the identity is moved in the call below. This is a plain function that
    // hands on the other routine, so its parameters need not survive a wait here.
    std::optional<std::string> address = identity->addressablePath;
    return CreateEntityPoolAsync(std::move(identity), std::move(address), false, activateOnStart, keepWorldPosition,
                                 parent, hasParent, std::move(callback));
}

engine::Routine PoolingManager::CreateTPPoolAsync(std::shared_ptr<ItemObject> item, bool activateOnStart,
                                                  bool keepWorldPosition, engine::Ref<engine::Transform> parent,
                                                  bool hasParent, EntityCallback callback) {
    std::optional<std::string> address = item->TpAddressablePath;
    return CreateEntityPoolAsync(std::move(item), std::move(address), true, activateOnStart, keepWorldPosition, parent,
                                 hasParent, std::move(callback));
}

// Loads the main or third-person template of the identity once, makes one entity from it and
// files it with the load; requests that waited for another load spawn from what it pooled.
engine::Routine PoolingManager::CreateEntityPoolAsync(IdentityPtr identity, std::optional<std::string> address,
                                                      bool thirdPerson, bool activateOnStart, bool keepWorldPosition,
                                                      engine::Ref<engine::Transform> parent, bool hasParent,
                                                      EntityCallback callback) {
    // Separate lists let the main and the third-person load of one identity run side by side. They
    // hold raw pointers, which stay valid because this routine owns the identity until it ends.
    std::vector<IdentityType*>& running = thirdPerson ? runningAsyncTPIDs : runningAsyncIDs;
    std::shared_ptr<engine::Prefab> pooled;
    // Captures by reference, which works because the variables live in this routine's frame for as
    // long as LoadOnceAsync is awaited.
    const std::function<bool()> reuse = [&] {
        if (EntityPoolKey* key = FindEntityKey(*identity)) pooled = thirdPerson ? key->TPprefab : key->prefab;
        return pooled != nullptr;
    };
    bool reused = false;
    engine::AssetHandle<engine::Prefab> handle;
    co_await LoadOnceAsync(identity.get(), address, running, reuse, reused, handle);
    if (reused) {
        // The request's own parent and world-position choice apply here too.
        co_await SpawnAsync(pooled, identity, activateOnStart, keepWorldPosition, parent, hasParent, thirdPerson,
                            std::move(callback));
        co_return;
    }
    auto templ = handle.shared();
    Entity* made = templ ? InstantiateEntity(*templ, *address, keepWorldPosition,
                                             ParentOr(parent, hasParent, transform()))
                         : nullptr;
    // Covers both a failed load and a prefab that yields no entity. The identity has to leave the
    // running list here too, or it would still count as loading.
    if (!made) {
        handle.Release();
        RemoveRunning(running, identity.get());
        if (callback) callback(nullptr);
        co_return;
    }
    if (!made->identityType) made->identityType = identity;
    made->SetIsBeingPooled(true);
    engine::Ref<Entity> entity(made);
    co_await engine::NextFrame{};
    Entity* e = entity.get();
    if (e) {
        e->gameObject().SetActive(activateOnStart);
        // The template is kept only together with a filed entity. If the entity died during the
        // wait, the load is released and the callback gets null.
        KeepLoad(AddToPool(identity, e, templ, thirdPerson), handle);
    } else {
        handle.Release();
    }
    if (callback) callback(e);
    if (e) e->SetIsBeingPooled(false);
    // Comes after filing, so that a request which was waiting for this load can find the template
    // through `reuse`.
    RemoveRunning(running, identity.get());
}

// ---- pre-pool ----

void PoolingManager::CreatePoolAsyncFromDictionary(IdentityCounts counts, std::function<void()> action, bool clamp) {
    PoolingManager* self = instance();
    if (!self) return;
    self->StartRoutine(self->AsyncPoolFromList(std::move(counts), std::move(action), clamp));
}

// Tops the pool up to `expected` free entities; those in use, dead or third-person do not count.
// With 5 expected and 2 free it returns 3; with 7 free, 0.
int32_t PoolingManager::GetFixedAmount(const IdentityType& identity, int32_t expected) {
    PoolEntry* entry = FindEntry(identity.addressableHashTableID);
    if (!entry) {
        engine::Debug::LogError("PoolKey not found for " + identity.address() + ", this should never happen");
        return 0;
    }
    int32_t free = 0;
    for (const auto& ref : entry->entities) {
        Entity* e = ref.get();
        if (e && e->allowPooling() && !IsThirdPersonWeapon(e) && !e->gameObject().activeInHierarchy()) ++free;
    }
    // The upper bound is at least 0 because std::clamp needs its bounds in order; an expected
    // value of -1 thus gives 0.
    const int32_t amount = std::clamp(expected - free, 0, std::max(expected, 0));
    if (amount > 0) engine::Debug::Logf("Pooling {} objects of {} for the pre pool", amount, identity.address());
    return amount;
}

// Adds one inactive third-person entity per call. It needs the key to be filed already, and ends
// quietly for identities that are not items or have no such model.
engine::Routine PoolingManager::SpawnOrCreateTPPool(IdentityPtr identity) {
    auto item = std::dynamic_pointer_cast<ItemObject>(identity);
    if (!item || !item->HasThirdPersonModel()) co_return;
    EntityPoolKey* key = FindEntityKey(*identity);
    if (!key) co_return;
    // Allows pooling on the new inactive entity, without which ClaimRule would never hand it out.
    auto setPoolable = [](Entity* e) {
        if (e) e->SetAllowPooling(true);
    };
    if (!key->TPprefab)
        co_await CreateTPPoolAsync(item, false, true, nullptr, false, setPoolable);
    else
        co_await SpawnAsync(key->TPprefab, item, false, true, nullptr, false, true, setPoolable);
}

// Handles the identities one after another, and each spawned entity waits a frame, which spreads a
// large pre-pool over many frames. An identity that cannot be pooled is skipped and the rest go
// on.
engine::Routine PoolingManager::AsyncPoolFromList(IdentityCounts counts, std::function<void()> action, bool clamp) {
    auto setPoolable = [](Entity* e) {
        if (e) e->SetAllowPooling(true);
    };
    for (const auto& [identity, count] : counts) {
        if (!identity) continue;
        if (!identity->addressablePath || identity->addressableHashTableID == 0) {
            engine::Debug::LogError("No addressable path for identity: " + identity->name);
            continue;
        }
        if (dynamic_cast<const IAssetBundleIdentity*>(identity.get())) {
            // A skin: its materials are pooled as one bundle, without entities.
            PoolEntry* entry = FindEntry(identity->addressableHashTableID);
            if (!entry || !dynamic_cast<AssetBundlePoolKey<SkinMaterialAsset>*>(entry->key.get()))
                co_await CreateAssetBundlePoolAsync<SkinMaterialAsset, IdentityType>(identity, nullptr);
            continue;
        }
        EntityPoolKey* key = FindEntityKey(*identity);
        if (!key || !key->prefab) {
            // This already makes one entity. With clamp and a count of 3, GetFixedAmount then
            // finds one free and asks for 2 more, 3 in total; without clamp, 3 more are made, 4 in
            // total.
            co_await CreatePoolAsync(identity, false, true, nullptr, false, setPoolable);
            if (!FindEntityKey(*identity)) continue;
            co_await SpawnOrCreateTPPool(identity);
        }
        int32_t amount = 0;
        if (clamp) {
            amount = GetFixedAmount(*identity, count);
        } else {
            amount = count;
            engine::Debug::Logf("Pooling {} objects of {} for the pre pool", amount, identity->address());
        }
        auto item = std::dynamic_pointer_cast<ItemObject>(identity);
        for (int32_t i = 0; i < amount; ++i) {
            // Looked up again in each round because the pool may be emptied during the waits,
            // which would leave the earlier pointer dangling. If the key is gone, the rest of this
            // count is dropped.
            key = FindEntityKey(*identity);
            if (!key) break;
            co_await SpawnAsync(key->prefab, identity, false, true, nullptr, false, false, setPoolable);
            if (item && item->HasThirdPersonModel()) co_await SpawnOrCreateTPPool(identity);
        }
    }
    // Runs once the whole list is done, also when it was empty or some identities were skipped.
    if (action) action();
}

}  // namespace quelmark
