#include "match/selection_ui_manager.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "match/selection_entries.hpp"
#include "match/selection_stages.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

namespace {

std::optional<MatchGameModeType> ModeFromName(const std::string& name) {
    for (int32_t i = 0; i <= static_cast<int32_t>(MatchGameModeType::Tutorial); ++i)
        if (MatchGameModeTypeName(static_cast<MatchGameModeType>(i)) == name) return static_cast<MatchGameModeType>(i);
    return std::nullopt;
}

IdentityPtr LoadIdentity(const std::string& address) {
    return LoadSelectionIdentity(engine::AssetReference{address}, "SelectionUIManager", "selection stage");
}

}  // namespace

bool SelectionUIManager::LoadStageLists(const std::string& jsonText, const std::string& sourceName) {
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        engine::Debug::LogError(sourceName + ": the selection stage lists are not a JSON object");
        return false;
    }
    std::map<MatchGameModeType, std::vector<SelectionStageHUD>> lists;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        std::optional<MatchGameModeType> mode = ModeFromName(it.key());
        if (!mode || !it.value().is_array()) {
            engine::Debug::LogError(sourceName + ": \"" + it.key() + "\" is not a game mode with a list of stages");
            continue;
        }
        std::vector<SelectionStageHUD>& list = lists[*mode];
        for (const nlohmann::json& entry : it.value()) {
            if (!entry.is_object()) {
                engine::Debug::LogError(sourceName + ": a stage of " + it.key() + " is not an object");
                continue;
            }
            SelectionStageHUD stage;
            if (auto s = entry.find("stage"); s != entry.end() && !s->is_null()) {
                if (!s->is_string()) {
                    engine::Debug::LogError(sourceName + ": a stage identity of " + it.key() + " is not a text");
                    continue;
                }
                stage.selectionStageIdentity = LoadIdentity(s->get<std::string>());
                if (!stage.selectionStageIdentity) {
                    engine::Debug::LogError(sourceName + ": no stage identity \"" + s->get<std::string>() + "\"");
                    continue;
                }
            }
            if (auto a = entry.find("actions"); a != entry.end() && a->is_array()) {
                for (const nlohmann::json& action : *a) {
                    const std::string name = action.is_string() ? action.get<std::string>() : std::string();
                    if (name == kSendSelectionResult)
                        stage.actionsToTake.AddListener(
                            engine::Delegate<>::Bind<&SelectionUIManager::SendSelectionResult>(this));
                    else if (name == kCloseSelection)
                        stage.actionsToTake.AddListener(engine::Delegate<>::Bind<&SelectionUIManager::CloseSelection>(this));
                    else
                        engine::Debug::LogError(sourceName + ": unknown selection action " + action.dump());
                }
            }
            list.push_back(std::move(stage));
        }
    }
    if (lists.empty()) return false;
    stagesPerMode = std::move(lists);
    return true;
}

void SelectionUIManager::Awake() {
    if (!stagesPerMode.empty() || stageListsAsset.empty()) return;
    auto text = engine::LoadAssetNow<engine::TextAsset>(stageListsAsset.address);
    if (!text) {
        engine::Debug::LogError("The selection stage lists \"" + stageListsAsset.address + "\" did not load");
        return;
    }
    LoadStageLists(text->text, stageListsAsset.address);
}

void SelectionUIManager::OnEnable() {
    if (listening_) return;
    listening_ = true;
    OnMoveByIndexSelectionScreen::AddGlobalListener(engine::Delegate<int32_t>::Bind<&SelectionUIManager::OnMove>(this));
    InitializeSelection::AddGlobalListener(engine::Delegate<>::Bind<&SelectionUIManager::OpenSelection>(this));
    DeInitializeSelection::AddGlobalListener(engine::Delegate<>::Bind<&SelectionUIManager::CloseSelection>(this));
}

void SelectionUIManager::OnDisable() {
    if (!listening_) return;
    listening_ = false;
    OnMoveByIndexSelectionScreen::RemoveGlobalListener(
        engine::Delegate<int32_t>::Bind<&SelectionUIManager::OnMove>(this));
    InitializeSelection::RemoveGlobalListener(engine::Delegate<>::Bind<&SelectionUIManager::OpenSelection>(this));
    DeInitializeSelection::RemoveGlobalListener(engine::Delegate<>::Bind<&SelectionUIManager::CloseSelection>(this));
}

std::vector<SelectionStageHUD>* SelectionUIManager::StagesForCurrentMode() {
    MatchGameModeType mode = MatchGameModeType::FreeForAll;
    if (StormvaleNetwork::hasInstance())
        if (const MatchPtr& match = StormvaleNetwork::instance()->currentMatch()) mode = match->gamemode;
    auto it = stagesPerMode.find(mode);
    if (it != stagesPerMode.end()) return &it->second;
    engine::Debug::LogError(fmt::format(kFallbackError, MatchGameModeTypeName(mode)));
    it = stagesPerMode.find(MatchGameModeType::FreeForAll);
    return it == stagesPerMode.end() ? nullptr : &it->second;
}

