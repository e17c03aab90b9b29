#pragma once
// Shared by the interface sources: the registry of enabled graphics and layout components that
// the canvas update polls, and the hash that tells when a widget's inputs changed.

#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/reflect.hpp"

namespace engine {

class Canvas;
class Graphic;
class UILayoutComponent;
class RectTransform;

namespace ui_detail {

// The component as I, or nullptr: what dynamic_cast gives, remembered per dynamic type as the
// pointer's offset, since the layout passes ask every component of every widget several times.
template <class I>
I* FastCast(Component* c) {
    if (!c) return nullptr;
    constexpr ptrdiff_t kNone = PTRDIFF_MIN;
    struct Entry {
        const std::type_info* type;
        ptrdiff_t offset;
    };
    static thread_local std::vector<Entry> cache;
    const std::type_info* t = &typeid(*c);
    for (const Entry& e : cache)
        if (e.type == t)
            return e.offset == kNone ? nullptr : reinterpret_cast<I*>(reinterpret_cast<char*>(c) + e.offset);
    I* i = dynamic_cast<I*>(c);
    cache.push_back({t, i ? reinterpret_cast<char*>(i) - reinterpret_cast<char*>(c) : kNone});
    return i;
}

// The first live component of type T on the object.
template <class T>
T* FastGet(const GameObject& go) {
    for (auto& c : go.components())
        if (T* t = FastCast<T>(c.get()); t && c->alive()) return t;
    return nullptr;
}

// FNV-1a over the bytes of the values added.
struct KeyHash {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    KeyHash& Add(float v) { return Add(uint64_t(std::bit_cast<uint32_t>(v))); }
    KeyHash& Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
        return *this;
    }
    KeyHash& Add(int v) { return Add(uint64_t(uint32_t(v))); }
    KeyHash& Add(bool v) { return Add(uint64_t(v ? 1 : 0)); }
    KeyHash& Add(const void* p) { return Add(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    KeyHash& Add(std::string_view s) {
        Bytes(s.data(), s.size());
        return Add(uint64_t(s.size()));
    }
};

struct Registry {
    std::vector<Graphic*> graphics;
    std::vector<UILayoutComponent*> layouts;
    std::vector<Ref<RectTransform>> pending;
    std::vector<Ref<RectTransform>> rebuilding;  // roots being rebuilt now (scratch)
    RectTransform* currentRoot = nullptr;        // the root whose passes run now
    bool remarked = false;                       // the current root was marked during its passes
    int rebuildCount = 0;
};

// The enabled root canvases in draw order, the last on top (ui.cpp).
void SortedRootCanvases(std::vector<Canvas*>& out);
// Whether two root canvases next to each other in draw order are seen through the same kind
// of camera at the same depth (one rank: sorting orders of nested canvases compare within it).
bool SameRank(const Canvas& a, const Canvas& b);
// The sorting order below the object: its own, when it is a nested canvas overriding sorting.
int SortingOrderBelow(const GameObject& go, int order);

// The runtime's registry (made on first use).
std::shared_ptr<Registry> GetRegistry();

// Adds p to the list and notes its slot; Remove swaps the last one into the freed slot.
template <class T>
void Register(std::vector<T*>& list, T* p, int& slot) {
    if (slot >= 0) return;
    slot = static_cast<int>(list.size());
    list.push_back(p);
}
template <class T>
void Unregister(std::vector<T*>& list, T* p, int& slot) {
    if (slot < 0 || slot >= static_cast<int>(list.size()) || list[static_cast<size_t>(slot)] != p) {
        slot = -1;
        return;
    }
    T* last = list.back();
    list[static_cast<size_t>(slot)] = last;
    last->registrySlot_ = slot;
    list.pop_back();
    slot = -1;
}

// Collects the fields of a widget read out of range, puts them in range and reports them all
// in one error of the read context (which names the file and the place):
//     FieldClamps c; c.AtLeast(g.spacing, 0, "spacing"); c.Report(ctx);
class FieldClamps {
public:
    template <class N>
    void AtLeast(N& v, N lo, const char* name) {
        if (v >= lo) return;  // NaN fails too
        Note(name, double(v), double(lo));
        v = lo;
    }
    template <class N>
    void Within(N& v, N lo, N hi, const char* name) {
        if (v >= lo && v <= hi) return;
        const N to = v > hi ? hi : lo;
        Note(name, double(v), double(to));
        v = to;
    }
    void Finite(float& v, float fallback, const char* name) {
        if (std::isfinite(v)) return;
        Note(name, double(v), double(fallback));
        v = fallback;
    }
    // Any other fix-up, described in words.
    void Fixed(const std::string& what) { Append(what); }
    bool any() const { return !message_.empty(); }
    void Report(reflect::ReadContext& ctx) const {
        if (any()) ctx.Error("out of range, clamped: " + message_);
    }

private:
    void Note(const char* name, double from, double to) {
        Append(std::string(name) + " " + Number(from) + " -> " + Number(to));
    }
    static std::string Number(double v) {
        std::string s = std::to_string(v);
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
        }
        return s;
    }
    void Append(const std::string& part) { message_ += (message_.empty() ? "" : ", ") + part; }
    std::string message_;
};

}  // namespace ui_detail
}  // namespace engine
