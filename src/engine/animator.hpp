#pragma once
// Animators: parameters, layers, states and transitions of an authored controller, played
// headless. Each layer has a current state (and, during a transition, a next one) with a
// normalised time; state behaviours hear enters and exits; clip events call a named method
// without arguments on the registered components of the animator's object when playback
// passes their time.
//
// Controllers are data (asset type label "animator"):
//
//   { "parameters": [ {"name": "Start", "type": "Trigger"},
//                     {"name": "Speed", "type": "Float", "default": 1.0} ],
//     "layers": [ { "name": "Base Layer", "weight": 1.0, "defaultState": "Idle",
//         "states": [ { "name": "Idle", "speed": 1.0,
//                       "clip": {"name": "idle", "length": 1.0, "loop": true,
//                                "events": [ {"time": 0.5, "function": "ReloadTick"} ]},
//                       "behaviours": [ {"type": "ToggleLayerOverride", "fields": { ... }} ],
//                       "transitions": [ {"to": "Fire", "hasExitTime": false, "exitTime": 1.0,
//                                         "duration": 0.1,
//                                         "conditions": [ {"parameter": "Start", "mode": "If"} ]} ] } ],
//         "anyStateTransitions": [ ... ] } ] }
//
// Condition modes: If, IfNot (bool and trigger), Greater, Less (float and int), Equals,
// NotEqual (int). A state's "clip" is a clip object (animation_clip.hpp, with curves) or a clip
// asset {"asset": "address"}; "ikPass": true on a layer runs the IK pass for it. A transition fires when every condition holds and, with hasExitTime, the
// state's normalised time has reached exitTime; the triggers it tests are consumed. Durations
// are seconds. Bad entries are logged once each and skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/animation_clip.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"

namespace engine {

class Animator;
class AnimatorOverrideController;

enum class AnimatorControllerParameterType : int32_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorStateInfo {
    int32_t fullPathHash = 0;   // hash of "<layer name>.<state name>"
    int32_t shortNameHash = 0;  // hash of the state name
    float normalizedTime = 0;   // whole part: completed loops
    float length = 0;           // seconds of one loop at the state's speed
    float speed = 1;
    bool loop = false;
    bool IsName(const std::string& name) const;
    bool valid() const { return shortNameHash != 0 || fullPathHash != 0; }
};

// Base of behaviours attached to controller states. Each animator gets its own copies.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
};

// Makes behaviours named in controller files: RegisterStateBehaviour<ToggleLayerOverride>("ToggleLayerOverride").
// The type must also be registered with the type registry (its fields are read from "fields").
// The factory also gives the new object as a pointer to its registered type.
using StateBehaviourFactory = std::function<std::shared_ptr<StateMachineBehaviour>(void** registered)>;
using StateBehaviourCloner = std::function<std::shared_ptr<StateMachineBehaviour>(const StateMachineBehaviour&)>;
void RegisterStateBehaviourType(const std::string& name, std::type_index type, StateBehaviourFactory make,
                                StateBehaviourCloner clone);
template <class T>
void RegisterStateBehaviour(const std::string& name) {
    RegisterStateBehaviourType(
        name, typeid(T),
        [](void** registered) {
            auto p = std::make_shared<T>();
            *registered = p.get();
            return std::shared_ptr<StateMachineBehaviour>(p);
        },
        [](const StateMachineBehaviour& b) { return std::make_shared<T>(static_cast<const T&>(b)); });
}

enum class AnimatorConditionMode : int32_t { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string destination;
    int destinationIndex = -1;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;  // seconds
    std::vector<AnimatorCondition> conditions;
};

struct BehaviourPrototype {
    std::string type;
    std::shared_ptr<const StateMachineBehaviour> prototype;
    StateBehaviourCloner clone;
};

struct AnimatorState {
    std::string name;
    int32_t nameHash = 0;
    int32_t fullPathHash = 0;
    float speed = 1;
    AnimationClip clip;
    std::vector<AnimatorTransition> transitions;
    std::vector<BehaviourPrototype> behaviours;
};

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1;
    bool ikPass = false;  // OnAnimatorIK(layer) runs after the curves are applied
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
};

