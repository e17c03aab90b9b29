/*
 * Streams animator parameters from an object's owner to its other copies, and sets up a
 * throwable's physics body according to who owns it. On a send, WriteToStream has BuildUpdate join
 * the injected values with a fresh sample of one cached animator, serializes the result and then
 * empties parameterList. On receipt, ReadFromStream sets the values on a local cached animator.
 * Values are read from and written to cachedAnimators, which Start or AddAnimator fills; animators
 * only decides how many records go out. Ignored parameters are dropped at injection, at sampling
 * and again on receipt.
 */
#include "net/replication/animator_sync.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

using engine::AnimatorControllerParameterType;

// ---------------------------------------------------------------- AnimationNetwork

ISpectatedController* AnimationNetwork::controller() const {
    // The interface pointer cannot tell that its component is gone, so controller_ is tested first
    // and the stale pointer dropped. Callers must handle nullptr, which they treat as not
    // spectated.
    if (!controller_) controllerIface_ = nullptr;
    return controllerIface_;
}

void AnimationNetwork::Start() {
    controllerIface_ = GetComponent<ISpectatedController>();
    controller_ = dynamic_cast<engine::Component*>(controllerIface_);
    // Streamed parameters carry hashes, not names, so the ignore test needs the names hashed once
    // up front.
    for (const auto& name : parametersToIgnore) parametersToIgnoreInt.push_back(engine::Animator::StringToHash(name));
    for (auto& [type, animator] : animators) Cache(type, animator.get());
}

// cachedAnimators stays filled, so received values still find their target, while the count sent
// falls to 0 unless forceOneAnimator is set.
void AnimationNetwork::OnDisable() { animators.clear(); }

void AnimationNetwork::Cache(AnimatorType type, engine::Animator* animator) {
    // The first animator cached for a type stays until RemoveAnimator or Clear. A null animator is
    // not cached, so a later call can still fill the type.
    if (cachedAnimators.count(type) || !animator) return;
    cachedAnimators[type] = CachedAnimator{animator, animator->parameters()};
}

AnimationNetwork& AnimationNetwork::AddAnimator(AnimatorType type, engine::Animator* animator) {
    if (animators.count(type)) {
        engine::Debug::LogWarning("Trying to add animator to animation network that has already been added");
        animators[type] = animator;
        return *this;
    }
    animators[type] = animator;
    Cache(type, animator);
    return *this;
}

AnimationNetwork& AnimationNetwork::RemoveAnimator(AnimatorType type) {
    if (!animators.count(type)) {
        engine::Debug::LogWarning("Trying to remove animator to animation network that has not been added");
        return *this;
    }
    animators.erase(type);
    cachedAnimators.erase(type);
    return *this;
}

void AnimationNetwork::Clear() {
    animators.clear();
    cachedAnimators.clear();
}

void AnimationNetwork::AddParametersToIgnore(const std::vector<std::string>& names) {
    for (const auto& n : names) {
        if (std::find(parametersToIgnore.begin(), parametersToIgnore.end(), n) != parametersToIgnore.end()) continue;
        parametersToIgnore.push_back(n);
        parametersToIgnoreInt.push_back(engine::Animator::StringToHash(n));
    }
}

void AnimationNetwork::RemoveParametersToIgnore(const std::vector<std::string>& names) {
    for (const auto& n : names) {
        // The name and its hash leave together; a name that is not listed leaves the hashes
        // untouched.
        auto it = std::find(parametersToIgnore.begin(), parametersToIgnore.end(), n);
        if (it == parametersToIgnore.end()) continue;
        parametersToIgnore.erase(it);
        auto h = std::find(parametersToIgnoreInt.begin(), parametersToIgnoreInt.end(), engine::Animator::StringToHash(n));
        if (h != parametersToIgnoreInt.end()) parametersToIgnoreInt.erase(h);
    }
}

bool AnimationNetwork::Ignored(int32_t id) const {
    return std::find(parametersToIgnoreInt.begin(), parametersToIgnoreInt.end(), id) != parametersToIgnoreInt.end();
}

void AnimationNetwork::Inject(int32_t id, bool value, AnimatorParameterType type) {
    if (Ignored(id)) return;
    for (auto& p : parameterList)
        if (p.ID == id) {
            // The last value before a send wins and the entry keeps its first type: a trigger
            // injected as true and then false goes out once, as false.
            p.value = value;
            return;
        }
    parameterList.emplace_back(id, value, type);
}

void AnimationNetwork::InjectTriggerIntoList(int32_t id, bool value) { Inject(id, value, AnimatorParameterType::Trigger); }
void AnimationNetwork::InjectBooleanIntoList(int32_t id, bool value) { Inject(id, value, AnimatorParameterType::Bool); }

