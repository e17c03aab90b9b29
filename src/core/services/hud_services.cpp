#include "core/services/hud_services.hpp"

#include "core/services/frontend_fx_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

namespace {
std::vector<HudSymbolIndicatorType>& Pulses() {
    static std::vector<HudSymbolIndicatorType> list;
    return list;
}
}  // namespace

void GameplayUIManager::PulseIndicator(HudSymbolIndicatorType type) { Pulses().push_back(type); }
const std::vector<HudSymbolIndicatorType>& GameplayUIManager::pulses() { return Pulses(); }
void GameplayUIManager::Reset() { Pulses().clear(); }

void GameplayUIManager::RenderHitImage(engine::Vector3 offenderPosition, engine::GameObject* victim) {
    hitImages_.push_back({offenderPosition, engine::Ref<engine::GameObject>(victim)});
}

void GameplayUIManager::OnShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                                         int languageKey) {
    Banner banner;
    banner.text = languageKey >= 0 ? FrontendFx::QuickFetch(languageKey) : text;
    banner.duration = duration;
    banner.languageKey = languageKey;
    banners_.push_back(std::move(banner));
    StartRoutine(BannerRoutine(banners_.size() - 1, std::move(completed), duration));
}

engine::Routine GameplayUIManager::BannerRoutine(size_t index, std::function<void()> completed, float duration) {
    // Fade in, stay for the duration (none for 0), fade out.
    co_await engine::WaitSeconds{fadeSeconds};
    if (duration > 0) co_await engine::WaitSeconds{duration};
    co_await engine::WaitSeconds{fadeSeconds};
    if (index < banners_.size()) banners_[index].completed = true;
    if (completed) {
        try {
            completed();
        } catch (...) {
            engine::Debug::LogCurrentException();
        }
    }
}

void GameplayUIManager::InitializeSelectionUI(bool enable) { selectionUI_.push_back(enable); }
void GameplayUIManager::ResetFX() { ++resetFX_; }
void GameplayUIManager::ShowMobileHUD() {
    if (engine::GameObject* hud = mobileHUDEntity.get()) hud->SetActive(true);
}

GameplayUIManager* GameplayUIManager::Find() { return engine::FindObjectOfType<GameplayUIManager>(true); }

void FortificationPopupBinder::UpdateFortificationCount() { ++updates_; }

}  // namespace quelmark

using QmGameplayUIManager = quelmark::GameplayUIManager;
QM_REFLECT(QmGameplayUIManager) {
    engine::reflect::Type<quelmark::GameplayUIManager>("GameplayUIManager")
        .Base<engine::Component>()
        .Field("mobileHUDEntity", &quelmark::GameplayUIManager::mobileHUDEntity)
        .Field("fadeSeconds", &quelmark::GameplayUIManager::fadeSeconds);
}
using QmFortificationPopupBinder = quelmark::FortificationPopupBinder;
QM_REFLECT(QmFortificationPopupBinder) {
    engine::reflect::Type<quelmark::FortificationPopupBinder>("FortificationPopupBinder").Base<engine::Component>();
}
using QmShowPopupOnTrigger = quelmark::ShowPopupOnTrigger;
QM_REFLECT(QmShowPopupOnTrigger) {
    engine::reflect::Type<quelmark::ShowPopupOnTrigger>("ShowPopupOnTrigger").Base<engine::Component>();
}
using QmOperatorShowcaseEntity = quelmark::OperatorShowcaseEntity;
QM_REFLECT(QmOperatorShowcaseEntity) {
    engine::reflect::Type<quelmark::OperatorShowcaseEntity>("OperatorShowcaseEntity").Base<engine::Component>();
}
