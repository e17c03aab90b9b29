/*
 * Fills the menu's landing page with the player's name, currencies, avatar and news, and drives
 * the news carousel, the news window and a notice with a drifting label. Opening the page shows
 * the data at hand, then sends backend requests whose callbacks refresh it, so replies may come in
 * any order. News items become pooled card and dot pairs in newsPanels, keyed from 0 without gaps;
 * the carousel reads that map to turn scroll positions into indices and back. A clicked card hands
 * its article to the news window before showing it. The types are registered by name at the end.
 */
#include "menus/welcome_page.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "backend/item_database_manager.hpp"
#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "engine/input.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/rich_text.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "frontend/window_manager.hpp"
#include "menus/profile_window.hpp"

namespace quelmark::menus {

// Reads the JSON body of a news item. The result is built in a local and moved to out at the end,
// so a failed parse leaves out untouched.
bool ParseNewsItem(const std::string& body, NewsItem& out) {
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing; the
    // is_object() test below turns it into a failure.
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    // A missing key is accepted and leaves the string empty, while a key holding anything but a
    // string fails the whole item. So {"Body":"Hi"} parses with an empty ImageUrl, but {"Body":5}
    // does not.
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

// Turns a normalized scroll position into the nearest panel index. With 4 panels, 0.4 gives 0.4 *
// 3 = 1.2, so index 1. One panel or none always gives 0.
int ClosestNewsIndex(float position, int count) {
    if (count <= 1) return 0;
    const int index = int(std::nearbyint(double(position) * double(count - 1)));  // halves to even
    // A scroll view may be pulled past its ends: with 4 panels, 1.2 gives 3.6, rounds to 4 and is
    // brought back to 3.
    return std::clamp(index, 0, count - 1);
}

// The inverse of ClosestNewsIndex: panels are spread evenly from 0 to 1, so index 1 of 5 lies at
// 0.25. The count check also avoids dividing by zero for a single panel.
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

// Eases the scroll position towards the target while a snap is running, then advances the timer
// that turns to the next panel.
void NewsScrollRectSnap::Update() {
    engine::ScrollRect* scroll = scrollRect.get();
    if (isSnapping && scroll) {
        const float current = scroll->horizontalNormalizedPosition();
        // The fraction of the remaining way covered this frame. With snapSpeed 10 and a frame of
        // 0.02 s it is 0.2, so a move from 0 to 0.5 first reaches 0.1. The clamp to 1 keeps a long
        // frame from overshooting the target.
        const float step = std::clamp(snapSpeed * engine::Time::deltaTime(), 0.0f, 1.0f);
        const float next = current + (targetPosition - current) * step;
        // Each step covers just a part of what is left, so the position may never arrive by
        // itself. Within the threshold it is set exactly and the snap ends.
        if (std::fabs(targetPosition - next) < snapThreshold) {
            scroll->SetHorizontalNormalizedPosition(targetPosition);
            isSnapping = false;
        } else {
            scroll->SetHorizontalNormalizedPosition(next);
        }
    }
    // Holding the timer at zero during a drag gives the player a full interval on the chosen panel
    // after letting go.
    newsTimer = isDragging ? 0.0f : newsTimer + engine::Time::deltaTime();
    if (newsTimer >= nextNewsTimer) {
        newsTimer = 0;
        WelcomePageModule* page = welcomePageModule.get();
        const int count = page ? int(page->newsPanels.size()) : 0;
        // Wraps to the first panel after the last: with 3 panels, index 2 leads to 0. Without a
        // page the count is 0 and SnapToFixedNews returns at once.
        SnapToFixedNews(currentIndex + 1 < count ? currentIndex + 1 : 0);
    }
}

// Sets the target and marks the dot right away; the scrolling itself follows in Update. The index
// is not checked here, so callers pass one within the panels, or 0.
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

// Clears every dot before lighting the chosen one, so no earlier choice has to be known. An index
// without a panel lights none but still becomes currentIndex, from which the timer counts on.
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
    // A snap still running would pull the content away from the pointer on each Update.
    isSnapping = false;
}

void NewsScrollRectSnap::OnEndDrag(engine::PointerEventData&) {
    isDragging = false;
    SnapToClosestNews();
}

// ---------------------------------------------------------------- the page

void WelcomePageModule::ShowPlayerData() {
    const std::optional<backend::PlayerDataObject>* data = backend::ItemDatabaseManager::GetPlayerData();
    // Two separate cases: no record to point to, or a record that holds no player data yet. Both
    // leave the texts as they are.
    if (!data || !*data) {
        engine::Debug::LogWarning("Player Data Object is null");
        return;
    }
    const backend::PlayerDataObject& player = **data;
    // The name is escaped because the text field reads markup; tags within a display name are
    // shown as written instead of being applied.
    if (engine::Text* t = playerUserNameText.get()) t->text = engine::EscapeMarkup(player.playerDisplayName);
    if (engine::Text* t = softCurrencyText.get())
        t->text = backend::ItemDatabaseManager::CurrencyFormatImage(player.playerStormCredits, false);
    if (engine::Text* t = premiumCurrencyText.get())
        t->text = backend::ItemDatabaseManager::CurrencyFormatImage(player.playerStormGold, true);
}

// Shows the player data already held, then starts the requests. The login reply leads to a second
// refresh through OnLoggedIn.
void WelcomePageModule::Initialize() {
    ShowPlayerData();
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    // The callbacks hold a Ref and test it before use, since the page may be gone when a reply
    // arrives.
    engine::Ref<WelcomePageModule> self(this);
    backend::NetworkAPIManager::ExecutePlayFabRequest<backend::LoginResponse>(
        "OnPlayerLoggedIn",
        [self](const backend::LoginResponse& reply) {
            if (WelcomePageModule* p = self.get()) p->OnLoggedIn(reply);
        },
        [self](const std::string& error) {
            engine::Debug::Log("Error Logging in: " + error);
            // A failed login still refreshes the player data, so the page does not depend on the
            // reward reply to show current balances.
            if (WelcomePageModule* p = self.get()) p->RefreshAndShowPlayerData();
        });
    backend::NetworkAPIManager::ExecutePlayFabRequest<std::vector<backend::CustomTitleNewsItem>>(
        "FetchActiveNews",
        [self](const std::vector<backend::CustomTitleNewsItem>& items) {
            if (WelcomePageModule* p = self.get()) p->DistributeNews(items);
        },
        [](const std::string& error) { engine::Debug::Log("Error getting the news: " + error); });
    // A cached avatar spares the request. The test looks at the avatar alone; a cached record
    // without a banner is used as it is.
    if (backend::ItemDatabase::FetchProfileCosmeticsCache().avatarId) {
        profileCustomizationCached = backend::ItemDatabase::FetchProfileCosmeticsCache();
        ShowAvatar();
    } else {
        backend::NetworkAPIManager::ExecutePlayFabRequest<std::vector<backend::CosmeticData>>(
            "GetPlayerProfileCosmetics",
            [self](const std::vector<backend::CosmeticData>& cosmetics) {
                if (WelcomePageModule* p = self.get()) p->ParseCosmeticData(cosmetics);
            },
            [](const std::string& error) { engine::Debug::LogError(error); });
    }
    frontend::WindowManager::ForceWindowCanvasUpdate();
}

// Turns the asset references for the card and the dot into identities, which DistributeNews needs
// to take them from the pool. An identity already set is kept.
void WelcomePageModule::Awake() {
    PageModule::Awake();
    if (!promoContentID && !promoContentIDAsset.empty())
        promoContentID = LoadAuthoredIdentity(promoContentIDAsset, "WelcomePageModule", "news card");
    if (!dotID && !dotIDAsset.empty()) dotID = LoadAuthoredIdentity(dotIDAsset, "WelcomePageModule", "news dot");
}

// Matches the player's cosmetics against the catalogue, unlocks those found, and builds the record
// of the equipped avatar and banner, which is then cached for later openings. If several of one
// kind are marked equipped, the last in the list wins.
void WelcomePageModule::ParseCosmeticData(const std::vector<backend::CosmeticData>& cosmetics) {
    backend::ProfileCustomization record;
    const auto& catalogue = backend::ItemDatabaseManager::GetProfileCosmeticObjectsSync();
    for (const backend::CosmeticData& data : cosmetics) {
        auto it = std::find_if(catalogue.begin(), catalogue.end(),
                               [&](const auto& c) { return c && c->itemId() == data.cosmeticID; });
        if (it == catalogue.end()) continue;
        const std::shared_ptr<backend::ProfileCosmeticObject>& cosmetic = *it;
        // This changes the shared catalogue object, so the unlocked state is also seen by other
        // users of the catalogue. It comes before the equipped check because owned items count as
        // unlocked whether worn or not.
        cosmetic->isLocked = false;
        if (!data.isEquipped) continue;
        if (cosmetic->cosmeticType == backend::CosmeticType::Avatar) record.avatarId = cosmetic;
        if (cosmetic->cosmeticType == backend::CosmeticType::Banner) record.bannerId = cosmetic;
    }
    // With no equipped avatar, or one whose ID the catalogue lacks, a fixed default is looked up.
    // If that fails too, the field stays null and the record is still cached and shown.
    if (!record.avatarId) {
        record.avatarId = backend::ItemDatabaseManager::GetProfileCosmeticFromIDSync("PR0001");
        if (!record.avatarId) engine::Debug::LogError("Default avatar with ID PR0001 not found");
    }
    if (!record.bannerId) {
        record.bannerId = backend::ItemDatabaseManager::GetProfileCosmeticFromIDSync("PR0003");
        if (!record.bannerId) engine::Debug::LogError("Default banner with ID PR0003 not found");
    }
    profileCustomizationCached = record;
    backend::ItemDatabase::CacheProfileCosmetics(record);
    ShowAvatar();
}

void WelcomePageModule::ShowAvatar() {
    if (engine::Image* image = avatarImage.get()) image->sprite = CosmeticSprite(profileCustomizationCached.avatarId);
}

// Called when an image download ends. A null sprite is logged and leaves the card's present image;
// the card itself may be null if it went away in the meantime.
void WelcomePageModule::ApplySpriteToPromo(std::shared_ptr<engine::Sprite> sprite, PromoContentEntity* card) {
    if (!sprite) {
        engine::Debug::LogError("Failed to load image from URL");
        return;
    }
    if (card)
        if (engine::Image* i = card->promoImage.get()) i->sprite = std::move(sprite);
}

// ---------------------------------------------------------------- the card and the news window

void PromoContentEntity::Awake() {
    Entity::Awake();
    // A button assigned beforehand is kept; otherwise the one on the card's own object is used, if
    // there is one.
    if (!Button) Button = engine::Ref<engine::Button>(gameObject().GetComponent<engine::Button>());
    if (engine::Button* b = Button.get()) b->onClick.AddListener(engine::Delegate<>::Bind<&PromoContentEntity::OnClick>(this));
}

// Opens the news window for this card. If there is no window manager, or the window found is
// missing or of another type, the cast gives null and the click does nothing.
void PromoContentEntity::OnClick() {
    auto* window = dynamic_cast<NewsPromoWindowEntity*>(
        frontend::WindowManager::hasInstance()
            ? frontend::WindowManager::instance()->GetExistingWindow(NewsPromoWindowEntity::kWindowName)
            : nullptr);
    if (!window) return;
    // The article and item must be handed over before Show, which writes the texts from them.
    window->newsArticle = newsArticle;
    window->newsItem = newsItem;
    if (engine::Image* target = window->newsImage.get())
        if (engine::Image* own = promoImage.get()) target->sprite = own->sprite;
    window->Show(false);
}

// The argument is ignored and false is passed on. Without an article the texts keep their previous
// content, but the window still opens.
frontend::IWindow* NewsPromoWindowEntity::Show(bool) {
    if (newsArticle) {
        if (engine::Text* t = newsTitleText.get()) t->text = newsArticle->title;
        if (engine::Text* t = newsBodyText.get()) t->text = newsItem.Body;
    }
    return WindowEntity::Show(false);
}

// ---------------------------------------------------------------- the test-build notice

void AlphaNoticeAccept::Start() {
    if (engine::GameObject* notice = childObject.get()) notice->SetActive(allowNotice);
    NewTarget();
}

// Ends the notice and shows the label, which Update moves only while it is active.
void AlphaNoticeAccept::Removed() {
    if (engine::GameObject* name = bouncingName.get()) name->SetActive(true);
    if (engine::GameObject* notice = childObject.get()) notice->SetActive(false);
}

// Picks a random point, keeping the range 100 pixels short of the screen's width and height: 1920
// by 1080 gives bounds of 1820 and 980.
void AlphaNoticeAccept::NewTarget() {
    engine::Random& random = engine::Random::Global();
    // The lower limit of 1 keeps the bounds positive on a screen of 100 pixels or less.
    const int w = std::max(1, engine::Screen::width() - 100), h = std::max(1, engine::Screen::height() - 100);
    targetPosition = {float(random.Range(0, w)), float(random.Range(0, h)), 0};
}

void AlphaNoticeAccept::Update() {
    engine::GameObject* name = bouncingName.get();
    if (!name || !name->activeInHierarchy()) return;
    engine::Transform& t = name->transform();
    engine::Vector3 p = t.position();
    p.z = 0;
    const engine::Vector3 d = targetPosition - p;
    const float distance2 = d.x * d.x + d.y * d.y;
    // The squared distance is compared, so the limit is 0.00001 units. Returning here also keeps
    // the division by distance below from meeting zero.
    if (distance2 < 1e-10f) {
        NewTarget();
        return;
    }
    const float step = float(speed) * engine::Time::deltaTime();
    const float distance = std::sqrt(distance2);
    // Moves at constant speed in a straight line. With a step of 4 and 10 units left it covers 0.4
    // of the way; with 3 left it lands exactly on the target, and the next frame picks a new one.
    t.SetPosition(step >= distance ? targetPosition : p + d * (step / distance));
}

// Stops a reward event still waiting for its delay, so it does not fire after the page has been
// cleared.
void WelcomePageModule::Clear() {
    if (rewards_.running()) StopRoutine(rewards_);
}

void WelcomePageModule::RefreshAndShowPlayerData() {
    engine::Ref<WelcomePageModule> self(this);
    backend::ItemDatabaseManager::RefreshPlayerData(
        [self] {
            if (WelcomePageModule* p = self.get()) p->ShowPlayerData();
        },
        [](const std::string& error) { engine::Debug::LogError(error); });
}

// Refreshes the player data even when there are no rewards. A waiting reward event is replaced by
// the new one, so at most one is pending.
void WelcomePageModule::OnLoggedIn(const backend::LoginResponse& reply) {
    engine::Debug::Logf("Received Login Reward: {} reward lists", reply.receivedRewards.size());
    RefreshAndShowPlayerData();
    if (reply.receivedRewards.empty()) return;
    if (rewards_.running()) StopRoutine(rewards_);
    rewards_ = StartRoutine(InvokeRewards(reply));
}

// The reply is taken by value because the coroutine outlives the callback that owns the original;
// a reference would dangle after the wait.
engine::Routine WelcomePageModule::InvokeRewards(backend::LoginResponse reply) {
    co_await engine::WaitSeconds{invokeDailyRewardsWaitTime};
    onLoginRewardsReceivedEvent.Invoke(reply);
}

// Builds one card and one dot for each usable item. Items without a card or with an unreadable
// body are skipped before newsIterator advances, so keys stay contiguous: if the second of three
// fails on a fresh page, the others get 0 and 1.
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
            // The card already came out of the pool under the container, so it is hidden instead
            // of showing up unfilled.
            card->gameObject().SetActive(false);
            continue;
        }
        card->newsItem = parsed;
        if (engine::Text* t = card->promoTitleText.get()) t->text = item.title;
        // A missing image is logged but does not drop the item; the card stays with its title.
        if (parsed.ImageUrl.empty()) {
            engine::Debug::LogError("No Image URL for news content");
        } else {
            // The download ends later, so both the card and the page are held as Refs and looked
            // up again when the sprite arrives.
            engine::Ref<PromoContentEntity> target(card);
            engine::Ref<WelcomePageModule> self(this);
            backend::NetworkAPIManager::LoadImageFromAssetServer(
                backend::ImageCategory::News, parsed.ImageUrl, [self, target](std::shared_ptr<engine::Sprite> sprite) {
                    if (WelcomePageModule* page = self.get()) page->ApplySpriteToPromo(std::move(sprite), target.get());
                });
        }
        engine::RectTransform* dots = dotsContainerTransform.get();
        auto* dot = dotID ? PoolingManager::GetFromPool<DotEntity>(dotID, dots ? &dots->gameObject().transform() : nullptr)
                          : nullptr;
        if (dot) {
            dot->gameObject().transform().SetLocalPosition({0, 0, 0});
            // A pooled dot may still carry the selected colour from earlier use.
            dot->UnSelectDot();
        }
        // The panel is stored even without a dot; the carousel checks for that before colouring.
        newsPanels[newsIterator] = NewsPanel{engine::Ref<PromoContentEntity>(card), engine::Ref<DotEntity>(dot)};
        // No snap has run yet for the first panel, so its dot is lit here.
        if (newsIterator == 0 && dot) dot->SelectDot();
        ++newsIterator;
    }
}

}  // namespace quelmark::menus

