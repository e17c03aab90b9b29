/*
 * Makes the settings record of a game mode, either with defaults or from JSON text, and declares
 * the record classes to the registries that handle them. Both factories map the same five modes to
 * the same classes, so a new mode needs a case in each, a catalog entry and a type in the
 * reflection block at the end. Reading runs the registration first; creating defaults does not.
 */
#include "offline_server/gamemode_settings.hpp"

#include "core/json_manager.hpp"
#include "engine/reflect.hpp"

// Declared at global scope, where the block at the end of the file defines it, because
// RegisterGamemodeSettings calls it earlier.
QM_REFLECT_DECLARE(QmGamemodeSettingsTypes);

namespace quelmark::offline_server {

QM_WIRE_FIELDS(ClassicGamemodeSettings)

QM_WIRE_FIELDS(BombDefuseGamemodeSettings)

namespace {
// Parses a concrete T and hands it out through the base pointer; the object stays a T, so virtual
// calls such as Serialize still reach its own form.
template <class T>
std::shared_ptr<GamemodeSettings> Read(std::string_view json) {
    return std::make_shared<T>(JsonManager::Deserialize<T>(json));
}
}  // namespace

std::shared_ptr<GamemodeSettings> CreateGamemodeSettings(MatchGameModeType mode) {
    switch (mode) {
        case MatchGameModeType::FreeForAll: return std::make_shared<FreeForAllSettings>();
        case MatchGameModeType::BombDefuse: return std::make_shared<BombDefuseGamemodeSettings>();
        case MatchGameModeType::Practice: return std::make_shared<PracticeRangeSettings>();
        case MatchGameModeType::SecureTheArea: return std::make_shared<SecureTheAreaGamemodeSettings>();
        case MatchGameModeType::IntelGather: return std::make_shared<IntelGatherGamemodeSettings>();
        default: return nullptr;
    }
}

std::shared_ptr<GamemodeSettings> ReadGamemodeSettings(MatchGameModeType mode, std::string_view json) {
    // The reader needs the field names declared below, so they are registered before the first
    // parse.
    RegisterGamemodeSettings();
    switch (mode) {
        case MatchGameModeType::FreeForAll: return Read<FreeForAllSettings>(json);
        case MatchGameModeType::BombDefuse: return Read<BombDefuseGamemodeSettings>(json);
        case MatchGameModeType::Practice: return Read<PracticeRangeSettings>(json);
        case MatchGameModeType::SecureTheArea: return Read<SecureTheAreaGamemodeSettings>(json);
        case MatchGameModeType::IntelGather: return Read<IntelGatherGamemodeSettings>(json);
        default: return nullptr;
    }
}

void RegisterGamemodeSettings() {
    // A local static runs the lambda on the first call, even when threads race for it; later calls
    // find it done. The value true has no meaning of its own.
    static const bool once = [] {
        QmReflect_QmGamemodeSettingsTypes();
        RegisterGamemodeRecordJson();
        // The base and classic records get no bind name, as they do not travel as networked values
        // themselves; the five concrete ones pass theirs.
        RecordClassCatalog::Add<GamemodeSettings>("Quelmark.OfflineServer.GamemodeSettings");
        RecordClassCatalog::Add<ClassicGamemodeSettings>("Quelmark.OfflineServer.ClassicGamemodeSettings");
        RecordClassCatalog::Add<FreeForAllSettings>("Quelmark.OfflineServer.FreeForAllSettings", "FreeForAllPlugin");
        RecordClassCatalog::Add<PracticeRangeSettings>("Quelmark.OfflineServer.PracticeRangeSettings",
                                                       "PracticeRangePlugin");
        RecordClassCatalog::Add<BombDefuseGamemodeSettings>("Quelmark.OfflineServer.BombDefuseGamemodeSettings",
                                                            "BombDefusePlugin");
        RecordClassCatalog::Add<SecureTheAreaGamemodeSettings>(
            "Quelmark.OfflineServer.SecureTheAreaGamemodeSettings", "SecureTheAreaPlugin");
        RecordClassCatalog::Add<IntelGatherGamemodeSettings>("Quelmark.OfflineServer.IntelGatherGamemodeSettings",
                                                             "IntelGatherPlugin");
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::offline_server

// The settings records in the type registry: their wire names and their JSON members.
QM_REFLECT(QmGamemodeSettingsTypes) {
    using namespace quelmark;
    using namespace quelmark::offline_server;
    engine::reflect::Type<FreeForAllSettings>("FreeForAllSettings").Base<GamemodeSettings>();
    engine::reflect::Type<PracticeRangeSettings>("PracticeRangeSettings").Base<GamemodeSettings>();
    using C = ClassicGamemodeSettings;
    // JSON covers all five fields, while the wire carries two. A file with roundEndTime 15 gives
    // 15 to the server that read it, but a received copy keeps its default 10.
    engine::reflect::Type<C>("ClassicGamemodeSettings")
        .Base<GamemodeSettings>()
        .Field("timeForPreparation", &C::timeForPreparation)
        .Field("selectionPhaseTime", &C::selectionPhaseTime)
        .Field("cinematicsTime", &C::cinematicsTime)
        .Field("roundEndTime", &C::roundEndTime)
        .Field("maxRounds", &C::maxRounds);
    engine::reflect::Type<BombDefuseGamemodeSettings>("BombDefuseGamemodeSettings")
        .Base<C>()
        .Field("defuseDefuserPhaseTime", &BombDefuseGamemodeSettings::defuseDefuserPhaseTime);
    // No fields of their own: what these two modes read comes through the classic base.
    engine::reflect::Type<SecureTheAreaGamemodeSettings>("SecureTheAreaGamemodeSettings").Base<C>();
    engine::reflect::Type<IntelGatherGamemodeSettings>("IntelGatherGamemodeSettings").Base<C>();
}