// What an animator plays: a controller, or an override controller over one.
class RuntimeAnimatorController {
public:
    std::string name;
    virtual ~RuntimeAnimatorController() = default;
    // The clip that replaces baseClip, or nullptr when the state plays its own clip.
    virtual std::shared_ptr<const AnimationClip> OverrideOf(const AnimationClip& /*baseClip*/) const { return nullptr; }
    // Distinct clips (by name) in layer and state order, as they play.
    virtual std::vector<const AnimationClip*> animationClips() const = 0;
    // Changes whenever what the states play changes (override entries written).
    virtual uint64_t version() const { return 0; }
};

// Components of the animator's object that implement this hear OnAnimatorIK(layer) for
// every layer marked "ikPass", after the frame's curves are applied.
class AnimatorIKReceiver {
public:
    virtual ~AnimatorIKReceiver() = default;
    virtual void OnAnimatorIK(int layerIndex) = 0;
};

class AnimatorController : public RuntimeAnimatorController {
public:
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    // Parses a controller; logs each bad entry ("<source>: <place>: <problem>") and skips it.
    // nullptr only when the text is not a JSON object.
    static std::shared_ptr<AnimatorController> FromText(const std::string& text, const std::string& sourceName);
    // Registers the "animator" asset loader (idempotent; done on first use of an animator).
    static void RegisterLoader();

    std::vector<const AnimationClip*> animationClips() const override;
    // The first state clip of that name, or nullptr.
    const AnimationClip* FindClip(const std::string& clipName) const;
};

enum class AnimatorUpdateMode : int32_t { Normal = 0, UnscaledTime = 2 };

class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    // Designer data: the controller by address, or an override controller by address (which
    // wins when both are set); loaded when the animator is created.
    AssetReference controllerAsset;
    AssetReference overrideControllerAsset;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    float speed = 1;
    // Clip events call methods on the object's components (a clip's events are skipped when off).
    bool fireEvents = true;

    const std::shared_ptr<const RuntimeAnimatorController>& runtimeAnimatorController() const { return runtime_; }
    // The override controller the animator plays, or nullptr; writing its entries changes
    // what every animator playing it plays.
    std::shared_ptr<AnimatorOverrideController> overrideController() const;
    // The controller whose layers play (the base of an override controller).
    const std::shared_ptr<const AnimatorController>& baseController() const { return controller_; }
    // Binds a controller or an override controller: parameters take their defaults, every
    // layer enters its default state. A controller over the same base as the current one
    // (an override swapped for another, or for its base) keeps every layer's state and
    // normalised time and the parameters.
    void SetController(std::shared_ptr<const RuntimeAnimatorController> controller);
    // The clip a layer's state plays now (after overrides); nullptr for unknown indices.
    const AnimationClip* PlayingClip(int layer, int state) const;

    static int32_t StringToHash(const std::string& name);

    // Parameters, by name or name hash. Unknown names and wrong types log a warning and are ignored.
    int parameterCount() const { return int(params_.size()); }
    const AnimatorControllerParameter& GetParameter(int index) const;
    const std::vector<AnimatorControllerParameter>& parameters() const;
    bool HasParameter(int32_t hash) const { return FindParam(hash) >= 0; }
    void SetFloat(const std::string& name, float v) { SetFloat(StringToHash(name), v); }
    void SetFloat(int32_t hash, float v);
    // Damped: moves toward v with a critically damped spring of dampTime seconds over deltaTime.
    void SetFloat(const std::string& name, float v, float dampTime, float deltaTime) {
        SetFloat(StringToHash(name), v, dampTime, deltaTime);
    }
    void SetFloat(int32_t hash, float v, float dampTime, float deltaTime);
    float GetFloat(const std::string& name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(int32_t hash) const;
    void SetInteger(const std::string& name, int32_t v) { SetInteger(StringToHash(name), v); }
    void SetInteger(int32_t hash, int32_t v);
    int32_t GetInteger(const std::string& name) const { return GetInteger(StringToHash(name)); }
    int32_t GetInteger(int32_t hash) const;
    void SetBool(const std::string& name, bool v) { SetBool(StringToHash(name), v); }
    void SetBool(int32_t hash, bool v);
    bool GetBool(const std::string& name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int32_t hash) const;
    void SetTrigger(const std::string& name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int32_t hash);
    void ResetTrigger(const std::string& name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int32_t hash);

    // Layers.
    int layerCount() const { return int(layers_.size()); }
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(const std::string& name) const;
    // 0 for an unknown layer.
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // States. An unknown layer gives an empty info.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // Jumps to the state (by name or hash) at the normalised time; layer -1: the first layer holding it.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0) {
        Play(StringToHash(stateName), layer, normalizedTime);
    }
    void Play(int32_t stateHash, int layer = -1, float normalizedTime = 0);
    // Starts a transition of duration seconds to the state.
    void CrossFadeInFixedTime(const std::string& stateName, float duration, int layer = -1);
    bool HasState(int layer, int32_t stateHash) const;

    // Advances every layer by deltaTime seconds (times speed), applies the curves of what
    // plays and runs the IK pass; the animator does this every frame.
    void Step(float deltaTime);
    // Curves of the states each layer plays (and the next state during a transition) are
    // written to the objects below; off: the animator drives parameters and events only.
    bool applyCurves = true;
    // Back to the controller's defaults.
    void Rebind();

    // This animator's copies of the state behaviours of type T, layer by layer, state by state.
    template <class T>
    std::vector<T*> GetBehaviours() const {
        std::vector<T*> out;
        for (auto& l : layers_)
            for (auto& list : l.behaviours)
                for (auto& b : list)
                    if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
        return out;
    }

    void Awake() override;
    void Update() override;
    // Runs after the other components' updates.
    int executionOrder() const override { return 1000; }
    const char* typeName() const override { return "Animator"; }

