#pragma once
// Engine objects: the common base with instance ids and liveness, and weak handles.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

// Thrown when code calls through a handle whose object has been destroyed.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
// Shared between an object and every handle to it; cleared when the object dies.
struct Life {
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int32_t GetInstanceID() const { return instanceId_; }
    // False once the object has been destroyed (or is being torn down).
    bool alive() const { return life_->alive; }

    virtual const std::string& GetName() const;
    virtual void SetName(std::string name);

    const std::shared_ptr<detail::Life>& life() const { return life_; }

protected:
    void MarkDead() { life_->alive = false; }

private:
    int32_t instanceId_;
    std::shared_ptr<detail::Life> life_;
    std::string name_;
};

// Weak handle to an engine object. Reads as absent once the object is destroyed;
// calling through an absent handle throws MissingReferenceError instead of touching
// freed memory.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->life();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    bool alive() const { return ptr_ && life_ && life_->alive; }
    explicit operator bool() const { return alive(); }
    // The object, or nullptr when absent.
    T* get() const { return alive() ? ptr_ : nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    // Identity comparison: two handles to the same object are equal, and so are two
    // absent handles (a destroyed object compares equal to nothing, as absent).
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.alive(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    // The pointer as stored, alive or not; only for identity keys, never to call through.
    const void* identity() const { return ptr_; }

private:
    T& deref() const {
        if (!alive()) throw MissingReferenceError("The object has been destroyed but you are still trying to access it");
        return *ptr_;
    }
    T* ptr_ = nullptr;
    std::shared_ptr<detail::Life> life_;
};

}  // namespace engine
