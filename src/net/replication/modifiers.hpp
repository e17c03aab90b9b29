#pragma once
// Small game-side helpers: vector and rotation packing, icon fitting, an animator-parameter
// test with a caller-owned cache, match-mode, side and local-player tests, enumeration-keyed
// tables to key/value tables, and the offline server's destroy-record lists.
//
// The side and local-player tests ask the network manager through IReplicationNetwork
// (net/replication/replication_registry.hpp); without one they answer false.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/services/match_services.hpp"
#include "engine/animator.hpp"
#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/replication_records.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/wire/records.hpp"

namespace engine {
class Image;
struct Sprite;
}  // namespace engine

namespace quelmark {

class OfflineUnityClient;
class NetworkedAnimationCurve;

// Parameter name hashes per animator, owned by the caller. An entry whose animator is gone
// (or whose address a new animator took over) is read afresh, so a reused address never
// answers from a destroyed animator's parameters.
class AnimatorParameterCache {
public:
    struct Entry {
        engine::Ref<engine::Animator> animator;
        std::unordered_set<int32_t> hashes;
    };
    std::unordered_map<const void*, Entry> entries;
    size_t size() const { return entries.size(); }
};

namespace Modifiers {

// x, y and z of the rotation (w is not carried) / of the vector.
Vector3Short Shorten(const engine::Quaternion& rotation);
Vector3Short Shorten(const engine::Vector3& vector);
// The curve as a networked value (one keyframe record per key).
std::shared_ptr<NetworkedAnimationCurve> Shorten(const engine::AnimationCurve& curve);

// Pixels per world unit of a sprite's bounds.
inline constexpr float kSpritePixelsPerUnit = 100.0f;
// The fit factor of an icon of size (sw, sh) in a rectangle of size (dw, dh): fits the wider
// side, never enlarges (at most 1).
float FitScale(engine::Vector2 iconSize, engine::Vector2 rectSize);
// Scales the image to fit the icon, shows it and sets the rectangle's world rotation. Nothing
// without an icon or an image.
void ResizeImageAndAssignSprite(engine::Image* image, const std::shared_ptr<engine::Sprite>& icon,
                                std::optional<engine::Vector3> fixedRotation = std::nullopt);

bool HasParameter(const engine::Animator* animator, AnimatorParameterCache& cache, int32_t nameHash);

bool IsCQBGamemode(MatchGameModeType mode);
bool IsTeamBasedFeaturedGamemode(MatchGameModeType mode);
// False without a network manager or local match player, or when its side is None.
bool IsSameTeam(PlayerSide side);
// Whether the view's owner id equals the local match player's id.
bool IsLocalPlayer(const IReplicatedView* view);

// One entry per pair, in order: key = its text, value = the pair's value.
template <class K, class V, class KeyText>
NetworkHashtable ToHashtable(const std::vector<std::pair<K, V>>& pairs, KeyText&& keyText) {
    NetworkHashtable table;
    for (const auto& [k, v] : pairs) table.Add(keyText(k), v);
    return table;
}

// The destroy records of each player's attached objects (each list walked from its last to
// its first), without sending anything; the lists are left as they are.
std::vector<NetworkBaseClass> DestroyAllObjects(const std::vector<const std::vector<NetworkedObjectPtr>*>& playersObjects,
                                                OfflineUnityClient* client);
// The destroy records of a copy of the list, first to last.
std::vector<NetworkBaseClass> DestroyAllObjects(const std::vector<NetworkedObjectPtr>& objects,
                                                OfflineUnityClient* client);

}  // namespace Modifiers
}  // namespace quelmark
