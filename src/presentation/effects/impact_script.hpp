#pragma once
// Small effects: the simple impact effect that hides itself after despawnTimer seconds and
// plays its one-shot once when shown (ImpactScript), and the developer hit-marker test that
// shows the HUD's hit direction from offender to me on every left click (ShowHit).

#include "core/audio/global_fmod_event.hpp"
#include "core/services/hud_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace quelmark::presentation {

class ImpactScript : public engine::Component {
public:
    float despawnTimer = 10;
    bool allowAudio = true;
    GlobalFmodEvent fmodReference;

    void OnEnable() override;
    const char* typeName() const override { return "ImpactScript"; }

private:
    engine::Routine Despawn();
};

class ShowHit : public engine::Component {
public:
    engine::Ref<GameplayUIManager> uiManager;
    engine::Ref<engine::GameObject> me;
    engine::Ref<engine::GameObject> offender;

    void Update() override;
    const char* typeName() const override { return "ShowHit"; }
};

}  // namespace quelmark::presentation
