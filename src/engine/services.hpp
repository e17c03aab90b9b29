#pragma once
// The service registry: every process-wide provider (front ends, network senders, factories,
// sinks) is a registration here, never a global pointer. Registering returns a token; while
// the token lives its value is the service, and when it dies the previous registration (or,
// at the bottom, the reader's stand-in) is back, so a destroyed provider is never called.
//
// A service is named by a key type: an interface `I` (its value is an `I*`), or a tag struct
// with `using ServiceValue = ...;` for a value such as a factory function. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
struct ServiceEntry {
    uint64_t id = 0;
    std::shared_ptr<void> value;
};
struct ServiceSlots {
    std::vector<std::vector<ServiceEntry>> slots;  // by key, each a stack of registrations
    uint64_t nextId = 0;
};
template <class Key, class = void>
struct ServiceValueOf {
    using type = Key*;
};
template <class Key>
struct ServiceValueOf<Key, std::void_t<typename Key::ServiceValue>> {
    using type = typename Key::ServiceValue;
};
}  // namespace detail

template <class Key>
using ServiceValue = typename detail::ServiceValueOf<Key>::type;

// One registration. Move-only; ends the registration when destroyed or released.
class [[nodiscard]] ServiceToken {
public:
    ServiceToken() = default;
    ServiceToken(ServiceToken&& other) noexcept { *this = std::move(other); }
    ServiceToken& operator=(ServiceToken&& other) noexcept;
    ServiceToken(const ServiceToken&) = delete;
    ServiceToken& operator=(const ServiceToken&) = delete;
    ~ServiceToken() { Release(); }

    // Ends the registration now (nothing when it already ended).
    void Release();
    bool registered() const;

private:
    friend class Services;
    ServiceToken(std::weak_ptr<detail::ServiceSlots> slots, size_t slot, uint64_t id)
        : slots_(std::move(slots)), slot_(slot), id_(id) {}
    std::weak_ptr<detail::ServiceSlots> slots_;
    size_t slot_ = 0;
    uint64_t id_ = 0;
};

class Services {
public:
    // A registry that is current (see Current) from now until it is destroyed; the application
    // owns one for its whole run.
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The registry in use: the most recently made one still alive, else the process's default.
    static Services& Current();

    // Registers value as the service of Key. An empty value (nullptr, an empty function)
    // registers nothing and returns an empty token.
    template <class Key>
    ServiceToken Register(ServiceValue<Key> value) {
        if (!value) return {};
        return Add(SlotOf<Key>(), std::make_shared<ServiceValue<Key>>(std::move(value)));
    }
    // The current value of Key, or nullptr when nothing is registered.
    template <class Key>
    const ServiceValue<Key>* Find() const {
        return static_cast<const ServiceValue<Key>*>(Top(SlotOf<Key>()));
    }
    // The current provider of the interface I, or nullptr.
    template <class I>
    I* Get() const {
        const auto* p = Find<I>();
        return p ? *p : nullptr;
    }

private:
    struct DefaultTag {};
    explicit Services(DefaultTag);
    static size_t NextSlot();
    template <class Key>
    static size_t SlotOf() {
        static const size_t slot = NextSlot();
        return slot;
    }
    ServiceToken Add(size_t slot, std::shared_ptr<void> value);
    const void* Top(size_t slot) const;

    std::shared_ptr<detail::ServiceSlots> state_;
};

// Shorthands for the registry in use.
template <class Key>
ServiceToken RegisterService(ServiceValue<Key> value) {
    return Services::Current().template Register<Key>(std::move(value));
}
template <class I>
I* GetService() {
    return Services::Current().template Get<I>();
}
template <class Key>
const ServiceValue<Key>* FindService() {
    return Services::Current().template Find<Key>();
}

}  // namespace engine
