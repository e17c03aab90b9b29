#pragma once
// The gameplay requests of the network manager (StormvaleNetwork, defined in
// gameplay_requests.cpp): loadout and operator choice, readiness, scene loaded, hits, scans,
// the defuser, pings, suicide and respawn. Most check "You aren't connected to the server!"
// (no lobby connection) and then "You aren't in any match!" before anything is sent.

#include <string>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"

namespace quelmark {

inline constexpr const char* kNotConnectedText = "You aren't connected to the server!";
inline constexpr const char* kNotInMatchText = "You aren't in any match!";
inline constexpr const char* kDefuserItemId = "defuser";

// A map ping. Wire: pingType int32, position and normal as Vector3Short, physicsLayer int32.
class PingRequest : public ISerializable {
public:
    PingType pingType = PingType::DefaultPing;
    engine::Vector3 position;
    engine::Vector3 normal;
    int32_t physicsLayer = 0;

    PingRequest() = default;
    PingRequest(PingType type, engine::Vector3 pos, engine::Vector3 n, int32_t layer)
        : pingType(type), position(pos), normal(n), physicsLayer(layer) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.Enum("pingType", pingType, kI32, PingType::DefaultPing, PingType::RallyOnMe);
        s("position", position);  // as a Vector3Short: three float32
        s("normal", normal);
        s("physicsLayer", physicsLayer);
    }
};

// A collider of a networked object that hit requests name (the player's and objects' hit
// boxes implement it on the collider's object).
class INetworkedCollider {
public:
    virtual ~INetworkedCollider() = default;
    virtual NetworkView* associatedView() const = 0;
    // A request carrying the view's owner id and object Guid.
    virtual std::shared_ptr<HitObjectRequest> CreateHitRequest(engine::Vector3 startPosition, engine::Vector3 position,
                                                               engine::Vector3 normal, const std::string& weaponId,
                                                               TypeOfHit typeOfHit) = 0;
};

void RegisterGameplayRequestClasses();

}  // namespace quelmark
