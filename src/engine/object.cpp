/*
 * Gives objects unique instance ids from an atomic counter starting at 1, and clears the shared
 * life flag on destruction.
 */
#include "engine/object.hpp"

#include <atomic>

namespace engine {

namespace {
std::atomic<int32_t> g_nextInstanceId{1};
}

Object::Object() : instanceId_(g_nextInstanceId.fetch_add(1)), life_(std::make_shared<detail::Life>()) {}

Object::~Object() { life_->alive = false; }

const std::string& Object::GetName() const { return name_; }
void Object::SetName(std::string name) { name_ = std::move(name); }

}  // namespace engine
