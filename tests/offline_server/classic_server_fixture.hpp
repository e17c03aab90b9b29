#pragma once
// A round-based server of the bomb-defuse records behind a real loopback, driven directly: the
// test places players, spawn areas and objects, puts the server into a state without running
// the state hooks, and calls the server's parts.

#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "match/classic_spawn_point.hpp"
#include "match/gamemode_data.hpp"
#include "offline_server/offline_classic.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_modules.hpp"
#include "catalogue_operators.hpp"
#include "offline_server_fixture.hpp"

namespace offline_server_test {

class TestClassicServer
    : public OfflineClassicGamemode<BombDefuseGamemodeSettings, match::BombDefuseGamemodeData> {
public:
    std::string objective = "defuser";
    std::string objectivePlaceableId() const override { return objective; }
    std::vector<std::string> maps() const override { return {"TestMap"}; }
    void SetupMatchStageTimer() override {}
    MatchPtr CreateMatch() override {
        return std::make_shared<Match>(MatchGameModeType::BombDefuse, MatchType::Featured, GetMap());
    }
    bool CanSkipToRoundEnd(const MatchPlayerPtr&, const MatchPlayerPtr&) override { return false; }
    void UseData(std::shared_ptr<IGamemodeData> d) { gamemodeData_ = std::move(d); }
    void UseSettings(std::shared_ptr<GamemodeSettings> s) { gamemodeSettings_ = std::move(s); }
    // The state, without the state hooks.
    void PutInState(MatchState state) { m_matchState = state; }
};

// Counts the detections it is told of, from outside the building and from inside.
class CountingMarker : public OfflineMarkerComponent {
public:
    int outside = 0;
    int inside = 0;
    MatchPlayerPtr lastBy;
    void Detected(const MatchPlayerPtr& player, int32_t& score, bool isOutsideBuilding) override {
        score = 0;
        (isOutsideBuilding ? outside : inside) += 1;
        lastBy = player;
    }
};

class ClassicServerTest : public OfflineServerTestOf<TestClassicServer> {
protected:
    std::shared_ptr<BombDefuseGamemodeSettings> settings = std::make_shared<BombDefuseGamemodeSettings>();
    std::shared_ptr<match::BombDefuseGamemodeData> data = std::make_shared<match::BombDefuseGamemodeData>();

    void SetUp() override {
        OfflineServerTestOf<TestClassicServer>::SetUp();
        server->UseSettings(settings);
        server->UseData(data);
    }

    // Operators of the side, in catalogue order.
    void AddOperators(const std::vector<std::string>& ids, PlayerSide side = PlayerSide::Attacker) {
        for (const std::string& id : ids) offline_catalogue_test::AddCatalogueOperator(*db, id, side);
    }
    std::shared_ptr<SelectionModule> UseSelectionModule() {
        auto module = std::make_shared<SelectionModule>(
            server->match, *server, data, settings,
            [this](const MatchPlayerPtr& p, const SelectionResult& s) { return server->AddWeaponsToSelectionForPlayer(p, s); });
        server->AddModule(module);
        return module;
    }

    // A player of the server on the side.
    MatchPlayerPtr Join(const std::string& id, PlayerSide side, bool bot = false) {
        MatchPlayerPtr p = AddPlayer(id, static_cast<int32_t>(100 + server->players().size()), bot);
        p->SetSide(side);
        p->loadedIntoScene = true;
        server->SetPlayers({p});
        return p;
    }

    static std::vector<SerializeableTransform> Places(int count, float x) {
        std::vector<SerializeableTransform> out;
        for (int i = 0; i < count; ++i) out.emplace_back(engine::Vector3{x, 0, float(i)}, engine::Vector3{});
        return out;
    }
    // A spawn area of the side at x = id with that many child places (x = id, z = 0, 1, ...).
    template <class A>
    static std::shared_ptr<A> Area(int32_t id, PlayerSide side, int places) {
        auto a = std::make_shared<A>();
        a->team = side;
        a->ID = id;
        a->position = Vector3Short(float(id), 0, 0);
        a->childSpawnPoints = Places(places, float(id));
        return a;
    }
    std::shared_ptr<match::ClassicSpawnPointDefender> DefenderArea(int32_t id, int places = 5) {
        data->defenderSpawns.push_back(Area<match::ClassicSpawnPointDefender>(id, PlayerSide::Defender, places));
        return data->defenderSpawns.back();
    }
    // ... with as many drone places at x = -id.
    std::shared_ptr<match::ClassicSpawnPointAttacker> AttackerArea(int32_t id, int places = 5) {
        data->attackerSpawns.push_back(Area<match::ClassicSpawnPointAttacker>(id, PlayerSide::Attacker, places));
        data->attackerSpawns.back()->droneSpawns = Places(places, float(-id));
        return data->attackerSpawns.back();
    }
    // The area's spawn-point object with a live view (none: no components yet).
    NetworkedObjectPtr AreaObject(const std::shared_ptr<match::ClassicSpawnPoint>& area, const std::string& id) {
        NetworkedObjectPtr object = AddObject(nullptr, id, StreamObjectType::NotBuildIn, area->position.GetVector3());
        area->spawnPointReference = object;
        return object;
    }
    // The player's operator with its view at the position.
    NetworkedObjectPtr Operator(const MatchPlayerPtr& p, engine::Vector3 at = {}) {
        return AddObject(p, "1998", StreamObjectType::Operator, at);
    }

    size_t Count(GameServerResponseTags tag, size_t from = 0) const {
        size_t n = 0;
        for (size_t i = from; i < sent.size(); ++i) n += sent[i].Tag == Tag(tag);
        return n;
    }
    // The texts of the notifications (response 24), in order.
    std::vector<std::string> Notifications() const {
        std::vector<std::string> out;
        for (const auto& e : sent)
            if (e.Tag == Tag(GameServerResponseTags::ShowCustomPopupMessage))
                if (const auto* text = std::any_cast<std::string>(&e.data)) out.push_back(*text);
        return out;
    }
};

}  // namespace offline_server_test