void AnimationNetwork::BuildUpdate(AnimationUpdate& out) {
    out.parameters.clear();
    auto* c = controller();
    // Without a controller the body animator is the source.
    const AnimatorType source =
        c && c->isSpectatedByForeignPlayer() ? AnimatorType::ARMS_ANIMATOR : AnimatorType::BODY_ANIMATOR;
    auto it = cachedAnimators.find(source);
    // The record stays empty but is still written, because the count byte already announced it.
    if (it == cachedAnimators.end()) return;
    if (engine::Animator* a = it->second.animator.get()) {
        for (const auto& d : it->second.parameters) {
            if (Ignored(d.nameHash)) continue;
            switch (d.type) {
                case AnimatorControllerParameterType::Float:
                    parameterList.emplace_back(d.nameHash, a->GetFloat(d.nameHash), AnimatorParameterType::Float);
                    break;
                case AnimatorControllerParameterType::Int:
                    parameterList.emplace_back(d.nameHash, a->GetInteger(d.nameHash), AnimatorParameterType::Int);
                    break;
                case AnimatorControllerParameterType::Bool:
                    parameterList.emplace_back(d.nameHash, a->GetBool(d.nameHash), AnimatorParameterType::Bool);
                    break;
                case AnimatorControllerParameterType::Trigger:
                    // An injected trigger may already be in the list, so its id can appear twice.
                    // With true injected and false sampled here, the reader still fires it, since
                    // it ignores a false trigger.
                    parameterList.emplace_back(d.nameHash, a->GetBool(d.nameHash), AnimatorParameterType::Trigger);
                    break;
            }
        }
    }
    // Copied rather than moved: the injected values must remain for the other records of the same
    // send.
    out.parameters = parameterList;
}

void AnimationNetwork::WriteToStream(MessageWriter& writer) {
    const size_t n = forceOneAnimator ? 1 : animators.size();
    writer.Write(static_cast<uint8_t>(n & 0xFF));
    // The loop uses the same low byte as the count, so the reader consumes exactly what was
    // written: 257 animators would give a count of 1 and one record.
    for (size_t i = 0; i < (n & 0xFF); ++i) {
        BuildUpdate(scratch_);
        scratch_.Serialize(writer);
    }
    parameterList.clear();
}

void AnimationNetwork::ReadFromStream(MessageReader& reader) {
    const uint8_t n = reader.ReadByte();
    for (uint8_t i = 0; i < n; ++i) {
        scratch_.parameters.clear();
        scratch_.Deserialize(reader);
        for (const auto& p : scratch_.parameters) {
            if (Ignored(p.ID)) continue;
            auto* c = controller();
            const AnimatorType target =
                c && c->isSpectatedHere() ? AnimatorType::ARMS_ANIMATOR : AnimatorType::BODY_ANIMATOR;
            auto it = cachedAnimators.find(target);
            // Reached only for a parameter that is not ignored, so an empty record passes without
            // any cached animator. The exception leaves the rest of the section unread, and
            // ReadStreamSections passes it on before later partners read theirs.
            if (it == cachedAnimators.end())
                throw std::out_of_range("No cached animator for the animator type " +
                                        std::to_string(static_cast<int>(target)));
            engine::Animator* a = it->second.animator.get();
            if (!a) throw std::out_of_range("The cached animator no longer exists");
            const AnimatorValue v = p.GetParameterValue();
            if (!v) continue;  // no value of the record's type
            switch (static_cast<AnimatorParameterType>(p.parameterType)) {
                case AnimatorParameterType::Float: a->SetFloat(p.ID, std::get<float>(*v)); break;
                case AnimatorParameterType::Int: a->SetInteger(p.ID, std::get<int32_t>(*v)); break;
                case AnimatorParameterType::Bool: a->SetBool(p.ID, std::get<bool>(*v)); break;
                case AnimatorParameterType::Trigger:
                    // A false value does not reset a trigger that is already set.
                    if (std::get<bool>(*v)) a->SetTrigger(p.ID);
                    break;
            }
        }
    }
}

// ---------------------------------------------------------------- ThrowableNetwork

void ThrowableNetwork::EnableView() {
    NetworkView::EnableView();
    rb_ = GetComponent<engine::Rigidbody>();
    engine::Rigidbody* body = rb_.get();
    if (!body) return;
    const bool mine = isMine();
    // Only the owner simulates the throwable. On another copy mine is false, so the body becomes
    // kinematic and has no gravity, and local physics does not pull it away.
    body->SetIsKinematic(!mine);
    body->SetUseGravity(mine);
}

void ThrowableNetwork::StopBody() {
    // Does nothing until EnableView has found a body, or once that body is gone.
    if (engine::Rigidbody* body = rb_.get()) {
        body->SetVelocity({});
        body->SetAngularVelocity({});
    }
}

void ThrowableNetwork::OnDisable() {
    NetworkView::OnDisable();
    StopBody();
}

void ThrowableNetwork::DisableObject() {
    // The body stops before the view may deactivate the object (and the body with it).
    StopBody();
    NetworkView::DisableObject();
    gameObject().SetActive(false);
}

}  // namespace quelmark

using QmAnimationNetwork = quelmark::AnimationNetwork;
QM_REFLECT(QmAnimationNetwork) {
    using T = quelmark::AnimationNetwork;
    // Only the names are reflected, not their hashes, which is why Start has to compute them.
    engine::reflect::Type<T>("AnimationNetwork")
        .Base<engine::Component>()
        .Field("parametersToIgnore", &T::parametersToIgnore)
        .Field("forceOneAnimator", &T::forceOneAnimator)
        .Ignore("animators", &T::animators);
}
using QmThrowableNetwork = quelmark::ThrowableNetwork;
QM_REFLECT(QmThrowableNetwork) {
    engine::reflect::Type<quelmark::ThrowableNetwork>("ThrowableNetwork").Base<quelmark::NetworkView>();
}

