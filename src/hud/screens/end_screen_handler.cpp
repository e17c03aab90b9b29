/*
 * Puts the winners of a match on their spots and waits until each one is dealt with. ShowPlayers
 * asks the pool for a model per player, and each answer reaches OnPlayerModelLoaded later through
 * a callback. The two meet in playersDone: a skipped player is counted at once, a requested one
 * when the pool answers, and the routine ends when the count reaches the number of players. The
 * reflection blocks at the end make the stage types and their fields known to the engine.
 */
#include "hud/screens/end_screen_handler.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "core/effects/operator_showcase.hpp"
#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/reflect.hpp"
#include "engine/rich_text.hpp"
#include "engine/ui.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::hud {

namespace {

backend::ItemDatabase* Catalogue() {
    return backend::ItemDatabaseManager::hasInstance() ? backend::ItemDatabaseManager::GetDatabase() : nullptr;
}

// Null when the catalogue is missing, the ID is unknown or the operator has no showcase, so the
// caller has a single case to test.
IdentityPtr ShowcaseOf(backend::ItemDatabase* db, const std::string& operatorID) {
    if (!db) return nullptr;
    auto op = db->GetOperatorFromID(operatorID);
    return op ? op->showcaseID.get() : nullptr;
}

}  // namespace

void EndScreenHandler::Awake() {
    if (!director) director = engine::Ref<engine::TimelineDirector>(GetComponent<engine::TimelineDirector>());
    if (screenCamera) screenCamera->gameObject().SetActive(false);
}

// Does nothing when there is no scene camera controller or it has no active camera, so the stage
// still runs with that camera's mask unchanged.
void EndScreenHandler::ModifyCameraCullingMask() {
    auto* sceneCamera = player::ControllerHandler::TryFindController<player::SceneCameraController>();
    if (!sceneCamera) return;
    if (engine::Camera* camera = sceneCamera->activeCamera()) camera->cullingMask = camCullingMask;
}

engine::Routine EndScreenHandler::ShowPlayers(std::vector<MatchPlayerPtr> playersToShow) {
    ModifyCameraCullingMask();
    playersDone = 0;
    players = std::move(playersToShow);
    // Without the run number, a late answer from run 1 would raise playersDone during run 2 and
    // end that wait too early.
    const uint64_t run = ++run_;
    if (director) director->Play();
    backend::ItemDatabase* db = Catalogue();
    const size_t count = players.size();
    for (size_t i = 0; i < count; ++i) {
        const MatchPlayerPtr& p = players[i];
        const bool hasPick = p && p->selectionResult && !p->selectionResult->selectedOperator.empty();
        // With 3 spots and 5 players, indices 3 and 4 are counted here and no model is requested
        // for them.
        if (i >= previewSpots.size() || !hasPick) {
            ++playersDone;
            continue;
        }
        IdentityPtr showcase = ShowcaseOf(db, p->selectionResult->selectedOperator);
        if (!showcase) {
            engine::Debug::LogError("Selection Result of player " + p->playerName +
                                    " is null, so just spawning a rookie for now :D");
            showcase = ShowcaseOf(db, kRookieOperator);
        }
        // The rookie lookup can fail as well, for instance without a catalogue, and the player
        // must still be counted or the wait below would not end.
        if (!showcase) {
            ++playersDone;
            continue;
        }
        engine::Ref<EndScreenHandler> self(this);
        const int spot = static_cast<int>(i);
        PoolingManager::GetFromPoolAsync(
            [self, run, spot](Entity* entity) {
                if (!self || self->run_ != run) return;
                self->OnPlayerModelLoaded(entity, spot);
            },
            showcase, true, false, std::nullopt, true, nullptr);
    }
    while (playersDone < static_cast<int>(count)) co_await engine::NextFrame{};
}

void EndScreenHandler::OnPlayerModelLoaded(Entity* entity, int indexOfSpot) {
    // Counted before any check, so that a failed load also lets ShowPlayers finish.
    ++playersDone;
    const MatchPlayerPtr player =
        indexOfSpot >= 0 && static_cast<size_t>(indexOfSpot) < players.size() ? players[indexOfSpot] : nullptr;
    auto* showcase = entity ? entity->GetComponent<OperatorShowcaseEntity>() : nullptr;
    if (!showcase || !player || static_cast<size_t>(indexOfSpot) >= previewSpots.size() || !previewSpots[indexOfSpot]) {
        engine::Debug::LogError("Player " + (player ? player->playerID : std::string()) +
                                " doesn't seem to have a valid operator?\?!");
        return;
    }
    engine::Transform* spot = previewSpots[indexOfSpot].get();
    engine::Transform& model = entity->transform();
    model.SetParent(spot, true);
    // The local position is relative to the spot only once the model is parented to it, so zero
    // here means standing exactly on the spot.
    model.SetLocalPosition(engine::Vector3{});
    showcase->ResetMaterialDissolve();
    if (screenCamera) {
        // The direction is taken from the model's position, so this must follow the placing above.
        // Dropping x and z leaves the turn about the vertical axis: (0.1, 0.7, 0.1) with w 0.7
        // becomes (0, 0.7, 0) with w 0.7, which normalizing brings to about 0.707 each.
        engine::Quaternion look = engine::Quaternion::LookRotation(
            screenCamera->transform().position() - model.position(), engine::Vector3::up());
        look.x = 0;
        look.z = 0;
        model.SetRotation(look.normalized());
    }
    shownModels_.emplace_back(&entity->gameObject());
    if (!playerDisplay) return;
    // The plate hangs on the spot and not on the model, so the model's turn to the camera doesn't
    // rotate it.
    engine::GameObject* plate = engine::Instantiate(playerDisplay.get(), spot);
    if (!plate) return;
    plate->SetActive(true);
    plate->transform().SetLocalPosition(engine::Vector3{0, 2, 0});
    if (auto* label = plate->GetComponentInChildren<engine::Text>(true))
        label->text = engine::EscapeMarkup(player->playerName);
    shownPlates_.emplace_back(plate);
}

}  // namespace quelmark::hud

using QmHudEndScreen = quelmark::hud::EndScreenHandler;
// The macro builds a function name from its argument, as the QmReflect_ calls below show, so it
// needs a plain alias without the namespace qualifiers.
QM_REFLECT(QmHudEndScreen) {
    using E = quelmark::hud::EndScreenHandler;
    engine::reflect::Type<E>("EndScreenHandler")
        .Base<engine::Component>()
        .Field("screenCamera", &E::screenCamera)
        .Field("director", &E::director)
        .Field("playerDisplay", &E::playerDisplay)
        .Field("previewSpots", &E::previewSpots)
        .Field("camCullingMask", &E::camCullingMask);
}
using QmHudFFAEndScreen = quelmark::hud::FFAEndScreen;
QM_REFLECT(QmHudFFAEndScreen) {
    engine::reflect::Type<quelmark::hud::FFAEndScreen>("FFAEndScreen").Base<quelmark::hud::EndScreenHandler>();
}

namespace quelmark::hud {
void RegisterEndScreenTypes() {
    QmReflect_QmHudEndScreen();
    QmReflect_QmHudFFAEndScreen();
}
}  // namespace quelmark::hud
