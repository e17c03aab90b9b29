/*
 * Waits after the match-ended phase for a new match result, then asks for the running mode's
 * after-match scene. The event starts a routine that checks the network manager each frame until a
 * result other than the last noted one appears or the time runs out. The last noted result and the
 * count of end screens are static, so they are shared by all loaders and outlive each of them.
 */
#include "match/match_flow.hpp"

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "match/game_mode.hpp"

namespace quelmark::match {

namespace {
void KeepAcrossLoads(engine::Component& c) {
    if (!c.transform().parent()) engine::DontDestroyOnLoad(&c.gameObject());
}
}  // namespace

// ---------------------------------------------------------------- after the match

namespace {
// Adding and removing both build the delegate here from the same method and object, so the removal
// names the listener that was added.
engine::Delegate<NetworkHashtable> EndedListener(AfterMatchLoader* l) {
    return engine::Delegate<NetworkHashtable>::Bind<&AfterMatchLoader::OnMatchEnded>(l);
}
// Weak, so noting a result does not keep it alive. Once it has expired, lock() gives null and any
// result counts as new.
std::weak_ptr<MatchResult>& LastShownResult() {
    static std::weak_ptr<MatchResult> last;
    return last;
}
int& TakingOver() {
    static int count = 0;
    return count;
}
}  // namespace

void AfterMatchLoader::EndScreenTakesOver() { ++TakingOver(); }
void AfterMatchLoader::EndScreenGone() {
    // Stays at zero on an unmatched call; a negative count would fail the "== 0" test in
    // OnMatchEnded and suppress the load.
    if (TakingOver() > 0) --TakingOver();
}
int AfterMatchLoader::endScreensTakingOver() { return TakingOver(); }

void AfterMatchLoader::Awake() {
    KeepAcrossLoads(*this);
    MatchEndedPhase::AddGlobalListener(EndedListener(this));
}

void AfterMatchLoader::OnDestroy() { MatchEndedPhase::RemoveGlobalListener(EndedListener(this)); }

void AfterMatchLoader::OnMatchEnded(const NetworkHashtable&) {
    GameMode* mode = GameMode::instance();
    std::shared_ptr<PackagedLevel> scene = mode ? mode->afterMatchScene : nullptr;
    if (!scene) {
        engine::Debug::LogError("(AfterMatchLoader) The game mode has no after-match scene");
        return;
    }
    // The package must outlive the load asked for, by this loader or by the end screen.
    kept_ = scene;
    // The previous result and the decision to load are both fixed here, so an end screen that
    // comes or goes during the wait does not change them.
    StartRoutine(LoadAfterMatch(std::move(scene), LastShownResult().lock(), TakingOver() == 0));
}

engine::Routine AfterMatchLoader::LoadAfterMatch(std::shared_ptr<PackagedLevel> scene,
                                                 std::shared_ptr<MatchResult> previous, bool load) {
    // Measured in real time: with the default 3 seconds, a wait begun at 100 gives up at 103.
    double until = engine::Time::realtimeSinceStartup() + resultWaitSeconds;
    auto fresh = [previous] {
        if (!StormvaleNetwork::hasInstance()) return false;
        const auto& result = StormvaleNetwork::instance()->lastMatchResult;
        return result && result != previous;
    };
    while (!fresh() && engine::Time::realtimeSinceStartup() < until) co_await engine::NextFrame{};
    // Also runs after a timeout, noting whatever result the manager holds then. The load below
    // does not depend on a result having come.
    if (StormvaleNetwork::hasInstance()) LastShownResult() = StormvaleNetwork::instance()->lastMatchResult;
    if (load) startLoadingScenesEvent.Invoke(scene.get());
}

}  // namespace quelmark::match

using QmAfterMatchLoader = quelmark::match::AfterMatchLoader;
QM_REFLECT(QmAfterMatchLoader) {
    engine::reflect::Type<quelmark::match::AfterMatchLoader>("AfterMatchLoader")
        .Base<engine::Component>()
        .Field("resultWaitSeconds", &quelmark::match::AfterMatchLoader::resultWaitSeconds);
}

namespace quelmark::match {
engine::GameObject* CreateMatchFlow() {
    RegisterMatchFlowTypes();
    auto* go = engine::GameObject::Create("MatchFlow");
    go->SetActive(false);
    go->AddComponent<AfterMatchLoader>();
    engine::DontDestroyOnLoad(go);
    go->SetActive(true);
    return go;
}

void RegisterMatchFlowTypes() {
    QmReflect_QmAfterMatchLoader();
}
}  // namespace quelmark::match
