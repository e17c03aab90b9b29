#pragma once
// For the engine's own sources only. The runtime frees an object in the same call that marks it
// dead, so a raw pointer may only be asked while the engine itself holds the object (during
// teardown, or right after a call that may destroy it). Code outside the engine holds a
// `Ref<T>` (or an id) and asks that; scripts/check_lifetimes.py enforces it.

#include "engine/object.hpp"

namespace engine {

// True when the pointer names a live engine object.
inline bool IsAlive(const Object* o) { return o && o->alive(); }

namespace detail {
// A component's enable step ran: the next start pass has a component to look at.
void NoteStartDue();
}  // namespace detail

}  // namespace engine
