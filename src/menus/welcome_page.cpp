#include "menus/welcome_page.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/rich_text.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "frontend/window_manager.hpp"

namespace quelmark::menus {

bool ParseNewsItem(const std::string& body, NewsItem& out) {
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    auto text = [&](const char* key, std::string& v) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_string()) return false;
        v = it->get<std::string>();
        return true;
    };
    NewsItem item;
    if (!j.is_object() || !text("Body", item.Body) || !text("ImageUrl", item.ImageUrl)) {
        engine::Debug::LogError("Failed to parse news item");
        return false;
    }
    out = std::move(item);
    return true;
}

int ClosestNewsIndex(float position, int count) {
    if (count <= 1) return 0;
    const int index = int(std::nearbyint(double(position) * double(count - 1)));  // halves to even
    return std::clamp(index, 0, count - 1);
}

float NewsPosition(int index, int count) { return count <= 1 ? 0.0f : float(index) / float(count - 1); }

// ---------------------------------------------------------------- dots and cards

void DotEntity::SelectDot() {
    if (engine::Image* i = dotImage.get()) i->color = selectedColor;
}

void DotEntity::UnSelectDot() {
    if (engine::Image* i = dotImage.get()) i->color = unSelectedColor;
}

// ---------------------------------------------------------------- carousel

void NewsScrollRectSnap::Awake() {
    if (!scrollRect)
        if (auto* s = GetComponent<engine::ScrollRect>()) scrollRect = engine::Ref<engine::ScrollRect>(s);
}

void NewsScrollRectSnap::Update() {
    engine::ScrollRect* scroll = scrollRect.get();
    if (isSnapping && scroll) {
        const float current = scroll->horizontalNormalizedPosition();
        const float step = std::clamp(snapSpeed * engine::Time::deltaTime(), 0.0f, 1.0f);
        const float next = current + (targetPosition - current) * step;
        if (std::fabs(targetPosition - next) < snapThreshold) {
            scroll->SetHorizontalNormalizedPosition(targetPosition);
            isSnapping = false;
        } else {
            scroll->SetHorizontalNormalizedPosition(next);
        }
    }
    newsTimer = isDragging ? 0.0f : newsTimer + engine::Time::deltaTime();
    if (newsTimer >= nextNewsTimer) {
        newsTimer = 0;
        WelcomePageModule* page = welcomePageModule.get();
        const int count = page ? int(page->newsPanels.size()) : 0;
        SnapToFixedNews(currentIndex + 1 < count ? currentIndex + 1 : 0);
    }
}

void NewsScrollRectSnap::SnapToFixedNews(int index) {
    WelcomePageModule* page = welcomePageModule.get();
    if (!page) return;
    targetPosition = NewsPosition(index, int(page->newsPanels.size()));
    SelectNewsPanel(index);
    isSnapping = true;
}

void NewsScrollRectSnap::SnapToClosestNews() {
    WelcomePageModule* page = welcomePageModule.get();
    engine::ScrollRect* scroll = scrollRect.get();
    if (!page) return;
    SnapToFixedNews(ClosestNewsIndex(scroll ? scroll->horizontalNormalizedPosition() : 0.0f, int(page->newsPanels.size())));
}

void NewsScrollRectSnap::SelectNewsPanel(int index) {
    if (WelcomePageModule* page = welcomePageModule.get()) {
        for (auto& [n, panel] : page->newsPanels)
            if (DotEntity* dot = panel.dotEntity.get()) dot->UnSelectDot();
        auto it = page->newsPanels.find(index);
        if (it != page->newsPanels.end())
            if (DotEntity* dot = it->second.dotEntity.get()) dot->SelectDot();
    }
    currentIndex = index;
}

void NewsScrollRectSnap::OnBeginDrag(engine::PointerEventData&) {
    isDragging = true;
    isSnapping = false;
}

void NewsScrollRectSnap::OnEndDrag(engine::PointerEventData&) {
    isDragging = false;
    SnapToClosestNews();
}

// ---------------------------------------------------------------- the page

void WelcomePageModule::ShowPlayerData() {
    const std::optional<backend::PlayerDataObject>* data = backend::ItemDatabaseManager::GetPlayerData();
    if (!data || !*data) {
        engine::Debug::LogWarning("Player Data Object is null");
        return;
    }
    const backend::PlayerDataObject& player = **data;
    if (engine::Text* t = playerUserNameText.get()) t->text = engine::EscapeMarkup(player.playerDisplayName);
    if (engine::Text* t = softCurrencyText.get())
        t->text = backend::ItemDatabaseManager::CurrencyFormatImage(player.playerStormCredits, false);
    if (engine::Text* t = premiumCurrencyText.get())
        t->text = backend::ItemDatabaseManager::CurrencyFormatImage(player.playerStormGold, true);
}

void WelcomePageModule::Initialize() {
    ShowPlayerData();
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    engine::Ref<WelcomePageModule> self(this);
    backend::NetworkAPIManager::ExecutePlayFabRequest<backend::LoginResponse>(
        "OnPlayerLoggedIn",
        [self](const backend::LoginResponse& reply) {
            if (WelcomePageModule* p = self.get()) p->OnLoggedIn(reply);
        },
        [self](const std::string& error) {
            engine::Debug::Log("Error Logging in: " + error);
            if (WelcomePageModule* p = self.get()) p->ShowPlayerData();
        });
    backend::NetworkAPIManager::ExecutePlayFabRequest<std::vector<backend::CustomTitleNewsItem>>(
        "FetchActiveNews",
        [self](const std::vector<backend::CustomTitleNewsItem>& items) {
            if (WelcomePageModule* p = self.get()) p->DistributeNews(items);
        },
        [](const std::string& error) { engine::Debug::Log("Error getting the news: " + error); });
    frontend::WindowManager::ForceWindowCanvasUpdate();
}