using QmDotEntity = quelmark::menus::DotEntity;
// The alias gives the type a name without colons, which becomes part of the function name
// QmReflect_QmDotEntity called at the end. The same pattern holds for the types below.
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
        .Field("promoTitleText", &P::promoTitleText)
        .Field("Button", &P::Button)
        .Method("OnClick", &P::OnClick);
}
using QmNewsPromoWindowEntity = quelmark::menus::NewsPromoWindowEntity;
QM_REFLECT(QmNewsPromoWindowEntity) {
    using W = quelmark::menus::NewsPromoWindowEntity;
    engine::reflect::Type<W>("NewsPromoWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>()
        .Field("newsTitleText", &W::newsTitleText)
        .Field("newsBodyText", &W::newsBodyText)
        .Field("newsDateText", &W::newsDateText)
        .Field("newsImage", &W::newsImage)
        .Method("CloseWindow", &W::CloseWindow);
}
using QmAlphaNoticeAccept = quelmark::menus::AlphaNoticeAccept;
QM_REFLECT(QmAlphaNoticeAccept) {
    using A = quelmark::menus::AlphaNoticeAccept;
    engine::reflect::Type<A>("AlphaNoticeAccept")
        .Base<engine::Component>()
        .Field("allowNotice", &A::allowNotice)
        .Field("childObject", &A::childObject)
        .Field("speed", &A::speed)
        .Field("bouncingName", &A::bouncingName)
        .Method("Removed", &A::Removed);
}
using QmNewsScrollRectSnap = quelmark::menus::NewsScrollRectSnap;
// scrollRect is not among the named fields; Awake finds it on the same object, so the component
// belongs beside the ScrollRect.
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
// The names "promoContentID" and "dotID" are bound to the asset references, not to the identities
// of the same name. Awake turns the references into identities.
QM_REFLECT(QmWelcomePageModule) {
    using W = quelmark::menus::WelcomePageModule;
    engine::reflect::Type<W>("WelcomePageModule")
        .Base<quelmark::frontend::PageModule>()
        .Field("avatarImage", &W::avatarImage)
        .Field("promoContentID", &W::promoContentIDAsset)
        .Field("dotID", &W::dotIDAsset)
        .Field("playerUserNameText", &W::playerUserNameText)
        .Field("softCurrencyText", &W::softCurrencyText)
        .Field("premiumCurrencyText", &W::premiumCurrencyText)
        .Field("newsContainerTransform", &W::newsContainerTransform)
        .Field("dotsContainerTransform", &W::dotsContainerTransform)
        .Field("invokeDailyRewardsWaitTime", &W::invokeDailyRewardsWaitTime);
}

namespace quelmark::menus {
// A type added above also needs its call here, since defining its reflection block does not run it
// from this function.
void RegisterWelcomePageTypes() {
    QmReflect_QmDotEntity();
    QmReflect_QmPromoContentEntity();
    QmReflect_QmNewsPromoWindowEntity();
    QmReflect_QmAlphaNoticeAccept();
    QmReflect_QmNewsScrollRectSnap();
    QmReflect_QmWelcomePageModule();
}
}  // namespace quelmark::menus