SelectionStage* SelectionUIManager::currentStage() const { return currentStage_.get(); }

void SelectionUIManager::CloseCurrentStage() {
    if (SelectionStage* stage = currentStage_.get()) {
        stage->Close();
        stage->gameObject().SetActive(false);  // back to the pool
    }
    currentStage_ = nullptr;
}

void SelectionUIManager::MoveToSpecificStage(int32_t index) {
    std::vector<SelectionStageHUD>* stages = StagesForCurrentMode();
    if (!stages || index < 0 || static_cast<size_t>(index) >= stages->size()) {
        engine::Debug::LogError(fmt::format("Selection stage {} is beyond the {} stages of the mode; ignored", index,
                                            stages ? stages->size() : 0));
        return;
    }
    CloseCurrentStage();
    currentStageIndex = index;
    SelectionStageHUD& entry = (*stages)[static_cast<size_t>(index)];
    entry.actionsToTake.Invoke();
    if (!entry.selectionStageIdentity || currentStageIndex != index) return;
    auto* stage = PoolingManager::GetFromPool<SelectionStage>(entry.selectionStageIdentity, stageParent.get());
    if (!stage) {
        engine::Debug::LogError("The selection stage " + entry.selectionStageIdentity->GetName() +
                                " could not be taken from the pool");
        return;
    }
    if (!stage->gameObject().activeSelf()) stage->gameObject().SetActive(true);
    currentStage_ = stage;
    if (headerText)
        headerText->text = stage->stageNameID > 0 ? Localization::QuickFetch(stage->stageNameID) : stage->stageHeaderName;
    stage->SetSelectionUIReference(this);
    stage->Initialize();
}

void SelectionUIManager::OnBack() {
    if (!dynamic_cast<LoadoutSelectionStage*>(currentStage_.get())) return;
    if (StormvaleNetwork::hasInstance())
        if (IUnityClient* client = StormvaleNetwork::instance()->localMatchClient())
            client->SendMessage(GameServerClientRequestTags::DeselectOperator, true, 0);
    if (currentStageIndex > 0) MoveToSpecificStage(currentStageIndex - 1);
}

void SelectionUIManager::SetSpawnCameraPosition(engine::Transform* target) {
    GameMode* mode = GameMode::instance();
    if (!target || !mode || !mode->spawnPointSelectionCam) return;
    mode->spawnPointSelectionCam->transform().SetPositionAndRotation(target->position(), target->rotation());
}

void SelectionUIManager::OpenSelection() {
    CloseCurrentStage();
    selectionResult = std::make_shared<SelectionResult>(SelectionResult::Empty());
    selectedOperatorShowcase = nullptr;
    currentStageIndex = -1;
    MoveToSpecificStage(0);
}

void SelectionUIManager::CloseSelection() {
    CloseCurrentStage();
    currentStageIndex = -1;
}

void SelectionUIManager::SendSelectionResult() {
    OnSelectionResult event;
    event.Invoke(std::make_shared<SelectionResult>(*selectionResult));
}

}  // namespace quelmark::match