void WelcomePageModule::Clear() {
    if (rewards_.running()) StopRoutine(rewards_);
}

void WelcomePageModule::OnLoggedIn(const backend::LoginResponse& reply) {
    engine::Debug::Logf("Received Login Reward: {} reward lists", reply.receivedRewards.size());
    ShowPlayerData();
    if (reply.receivedRewards.empty()) return;
    if (rewards_.running()) StopRoutine(rewards_);
    rewards_ = StartRoutine(InvokeRewards(reply));
}

engine::Routine WelcomePageModule::InvokeRewards(backend::LoginResponse reply) {
    co_await engine::WaitSeconds{invokeDailyRewardsWaitTime};
    onLoginRewardsReceivedEvent.Invoke(reply);
}

void WelcomePageModule::DistributeNews(const std::vector<backend::CustomTitleNewsItem>& items) {
    if (items.empty()) {
        engine::Debug::LogError("No news items found");
        return;
    }
    for (const backend::CustomTitleNewsItem& item : items) {
        engine::RectTransform* cards = newsContainerTransform.get();
        auto* card = promoContentID ? PoolingManager::GetFromPool<PromoContentEntity>(
                                          promoContentID, cards ? &cards->gameObject().transform() : nullptr)
                                    : nullptr;
        if (!card) continue;
        card->gameObject().transform().SetLocalPosition({0, 0, 0});
        card->newsArticle = item;
        NewsItem parsed;
        if (!ParseNewsItem(item.body, parsed)) {
            card->gameObject().SetActive(false);
            continue;
        }
        card->newsItem = parsed;
        if (engine::Text* t = card->promoTitleText.get()) t->text = item.title;
        if (parsed.ImageUrl.empty()) {
            engine::Debug::LogError("No Image URL for news content");
        } else {
            engine::Ref<PromoContentEntity> target(card);
            backend::NetworkAPIManager::LoadImageFromAssetServer(
                backend::ImageCategory::News, parsed.ImageUrl, [target](std::shared_ptr<engine::Sprite> sprite) {
                    if (!sprite) {
                        engine::Debug::LogError("Failed to load image from URL");
                        return;
                    }
                    if (PromoContentEntity* c = target.get())
                        if (engine::Image* i = c->promoImage.get()) i->sprite = std::move(sprite);
                });
        }
        engine::RectTransform* dots = dotsContainerTransform.get();
        auto* dot = dotID ? PoolingManager::GetFromPool<DotEntity>(dotID, dots ? &dots->gameObject().transform() : nullptr)
                          : nullptr;
        if (dot) {
            dot->gameObject().transform().SetLocalPosition({0, 0, 0});
            dot->UnSelectDot();
        }
        newsPanels[newsIterator] = NewsPanel{engine::Ref<PromoContentEntity>(card), engine::Ref<DotEntity>(dot)};
        if (newsIterator == 0 && dot) dot->SelectDot();
        ++newsIterator;
    }
}

}  // namespace quelmark::menus

using QmDotEntity = quelmark::menus::DotEntity;
QM_REFLECT(QmDotEntity) {
    using D = quelmark::menus::DotEntity;
    engine::reflect::Type<D>("DotEntity")
        .Base<quelmark::Entity>()
        .Field("dotImage", &D::dotImage)
        .Field("selectedColor", &D::selectedColor)
        .Field("unSelectedColor", &D::unSelectedColor);
}
using QmPromoContentEntity = quelmark::menus::PromoContentEntity;
QM_REFLECT(QmPromoContentEntity) {
    using P = quelmark::menus::PromoContentEntity;
    engine::reflect::Type<P>("PromoContentEntity")
        .Base<quelmark::Entity>()
        .Field("promoImage", &P::promoImage)
        .Field("promoTitleText", &P::promoTitleText);
}
using QmNewsScrollRectSnap = quelmark::menus::NewsScrollRectSnap;
QM_REFLECT(QmNewsScrollRectSnap) {
    using N = quelmark::menus::NewsScrollRectSnap;
    engine::reflect::Type<N>("NewsScrollRectSnap")
        .Base<engine::Component>()
        .Field("welcomePageModule", &N::welcomePageModule)
        .Field("snapSpeed", &N::snapSpeed)
        .Field("snapThreshold", &N::snapThreshold)
        .Field("nextNewsTimer", &N::nextNewsTimer);
}
using QmWelcomePageModule = quelmark::menus::WelcomePageModule;
QM_REFLECT(QmWelcomePageModule) {
    using W = quelmark::menus::WelcomePageModule;
    engine::reflect::Type<W>("WelcomePageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("playerUserNameText", &W::playerUserNameText)
        .Field("softCurrencyText", &W::softCurrencyText)
        .Field("premiumCurrencyText", &W::premiumCurrencyText)
        .Field("newsContainerTransform", &W::newsContainerTransform)
        .Field("dotsContainerTransform", &W::dotsContainerTransform)
        .Field("invokeDailyRewardsWaitTime", &W::invokeDailyRewardsWaitTime);
}

namespace quelmark::menus {
void RegisterWelcomePageTypes() {
    QmReflect_QmDotEntity();
    QmReflect_QmPromoContentEntity();
    QmReflect_QmNewsScrollRectSnap();
    QmReflect_QmWelcomePageModule();
}
}  // namespace quelmark::menus
