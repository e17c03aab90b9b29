/*
 * Gives replication code a set of free functions that pack values, fit icons, test animator
 * parameters, compare players and collect destroy records. They hold no state of their own: the
 * animator cache belongs to the caller, and the side and local-player tests ask the registered
 * network on each call. Missing input mostly leads to a neutral answer, such as a scale of 1,
 * false or no record.
 */
#include "net/replication/modifiers.hpp"

#include <cmath>

#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "net/replication/streams.hpp"

namespace quelmark::Modifiers {

Vector3Short Shorten(const engine::Quaternion& rotation) { return Vector3Short(rotation.x, rotation.y, rotation.z); }
Vector3Short Shorten(const engine::Vector3& vector) { return Vector3Short(vector.x, vector.y, vector.z); }
std::shared_ptr<NetworkedAnimationCurve> Shorten(const engine::AnimationCurve& curve) {
    return std::make_shared<NetworkedAnimationCurve>(curve);
}

// Compares aspect ratios to find the side that limits the fit. A 2 by 1 icon in a 1 by 1 rectangle
// has aspect 2 against 1, so the width decides and the factor is 1 / 2 = 0.5. A 0.5 by 0.5 icon in
// the same rectangle would give 2 and is held at 1.
float FitScale(engine::Vector2 icon, engine::Vector2 rect) {
    float dw = std::fabs(rect.x), dh = std::fabs(rect.y);
    // These sizes would divide by zero below, so the icon keeps its own scale instead.
    if (icon.x <= 0 || icon.y <= 0 || dh <= 0) return 1.0f;
    float iconAspect = icon.x / icon.y, rectAspect = dw / dh;
    float s;
    if (iconAspect > rectAspect) s = dw / icon.x;
    else if (iconAspect < rectAspect) s = dh / icon.y;
    else s = std::min(dw / icon.x, dh / icon.y);
    return s > 1.0f ? 1.0f : s;
}

void ResizeImageAndAssignSprite(engine::Image* image, const std::shared_ptr<engine::Sprite>& icon,
                                std::optional<engine::Vector3> fixedRotation) {
    if (!icon || !image) return;
    engine::Vector3 rotation = fixedRotation.value_or(engine::Vector3{0, 0, 0});
    // Pixels become world units before the fit: a 256 by 128 pixel sprite measures 2.56 by 1.28.
    engine::Vector2 bounds{icon->rect.width / kSpritePixelsPerUnit, icon->rect.height / kSpritePixelsPerUnit};
    engine::RectTransform& rt = image->rectTransform();
    engine::Rect r = rt.rect();
    float s = FitScale(bounds, engine::Vector2{r.width, r.height});
    image->transform().SetLocalScale(engine::Vector3{s, s, 1});
    image->sprite = icon;
    rt.transform().SetRotation(engine::Quaternion::Euler(rotation));
}

bool HasParameter(const engine::Animator* animator, AnimatorParameterCache& cache, int32_t nameHash) {
    if (!animator) return false;
    auto read = [&](AnimatorParameterCache::Entry& e) {
        e.animator = const_cast<engine::Animator*>(animator);
        e.hashes.clear();
        for (const auto& p : animator->parameters()) e.hashes.insert(p.nameHash);
    };
    auto it = cache.entries.find(animator);
    // The cache is keyed by address, and the entry's own reference tells whether that address
    // still means the same animator. An entry without hashes counts as unread, so an animator
    // without parameters is read again on each call.
    if (it == cache.entries.end()) {
        read(cache.entries[animator]);
    } else if (it->second.hashes.empty() || it->second.animator.get() != animator) {
        read(it->second);
    }
    return cache.entries[animator].hashes.count(nameHash) != 0;
}

bool IsCQBGamemode(MatchGameModeType mode) {
    return mode == MatchGameModeType::BombDefuse || mode == MatchGameModeType::SecureTheArea ||
           mode == MatchGameModeType::IntelGather;
}

bool IsTeamBasedFeaturedGamemode(MatchGameModeType) { return false; }

bool IsSameTeam(PlayerSide side) {
    IReplicationNetwork* net = ReplicationNetwork();
    MatchPlayerPtr local = net ? net->localMatchPlayer() : nullptr;
    // A local side of None matches nobody, not even another None.
    if (!local || local->side == PlayerSide::None) return false;
    return side == local->side;
}

bool IsLocalPlayer(const IReplicatedView* view) {
    IReplicationNetwork* net = ReplicationNetwork();
    MatchPlayerPtr local = net ? net->localMatchPlayer() : nullptr;
    if (!local || !view) return false;
    return view->currentPlayerID() == local->playerID;
}

std::vector<NetworkBaseClass> DestroyAllObjects(const std::vector<const std::vector<NetworkedObjectPtr>*>& playersObjects,
                                                OfflineUnityClient* client) {
    std::vector<NetworkBaseClass> out;
    for (const auto* list : playersObjects) {
        // Null lists and null objects add no record, so the result can be shorter than the input
        // and its positions need not line up with it.
        if (!list) continue;
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if (*it) out.push_back((*it)->Destroy(client, false));
    }
    return out;
}

std::vector<NetworkBaseClass> DestroyAllObjects(const std::vector<NetworkedObjectPtr>& objects, OfflineUnityClient* client) {
    // The copy shares ownership of the objects and keeps the walk valid even if a Destroy call
    // changes the caller's list.
    std::vector<NetworkedObjectPtr> copy = objects;
    std::vector<NetworkBaseClass> out;
    for (const auto& o : copy)
        if (o) out.push_back(o->Destroy(client, false));
    return out;
}

}  // namespace quelmark::Modifiers