private:
    struct Param {
        float f = 0;
        int32_t i = 0;
        bool b = false;
        float velocity = 0;  // damping state
    };
    struct Playing {
        int state = -1;
        float time = 0;  // seconds into the state, unbounded for looping clips
        bool entered = false;
    };
    struct Layer {
        float weight = 1;
        Playing current;
        Playing next;
        bool inTransition = false;
        float transitionTime = 0;
        float transitionDuration = 0;
        std::vector<std::vector<std::shared_ptr<StateMachineBehaviour>>> behaviours;  // per state
    };

    int FindParam(int32_t hash) const;
    int CheckParam(int32_t hash, AnimatorControllerParameterType type, const char* op) const;
    AnimatorStateInfo Info(int layer, const Playing& p) const;
    const AnimationClip& ClipOf(int layer, int state) const { return *clips_[size_t(layer)][size_t(state)]; }
    void ResolveClips(bool keepNormalisedTime);
    void ApplyCurves();
    void RunIKPass();
    bool ConditionsHold(const AnimatorTransition& t, const Playing& from, const AnimationClip* fromClip) const;
    void ConsumeTriggers(const AnimatorTransition& t);
    void StartTransition(int layer, int to, float duration);
    void EnterState(int layer, Playing& p);
    void ExitState(int layer, const Playing& p);
    void Advance(int layer, Playing& p, float dt);
    void FireEvents(const AnimationClip& clip, float from, float to, bool includeFrom);
    void SendEvent(const std::string& function);
    void StepLayer(int layer, float dt);

    std::shared_ptr<const AnimatorController> controller_;
    std::shared_ptr<const RuntimeAnimatorController> runtime_;
    uint64_t runtimeVersion_ = 0;
    std::vector<std::vector<const AnimationClip*>> clips_;  // per layer, per state
    std::vector<std::shared_ptr<const AnimationClip>> heldClips_;  // the overrides clips_ points into
    CurveApplier curves_;
    AssetHandle<AnimatorController> controllerHandle_;
    AssetHandle<AnimatorOverrideController> overrideHandle_;
    std::vector<Param> params_;
    std::vector<Layer> layers_;
};

}  // namespace engine
