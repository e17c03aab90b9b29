#pragma once
// The markers over an operator and a drone. A teammate's operator marker shows name, operator
// icon, health and the knocked-out state; an enemy's only the health bar in the enemy colour.
// A drone's marker shows its health in the team or the enemy colour.

#include <memory>
#include <string>

#include "core/markers.hpp"
#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "net/replication/replication_records.hpp"
#include "player/stats.hpp"

namespace quelmark::player {

class HealthComponent;
class Hitable;
class PlayerEntity;

class PlayerMarker : public MarkerBase {
public:
    engine::Ref<engine::Text> playerNameText;
    engine::Ref<engine::Image> playerAvatarImage;
    engine::Ref<engine::Image> healthSliderInSight;
    engine::Ref<engine::Image> knockOutInSight;
    engine::Ref<engine::Image> knockOutDefault;
    engine::Ref<engine::Image> healthSliderDefault;
    engine::Ref<engine::Image> markerParentForInSight;
    engine::Ref<engine::Image> markerParentDefault;
    engine::Color teamColor = engine::Color::white();
    engine::Color enemyColor = engine::Color::white();
    engine::AnimationCurve enemyCurve;
    engine::AnimationCurve teammateCurve;

    // The operator's health, then the layout and look for its side.
    void Setup(Entity* entity, MarkerMaintainer* maintainer) override;
    // Both bars: current / maximum of the operator's health (0 for a maximum of 0).
    void UpdateHealth();
    void UpdateHealth(const DecreaseHealthEvent& e);
    void UpdateHealth(const std::string& playerID, const StatsPtr& healthStat);
    // The hovered layout while the maintainer is hovered, else the default one.
    void ChangeMarkerParent();
    void OnKnockedOut();
    void OnRevived();
    void OnHovered() override;
    void OnDescended() override;
    void OnDisable() override;
    const char* typeName() const override { return "PlayerMarker"; }

    // The look taken at the last set-up.
    bool teammateLook() const { return teammateLook_; }

private:
    HealthComponent* Health() const;
    void Listen(bool health, bool knockOut);
    void UpdateHealthAdded() { UpdateHealth(); }
    void UpdateHealthRemoved(const DecreaseHealthEvent& e) { UpdateHealth(e); }
    void UpdateHealthForeign(const std::string& id, const StatsPtr& stats) { UpdateHealth(id, stats); }
    void SetFills(float fill);
    engine::Ref<HealthComponent> heard_;
    bool hearsKnockOut_ = false;
    bool teammateLook_ = false;
};

class DroneMarker : public MarkerBase {
public:
    engine::Ref<engine::Image> healthSlider;
    engine::Color teamColor = engine::Color::white();
    engine::Color enemyColor = engine::Color::white();
    engine::AnimationCurve enemyCurve;
    engine::AnimationCurve teammateCurve;

    // The base set-up, then the drone's: the maintainer's object is the drone.
    void Setup(Entity* entity, MarkerMaintainer* maintainer) override;
    // Fill from the drone's health, colour and curve by the drone owner's side.
    void SetupForDrone(engine::GameObject& drone);
    // Fill = current / maximum (0 for a maximum of 0).
    void UpdateHealth(const StatsPtr& healthStat);
    void OnDisable() override;
    const char* typeName() const override { return "DroneMarker"; }

    bool teammateLook() const { return teammateLook_; }

private:
    void OnDroneDamaged(const std::string& /*id*/, const StatsPtr& stats) { UpdateHealth(stats); }
    void Listen(Hitable* health);
    engine::Ref<Hitable> heard_;
    bool teammateLook_ = false;
};

}  // namespace quelmark::player
