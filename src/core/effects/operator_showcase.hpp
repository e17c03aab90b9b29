#pragma once
// The operator's 3D showcase model, shown by every menu page and match screen that shows an
// operator (the operator page, the end-of-round showcase, the selection screen). When it is
// enabled it gathers its renderers' material instances (once), dissolves toward solid on the
// fixed step ("_DissolveAmount", 0 solid, 1 gone), starts its animator and plays its start
// sound; disabled, its animator stops and is put back at its rest place. It lives here because
// the match's screens below the menus pool and drive it.

#include <memory>
#include <string>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"

namespace quelmark {

class OperatorShowcaseEntity : public engine::Component {
public:
    static constexpr const char* kLoadoutTrigger = "LoadoutTrans";
    static constexpr const char* kBoopTrigger = "Boop";
    static constexpr const char* kDissolveProperty = "_DissolveAmount";

    engine::Ref<engine::Transform> rHandWepAttach;
    // The first animator below the model when unset.
    engine::Ref<engine::Animator> animator;
    GlobalFmodEvent animationStartSoundEvent;
    // Every renderer below the model when left empty.
    std::vector<engine::Ref<engine::Renderer>> renderers;
    // The renderers' first material instances, gathered on the first enable.
    std::vector<std::shared_ptr<engine::Material>> materials;
    // Dissolve units per second of fixed-step time.
    float dissolveSpeed = 3;
    engine::RoutineHandle dissolveCoroutine;
    // The animator's rest position.
    engine::Vector3 zero{};
    // The dissolve value last written.
    float dissolveValue() const { return dissolveValue_; }

    // Starts a dissolve: out (true) from 0 toward 1, in (false) from 1 toward 0, by
    // dissolveSpeed x the fixed step each physics step, reaching the target exactly and
    // writing it every step until stopped. Nothing without materials.
    void DissolveMaterial(bool dissolve);
    // Writes 0 to every material.
    void ResetMaterialDissolve();
    // The selection screen's loadout stage: the animator's trigger "LoadoutTrans".
    void PlayLoadoutTransition();
    // The inventory page's tap: the animator's trigger "Boop".
    void Boop();
    // Every trigger fired, in order (the latest 64).
    const std::vector<std::string>& triggers() const { return triggers_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "OperatorShowcaseEntity"; }

private:
    void Fire(const char* trigger);
    void Write(float value);
    engine::Routine Dissolve(bool dissolve);
    std::vector<std::string> triggers_;
    float dissolveValue_ = 0;
    bool gathered_ = false;
};

}  // namespace quelmark
