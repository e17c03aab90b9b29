/*
 * Keeps one stack of registrations per key and serves the value on top. Add pushes an entry and
 * returns a token with its id; Release finds the entry by that id. Tokens hold the slots weakly,
 * so they may outlive their registry.
 */
#include "engine/services.hpp"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Registries made by the application, innermost last.
std::vector<Services*>& Stack() {
    static std::vector<Services*> stack;
    return stack;
}
}  // namespace

// Ends its own registration before taking the other's, whose id becomes 0 so that its destructor
// ends nothing.
ServiceToken& ServiceToken::operator=(ServiceToken&& other) noexcept {
    if (this == &other) return *this;
    Release();
    slots_ = std::move(other.slots_);
    slot_ = other.slot_;
    id_ = other.id_;
    other.slots_.reset();
    other.id_ = 0;
    return *this;
}

void ServiceToken::Release() {
    if (id_ == 0) return;
    if (auto state = slots_.lock()) {
        if (slot_ < state->slots.size()) {
            auto& stack = state->slots[slot_];
            // Searching by id allows release in any order: with 1, 2, 3 stacked, releasing 2
            // leaves 3 on top.
            auto it = std::find_if(stack.begin(), stack.end(), [&](const detail::ServiceEntry& e) { return e.id == id_; });
            if (it != stack.end()) {
                // The value may own things whose destruction registers again: move it out first.
                std::shared_ptr<void> value = std::move(it->value);
                stack.erase(it);
                slots_.reset();
                id_ = 0;
                return;
            }
        }
    }
    slots_.reset();
    id_ = 0;
}

bool ServiceToken::registered() const {
    auto state = slots_.lock();
    if (!state || id_ == 0 || slot_ >= state->slots.size()) return false;
    const auto& stack = state->slots[slot_];
    return std::any_of(stack.begin(), stack.end(), [&](const detail::ServiceEntry& e) { return e.id == id_; });
}

Services::Services() : state_(std::make_shared<detail::ServiceSlots>()) { Stack().push_back(this); }
// Stays off the stack, so the fallback never hides an application's registry.
Services::Services(DefaultTag) : state_(std::make_shared<detail::ServiceSlots>()) {}

Services::~Services() { std::erase(Stack(), this); }

Services& Services::Current() {
    auto& stack = Stack();
    if (!stack.empty()) return *stack.back();
    static Services fallback{DefaultTag{}};
    return fallback;
}

// Numbers are process-wide, so a key has the same slot in every registry.
size_t Services::NextSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

ServiceToken Services::Add(size_t slot, std::shared_ptr<void> value) {
    if (state_->slots.size() <= slot) state_->slots.resize(slot + 1);
    // Ids start at 1, leaving 0 for the empty token.
    uint64_t id = ++state_->nextId;
    state_->slots[slot].push_back({id, std::move(value)});
    return ServiceToken(state_, slot, id);
}

const void* Services::Top(size_t slot) const {
    if (slot >= state_->slots.size() || state_->slots[slot].empty()) return nullptr;
    return state_->slots[slot].back().value.get();
}

}  // namespace engine