QM_REFLECT_DECLARE(QmSelectionTypes);
QM_REFLECT(QmSelectionTypes) {
    using namespace quelmark;
    using namespace quelmark::match;
    using engine::reflect::Type;
    Type<SelectionUIManager>("SelectionUIManager")
        .Base<engine::Component>()
        .Field("stageParent", &SelectionUIManager::stageParent)
        .Field("headerText", &SelectionUIManager::headerText)
        .Field("stageListsAsset", &SelectionUIManager::stageListsAsset);
    Type<SelectionStage>("SelectionStage")
        .Base<Entity>()
        .Field("stageHeaderName", &SelectionStage::stageHeaderName)
        .Field("stageNameID", &SelectionStage::stageNameID);
    Type<OperatorSelectionStage>("OperatorSelectionStage")
        .Base<SelectionStage>()
        .Field("operatorParent", &OperatorSelectionStage::operatorParent)
        .Field("operatorEntryIdentity", &OperatorSelectionStage::operatorEntryIdentityAsset)
        .Field("operatorLockInButton", &OperatorSelectionStage::operatorLockInButton)
        .Field("operatorNameText", &OperatorSelectionStage::operatorNameText)
        .Field("abilityDescriptionText", &OperatorSelectionStage::abilityDescriptionText)
        .Field("abilityPreviewImage", &OperatorSelectionStage::abilityPreviewImage)
        .Field("operatorDescriptionText", &OperatorSelectionStage::operatorDescriptionText);
    Type<LoadoutSelectionStage>("LoadoutSelectionStage")
        .Base<SelectionStage>()
        .Field("itemNameText", &LoadoutSelectionStage::itemNameText)
        .Field("categoryText", &LoadoutSelectionStage::categoryText)
        .Field("iconPreviewImage", &LoadoutSelectionStage::iconPreviewImage)
        .Field("switchLeft", &LoadoutSelectionStage::switchLeft)
        .Field("switchRight", &LoadoutSelectionStage::switchRight)
        .Field("weaponLockInButton", &LoadoutSelectionStage::weaponLockInButton)
        .Field("attachmentEditButton", &LoadoutSelectionStage::attachmentEditButton);
    Type<SpawnSelectionStage>("SpawnSelectionStage")
        .Base<SelectionStage>()
        .Field("mapNameText", &SpawnSelectionStage::mapNameText)
        .Field("mapOverlay", &SpawnSelectionStage::mapOverlay)
        .Field("lockInButton", &SpawnSelectionStage::lockInButton)
        .Field("fadeImageCamera", &SpawnSelectionStage::fadeImageCamera)
        .Field("spawnButtonParent", &SpawnSelectionStage::spawnButtonParent)
        .Field("SpawnIconParent", &SpawnSelectionStage::SpawnIconParent)
        .Field("spawnSelectionIdentity", &SpawnSelectionStage::spawnSelectionIdentityAsset)
        .Field("spawnDisplayOnPreviewMapIdentity", &SpawnSelectionStage::spawnDisplayOnPreviewMapIdentityAsset)
        .Field("fadeInCurve", &SpawnSelectionStage::fadeInCurve)
        .Field("fadeOutCurve", &SpawnSelectionStage::fadeOutCurve);
    Type<ProfileWaitScreenStage>("ProfileWaitScreenStage")
        .Base<SelectionStage>()
        .Field("myProfile", &ProfileWaitScreenStage::myProfile)
        .Field("profiles", &ProfileWaitScreenStage::profiles);
    Type<OperatorEntry>("OperatorEntry")
        .Base<Entity>()
        .Field("selectOperatorButton", &OperatorEntry::selectOperatorButton)
        .Field("selectedImage", &OperatorEntry::selectedImage)
        .Field("unselectedImage", &OperatorEntry::unselectedImage)
        .Field("operatorIcon", &OperatorEntry::operatorIcon)
        .Field("alreadyUsedIcon", &OperatorEntry::alreadyUsedIcon);
    Type<LoadoutSelectionCategories>("LoadoutSelectionCategories")
        .Base<engine::Component>()
        .Field("selfButton", &LoadoutSelectionCategories::selfButton)
        .Field("selectedColorText", &LoadoutSelectionCategories::selectedColorText)
        .Field("unSelectedColorText", &LoadoutSelectionCategories::unSelectedColorText)
        .Field("selectedColorImages", &LoadoutSelectionCategories::selectedColorImages)
        .Field("unSelectedColorImages", &LoadoutSelectionCategories::unSelectedColorImages)
        .Field("categoryText", &LoadoutSelectionCategories::categoryText)
        .Field("categoryIcon", &LoadoutSelectionCategories::categoryIcon)
        .Field("categorySelf", &LoadoutSelectionCategories::categorySelf);
    Type<SpawnSelectionEntry>("SpawnSelectionEntry")
        .Base<Entity>()
        .Field("spawnPointNameText", &SpawnSelectionEntry::spawnPointNameText)
        .Field("selectedCountText", &SpawnSelectionEntry::selectedCountText)
        .Field("selectSpawnPoint", &SpawnSelectionEntry::selectSpawnPoint)
        .Field("confirmedSpawnTick", &SpawnSelectionEntry::confirmedSpawnTick)
        .Field("playerVotes", &SpawnSelectionEntry::playerVotes);
    Type<SpawnPointDisplay>("SpawnPointDisplay")
        .Base<Entity>()
        .Field("spawnBorder", &SpawnPointDisplay::spawnBorder)
        .Field("selectionCountText", &SpawnPointDisplay::selectionCountText)
        .Field("unSelectedColor", &SpawnPointDisplay::unSelectedColor)
        .Field("selectedColor", &SpawnPointDisplay::selectedColor);
    Type<TeamStatusEntry>("TeamStatusEntry")
        .Base<engine::Component>()
        .Field("operatorAvatarImage", &TeamStatusEntry::operatorAvatarImage)
        .Field("borderImage", &TeamStatusEntry::borderImage);
    Type<EnemyStatusEntry>("EnemyStatusEntry")
        .Base<engine::Component>()
        .Field("tickGO", &EnemyStatusEntry::tickGO)
        .Field("statusImage", &EnemyStatusEntry::statusImage);
    Type<Profile>("Profile")
        .Base<engine::Component>()
        .Field("nameText", &Profile::nameText)
        .Field("operatorNameText", &Profile::operatorNameText)
        .Field("avatarImage", &Profile::avatarImage)
        .Field("avatarBorder", &Profile::avatarBorder)
        .Field("isReadyGO", &Profile::isReadyGO);
}

void quelmark::match::RegisterSelectionTypes() { QmReflect_QmSelectionTypes(); }
