#pragma once
// The welcome page: the player's name and balances, the login cloud function (its daily
// rewards announced a few seconds later), and the active news as a carousel of cards with one
// dot each, which moves on by itself every few seconds and snaps to the nearest card after a
// drag (halves to the even card).

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "backend/event_records.hpp"
#include "backend/inventory_records.hpp"
#include "backend/item_model.hpp"
#include "core/entity.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "core/singleton.hpp"
#include "frontend/page_container.hpp"
#include "frontend/window_manager.hpp"

namespace quelmark::menus {

// The JSON object a news item's body carries.
struct NewsItem {
    std::string Body;
    std::string ImageUrl;
};
// False (with the error "Failed to parse news item") when the body is not that object.
bool ParseNewsItem(const std::string& body, NewsItem& out);
// The carousel's card nearest to a scroll position (0..1) over count cards, halves to even.
int ClosestNewsIndex(float position, int count);
// The scroll position of a card.
float NewsPosition(int index, int count);

class DotEntity : public Entity {
public:
    const char* typeName() const override { return "DotEntity"; }
    engine::Ref<engine::Image> dotImage;
    engine::Color selectedColor{1, 1, 1, 1}, unSelectedColor{1, 1, 1, 0.35f};
    void SelectDot();
    void UnSelectDot();
};

class PromoContentEntity : public Entity {
public:
    const char* typeName() const override { return "PromoContentEntity"; }
    engine::Ref<engine::Image> promoImage;
    engine::Ref<engine::Text> promoTitleText;
    // The card's button; its own when not set.
    engine::Ref<engine::Button> Button;
    backend::CustomTitleNewsItem newsArticle;
    NewsItem newsItem;

    void Awake() override;
    // Opens the cached news window with this card's article, parsed item and picture.
    void OnClick();
};

// The news window: the article's title and the parsed body, with the card's picture.
class NewsPromoWindowEntity : public frontend::WindowEntity<frontend::WindowInfo> {
public:
    static constexpr const char* kWindowName = "NewsPromoWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
    engine::Ref<engine::Text> newsTitleText, newsBodyText, newsDateText;
    engine::Ref<engine::Image> newsImage;
    std::optional<backend::CustomTitleNewsItem> newsArticle;
    NewsItem newsItem;

    IWindow* Show(bool blocking) override;
    IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return nullptr; }
    // Bound to the window's close button.
    void CloseWindow() { Close(false); }
};

// The test-build notice: shown at start when allowed; accepting it hides it and sets a name
// bouncing across the screen toward random targets.
class AlphaNoticeAccept : public SingletonMonoBehaviour<AlphaNoticeAccept> {
public:
    static constexpr const char* kTypeName = "Quelmark.Menus.AlphaNoticeAccept";
    const char* typeName() const override { return "AlphaNoticeAccept"; }
    bool allowNotice = false;
    engine::Ref<engine::GameObject> childObject;
    int32_t speed = 10;
    engine::Ref<engine::GameObject> bouncingName;
    engine::Vector3 targetPosition{0, 0, 0};

    void Start() override;
    void Update() override;
    void Removed();
    void NewTarget();
};

class WelcomePageModule;

class NewsScrollRectSnap : public engine::Component, public engine::IBeginDragHandler, public engine::IEndDragHandler {
public:
    const char* typeName() const override { return "NewsScrollRectSnap"; }
    engine::Ref<WelcomePageModule> welcomePageModule;
    engine::Ref<engine::ScrollRect> scrollRect;
    float snapSpeed = 10;
    float snapThreshold = 0.01f;
    float nextNewsTimer = 5;
    bool isDragging = false, isSnapping = false;
    float targetPosition = 0;
    int currentIndex = 0;
    float newsTimer = 0;

    void Awake() override;
    void Update() override;
    void SnapToFixedNews(int index);
    void SnapToClosestNews();
    void SelectNewsPanel(int index);
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
};

class WelcomePageModule : public frontend::PageModule {
public:
    const char* typeName() const override { return "WelcomePageModule"; }
    struct NewsPanel {
        engine::Ref<PromoContentEntity> promoContentEntity;
        engine::Ref<DotEntity> dotEntity;
    };

    engine::Ref<engine::Image> avatarImage;
    engine::Ref<engine::Text> playerUserNameText, softCurrencyText, premiumCurrencyText;
    IdentityPtr promoContentID, dotID;
    engine::AssetReference promoContentIDAsset, dotIDAsset;
    backend::ProfileCustomization profileCustomizationCached;
    engine::Ref<engine::RectTransform> newsContainerTransform, dotsContainerTransform;
    std::map<int, NewsPanel> newsPanels;
    int newsIterator = 0;
    float invokeDailyRewardsWaitTime = 3;
    backend::OnLoginRewardsReceivedEvent onLoginRewardsReceivedEvent;

    void Awake() override;
    void Initialize() override;
    void Clear() override;
    void ShowPlayerData();
    // Reads the player's data from the backend again, then shows it.
    void RefreshAndShowPlayerData();
    // The equipped avatar and banner from the player's cosmetics ("PR0001" and "PR0003" when
    // none is equipped), cached and the avatar shown.
    void ParseCosmeticData(const std::vector<backend::CosmeticData>& cosmetics);
    void ShowAvatar();
    void ApplySpriteToPromo(std::shared_ptr<engine::Sprite> sprite, PromoContentEntity* card);
    // The login reply: its rewards announced invokeDailyRewardsWaitTime seconds later.
    void OnLoggedIn(const backend::LoginResponse& reply);
    void DistributeNews(const std::vector<backend::CustomTitleNewsItem>& items);

private:
    engine::Routine InvokeRewards(backend::LoginResponse reply);
    engine::RoutineHandle rewards_;
};

void RegisterWelcomePageTypes();

}  // namespace quelmark::menus
