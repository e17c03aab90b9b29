#pragma once
// Animator synchronisation and networked throwables.
//
// AnimationNetwork carries an operator's animator parameters from its owner to the other
// clients inside the object's stream. Section: count N (one byte), then N animation updates.
// When a foreign player spectates the operator in first person the arms animator travels
// (and is applied to the watcher's arms animator); otherwise the body animator.
//
// ThrowableNetwork, the view of a thrown object, makes the rigid body of its copies kinematic
// (the grenades themselves are the gadgets').

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/services/effects_fx_services.hpp"
#include "engine/animator.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/streams.hpp"

namespace quelmark {

enum class AnimatorType : int32_t {
    ARMS_ANIMATOR = 0,
    WEAPON_ANIMATOR = 1,
    LEFTHAND_ANIMATOR = 2,
    BODY_ANIMATOR = 3,
    TPWEAPON_ANIMATOR = 4,
};

// The object's networked controller as the animator synchroniser asks it about spectating.
class ISpectatedController {
public:
    virtual ~ISpectatedController() = default;
    // A foreign player watches this object in first person.
    virtual bool isSpectatedByForeignPlayer() const = 0;
    // This copy is the object the local client is watching.
    virtual bool isSpectatedHere() const = 0;
};

class AnimationNetwork : public engine::Component, public ISynchronizeView {
public:
    struct CachedAnimator {
        engine::Ref<engine::Animator> animator;
        std::vector<engine::AnimatorControllerParameter> parameters;
    };

    std::map<AnimatorType, engine::Ref<engine::Animator>> animators;
    std::vector<std::string> parametersToIgnore;
    std::vector<int32_t> parametersToIgnoreInt;
    std::vector<Parameter> parameterList;  // pending changes, sent with the next stream
    std::map<AnimatorType, CachedAnimator> cachedAnimators;
    bool forceOneAnimator = false;

    AnimationNetwork& AddAnimator(AnimatorType type, engine::Animator* animator);
    AnimationNetwork& RemoveAnimator(AnimatorType type);
    void Clear();
    void AddParametersToIgnore(const std::vector<std::string>& names);
    void RemoveParametersToIgnore(const std::vector<std::string>& names);
    void InjectTriggerIntoList(int32_t id, bool value);
    void InjectBooleanIntoList(int32_t id, bool value);

    void WriteToStream(MessageWriter& writer) override;
    // std::out_of_range when a parameter arrives for an animator type that is not cached.
    void ReadFromStream(MessageReader& reader) override;

    void Start() override;
    void OnDisable() override;

private:
    void Cache(AnimatorType type, engine::Animator* animator);
    void Inject(int32_t id, bool value, AnimatorParameterType type);
    bool Ignored(int32_t id) const;
    void BuildUpdate(AnimationUpdate& out);
    ISpectatedController* controller() const;

    mutable engine::Ref<engine::Component> controller_;
    mutable ISpectatedController* controllerIface_ = nullptr;
    AnimationUpdate scratch_;
};

// The view of a thrown object: on top of the view's own enabling and disabling, copies get a
// kinematic body without gravity and the owner a dynamic one with gravity; disabling stops the
// body.
class ThrowableNetwork : public NetworkView {
public:
    engine::Rigidbody* rb() const { return rb_.get(); }

    void EnableView() override;
    // Stops the body, runs the view's disabling and deactivates the object.
    void DisableObject() override;
    void OnDisable() override;

private:
    void StopBody();
    engine::Ref<engine::Rigidbody> rb_;
};

}  // namespace quelmark
