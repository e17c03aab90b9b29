#pragma once
// What the operator, loadout and store page tests stand on: the assets, the window manager with
// the common windows, the recording waiting and error windows, a page container with its
// preview parents and cameras, the item catalogue in memory, and a backend that answers each
// cloud function from a table one frame later (handlers may change the table, as the real
// backend changes the player's data), keeping every call with its parameter's JSON.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/network_api.hpp"
#include "backend/network_api_manager.hpp"
#include "core/pooling.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "frontend/page_container.hpp"
#include "menus/loadout_editor.hpp"
#include "menus/operator_page.hpp"
#include "menus/store_pages.hpp"
#include "menus/window_fixture.hpp"
#include "platform/audio_studio.hpp"
#include "support/log_capture.hpp"
#include "support/recording_popup_windows.hpp"

namespace menus_test {

// No method here calls its error callback: a refusal is sent as reply text through the success
// callback. The requests for friends, user name, user data and read-only data drop both callbacks,
// so code that waits for one of them gets no answer.
class TableBackend : public quelmark::backend::NetworkAPI {
public:
    struct Call {
        std::string name;
        std::string parameter;  // JSON
    };
    // Reply texts by function; a name without one gets "{}" (a default payload), unless it is
    // in `unanswered` (a reply without a function result).
    std::map<std::string, std::string> replies;
    // Looked at after the handler has run, and it wins over an entry in the reply table. A name in
    // both lists still succeeds, but with its function result left unset.
    std::vector<std::string> unanswered;
    // Runs before the reply is read (the backend deciding).
    std::map<std::string, std::function<void(const Call&)>> handlers;
    // In the order they were made; this class does not clear it, so a test interested in one step
    // has to clear it or compare counts.
    std::vector<Call> calls;

    // Returns copies in call order, which stay valid when later calls make the original list grow.
    // A function that was not called gives an empty list.
    std::vector<Call> CallsOf(const std::string& name) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.name == name) out.push_back(c);
        return out;
    }

    engine::Routine Initialize(std::function<void()> onComplete) override {
        // Calling an empty std::function throws, so a caller without a completion handler is
        // allowed for here.
        if (onComplete) onComplete();
        co_return;
    }
    engine::Routine OnEnteringGame() override { co_return; }
    void GetFriendsList(const quelmark::backend::GetFriendsListRequest&,
                        quelmark::backend::SuccessCallback<quelmark::backend::GetFriendsListResult>,
                        quelmark::backend::ErrorCallback) override {}
    void ChangeTitleUsername(const quelmark::backend::UpdateUserTitleDisplayNameRequest&,
                             quelmark::backend::SuccessCallback<quelmark::backend::UpdateUserTitleDisplayNameResult>,
                             quelmark::backend::ErrorCallback) override {}
    // The order matters: log, handler, reply lookup, delayed answer. If a handler for
    // GetPlayerRank writes a new text into the replies, the same call already returns that new
    // text.
    void ExecuteFunction(const quelmark::backend::ExecuteFunctionRequest& request,
                         quelmark::backend::SuccessCallback<quelmark::backend::ExecuteFunctionResult> success,
                         quelmark::backend::ErrorCallback) override {
        Call call{request.FunctionName, request.FunctionParameter.ToJson()};
        // Logged before the handler runs, so a handler sees its own call in the list. The handler
        // is given the local copy, which stays valid if nested calls make the list reallocate.
        calls.push_back(call);
        // A handler may change the replies freely, but must not remove or replace its own entry
        // while it is running, since that would destroy the function being executed.
        if (auto h = handlers.find(call.name); h != handlers.end() && h->second) h->second(call);
        quelmark::backend::ExecuteFunctionResult r;
        r.FunctionName = request.FunctionName;
        bool answered = true;
        for (const std::string& u : unanswered)
            if (u == call.name) answered = false;
        if (answered) {
            auto it = replies.find(call.name);
            // A function without an entry is answered with an empty JSON object, so a page can ask
            // for something the test does not care about and still get a reply.
            r.FunctionResult = it != replies.end() ? it->second : std::string("{}");
        }
        // The result is complete at this point; changes to the table before the next frame do not
        // alter it.
        StartRoutine(Answer(std::move(r), std::move(success)));
    }
    void GetPlayerCombinedInfo(const quelmark::backend::GetPlayerCombinedInfoRequest&,
                               quelmark::backend::SuccessCallback<quelmark::backend::GetPlayerCombinedInfoResult> success,
                               quelmark::backend::ErrorCallback) override {
        // Answers inside the call itself with an empty result, unlike ExecuteFunction, so the
        // caller's callback runs before this method returns.
        if (success) success({});
    }
    void UpdateUserData(const quelmark::backend::UpdateUserDataRequest&,
                        quelmark::backend::SuccessCallback<quelmark::backend::UpdateUserDataResult>,
                        quelmark::backend::ErrorCallback) override {}
    void GetUserReadOnlyData(const quelmark::backend::GetUserDataRequest&,
                             quelmark::backend::SuccessCallback<quelmark::backend::GetUserDataResult>,
                             quelmark::backend::ErrorCallback) override {}

private:
    // Takes its parameters by value because a coroutine keeps them in its own frame. They are used
    // a frame later, when ExecuteFunction has long returned and references to its locals would
    // dangle.
    static engine::Routine Answer(quelmark::backend::ExecuteFunctionResult r,
                                  quelmark::backend::SuccessCallback<quelmark::backend::ExecuteFunctionResult> success) {
        co_await engine::NextFrame{};
        if (success) success(r);
    }
};

// The payload is inserted as it stands, so it must be a complete JSON value: "[]" gives an empty
// list under success, and a text would have to bring its own quotes.
inline std::string Ok(const std::string& payload) { return R"({"success":)" + payload + R"(,"error":""})"; }
// The error is placed between quotes without escaping, so it must not contain quotes or
// backslashes. The reply has no success field at all.
inline std::string Refused(const std::string& error) { return R"({"error":")" + error + R"("})"; }

// A widget object under a parent.
inline engine::GameObject* Widget(const char* name, engine::Transform* parent) {
    // With a null parent the object is left where Create put it. The later Ref fields take either
    // the object itself or a component added to it.
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    if (parent) go->transform().SetParent(parent, false);
    return go;
}
template <class T>
engine::Ref<T> Add(const char* name, engine::Transform* parent) {
    // Gives each component an object of its own, so widgets of one page can be shown, hidden or
    // moved separately.
    return engine::Ref<T>(Widget(name, parent)->AddComponent<T>());
}


// The three armory pages with their widgets made in code, under the container's page area.
inline quelmark::menus::OperatorPageModule* BuildOperatorPage(engine::Transform* area) {
    using namespace quelmark::menus;
    engine::GameObject* go = Widget("OperatorPage", area);
    // Kept inactive until all widgets are assigned; switching it on earlier would let the page's
    // activation code see empty references.
    go->SetActive(false);
    auto* page = go->AddComponent<OperatorPageModule>();
    engine::Transform* t = &go->transform();
    page->operatorNameText = Add<engine::Text>("Name", t);
    page->operatorDescriptionText = Add<engine::Text>("Description", t);
    page->operatorAbilityText = Add<engine::Text>("Ability", t);
    page->operatorAbilityImage = Add<engine::Image>("AbilityIcon", t);
    page->operatorLockParent = engine::Ref<engine::GameObject>(Widget("Lock", t));
    page->purchaseOperatorParent = engine::Ref<engine::GameObject>(Widget("Buy", t));
    page->editOperatorParent = engine::Ref<engine::GameObject>(Widget("Edit", t));
    page->buyOperatorStormCreditText = Add<engine::Text>("CreditText", t);
    page->buyOperatorStormGoldText = Add<engine::Text>("GoldText", t);
    page->redeemOperatorByTicketText = Add<engine::Text>("TicketText", t);
    page->buyOperatorStormCreditButton = Add<engine::Button>("Credit", t);
    page->buyOperatorStormGoldButton = Add<engine::Button>("Gold", t);
    page->redeemOperatorByTicketButton = Add<engine::Button>("Ticket", t);
    page->timeOperatorLastsParent = engine::Ref<engine::GameObject>(Widget("Time", t));
    page->timeOperatorLastsText = Add<engine::Text>("TimeText", t);
    page->editOperatorButton = Add<engine::Button>("EditButton", t);
    page->operatorDisplayFrameParent = Add<engine::RectTransform>("Portraits", t);
    page->switchOperatorSideButton = Add<engine::Button>("Side", t);
    page->switchSideText = Add<engine::Text>("SideText", t);
    page->switchSideButtonImage = Add<engine::Image>("SideButtonImage", t);
    // The portrait is the one part loaded from an authored asset, so a suite using this page needs
    // the asset root to be set up.
    page->operatorDisplayIdentityType =
        quelmark::LoadAuthoredIdentity(engine::AssetReference{"identities/menu/OperatorDisplay"}, "MenuPagesTest", "portrait");
    go->SetActive(true);
    return page;
}

inline quelmark::menus::LoadoutEditorHandler* BuildLoadoutEditor(engine::Transform* area) {
    using namespace quelmark::menus;
    engine::GameObject* go = Widget("LoadoutEditor", area);
    // The same order as for the operator page: inactive, fill in, then activate.
    go->SetActive(false);
    auto* page = go->AddComponent<LoadoutEditorHandler>();
    engine::Transform* t = &go->transform();
    page->operatorName = Add<engine::Text>("Operator", t);
    page->itemName = Add<engine::Text>("ItemName", t);
    page->itemDescription = Add<engine::Text>("ItemDescription", t);
    page->itemType = Add<engine::Text>("ItemType", t);
    page->operatorIcon = Add<engine::Image>("OperatorIcon", t);
    page->inspectToggle = Add<engine::Toggle>("Perspective", t);
    page->weaponEditButton = Add<engine::Button>("Edit", t);
    page->equipAttachmentButton = Add<engine::Button>("Equip", t);
    page->backUpButton = Add<engine::Button>("Back", t);
    page->equipAnimButton = Add<engine::Button>("Animations", t);
    page->skinButtonLock = engine::Ref<engine::GameObject>(Widget("Lock", t));
    page->itemListParent = Add<engine::RectTransform>("Items", t);
    page->statsListParent = Add<engine::RectTransform>("Stats", t);
    page->bonusStatsListParent = Add<engine::RectTransform>("Bonus", t);
    // These are references by path, and nothing is loaded at this point. The editor gets its row
    // and tile kinds from the authored assets, while the parents they go under are made above.
    page->itemStatsIdentityAsset = {"identities/menu/StatsDisplay"};
    page->fallOffCurveStatIdentityAsset = {"identities/menu/FallOffCurveStatDisplay"};
    page->categoryDisplayIdentityAsset = {"identities/menu/ItemDisplayCategory"};
    page->itemDisplayIdentityAsset = {"identities/menu/ItemDisplay"};
    page->attachmentDisplayIdentityAsset = {"identities/menu/AttachmentDisplay"};
    go->SetActive(true);
    return page;
}

inline quelmark::menus::StorePreviewWindow* BuildStorePreview(engine::Transform* area) {
    using namespace quelmark::menus;
    engine::GameObject* go = Widget("BundlePreview", area);
    go->SetActive(false);
    auto* p = go->AddComponent<StorePreviewWindow>();
    // This one is activated before its widgets are assigned, unlike the two pages above, so
    // whatever the window does on activation runs with these fields still unset.
    go->SetActive(true);
    engine::Transform* t = &go->transform();
    p->bundleName = Add<engine::Text>("BundleName", t);
    p->currentItemName = Add<engine::Text>("ItemName", t);
    p->purchaseText = Add<engine::Text>("PurchaseText", t);
    p->purchaseCaseText = Add<engine::Text>("CaseText", t);
    p->purchaseBundleButton = Add<engine::Button>("Buy", t);
    p->purchaseBundleCaseButton = Add<engine::Button>("BuyCase", t);
    p->dragObject = engine::Ref<engine::GameObject>(Widget("Drag", t));
    p->bundleItemContent = Add<engine::RectTransform>("Content", t);
    // Taken from the object and not added to it, because a Transform comes with each object.
    p->itemPreviewContent = engine::Ref<engine::Transform>(&Widget("Thumbnails", t)->transform());
    p->selectItemID = quelmark::LoadAuthoredIdentity(engine::AssetReference{"identities/menu/StoreItemPreview"}, "MenuPagesTest", "thumb");
    return p;
}

// Setting up has two halves, the services first and the page container second, so that a suite can
// put its own scene between them. Pages are to be built after the container, whose spawn area is
// their usual parent.
class MenuPagesTest : public WindowTest {
protected:
    void SetUp() override {
        SetUpWithoutContainer();
        BuildContainer();
    }
    // Everything but the menu's page container (a suite whose scene brings its own container
    // builds the menu's later, once that scene is gone).
    void SetUpWithoutContainer() {
        // The base class goes first, since the window manager and the frame stepping used below
        // come from it. The record and page types are registered before the backend and the
        // container are created.
        WindowTest::SetUp();
        quelmark::backend::RegisterBackendRecords();
        quelmark::frontend::RegisterPageContainerTypes();
        popups = testing_support::RecordingPopupWindows::instance();
        // The manager creates the backend and the fixture borrows the pointer. The assignment
        // below replaces the whole table, so a suite changes single entries after SetUp, for
        // example a different GetPlayerRank reply.
        api = quelmark::backend::NetworkAPIManager::instance()->Initialize<TableBackend>(nullptr);
        // The player's data besides the inventory, as an empty account has it.
        api->replies = {
            {"GetPlayerWeaponInfo", Ok("[]")},
            {"GetPlayerCosmeticsInfo", Ok("[]")},
            {"GetPlayerAttachmentsInfo", Ok("[]")},
            {"GetPlayerMissions", Ok("[]")},
            {"GetActiveLevelProfile", Ok(R"({"id":"L1","maxLevel":50,"levels":[]})")},
            {"GetPlayerStatistics", Ok(R"({"statistics":{}})")},
            {"GetCurrentRankSeason", Ok(R"({"status":1,"season":{"seasonId":"S1","name":"Season One","isActive":true}})")},
            {"GetEventsForPlayer", Ok("[]")},
            {"GetPlayerRank", Ok(R"({"playerId":"P1","rankTier":2})")},
        };
        // The manager and the fixture share this database, so items a test adds through db are the
        // ones the pages find.
        db = std::make_shared<quelmark::backend::ItemDatabase>();
        quelmark::backend::ItemDatabaseManager::instance()->SetDatabase(db);
    }
    void BuildContainer() {
        pageCanvas = engine::GameObject::Create("MenuCanvas");
        pageCanvas->AddComponent<engine::Canvas>();
        auto* rect = pageCanvas->AddComponent<engine::RectTransform>();
        engine::GameObject* cam = engine::GameObject::Create("MenuCamera");
        camera = cam->AddComponent<engine::Camera>();
        engine::GameObject* ortho = engine::GameObject::Create("OverlayOrtho");
        engine::GameObject* persp = engine::GameObject::Create("OverlayPersp");
        previewParent = engine::GameObject::Create("PreviewParent");
        turntable = engine::GameObject::Create("Turntable");
        engine::GameObject* host = engine::GameObject::Create("PageContainer");
        // The container is activated at the very end, once its cameras, parents and page area are
        // set, so its start-up code finds them all.
        host->SetActive(false);
        container = host->AddComponent<quelmark::frontend::PageContainer>();
        container->destroyable = true;
        container->debugCamera = engine::Ref<engine::Camera>(camera);
        container->overlayOrthographicCamera = engine::Ref<engine::Camera>(ortho->AddComponent<engine::Camera>());
        container->overlayPerspectiveCamera = engine::Ref<engine::Camera>(persp->AddComponent<engine::Camera>());
        // The overlay cameras start in a known state: the orthographic one on, the perspective one
        // off.
        persp->SetActive(false);
        container->spawnObjectParent = engine::Ref<engine::GameObject>(previewParent);
        container->spawnObjectRotParent = engine::Ref<engine::GameObject>(turntable);
        container->canvasRectTransform = engine::Ref<engine::RectTransform>(rect);
        // The parent that suites normally pass to the build functions as the page area.
        container->spawnPageTransform = Add<engine::RectTransform>("Pages", &pageCanvas->transform());
        host->SetActive(true);
        // Lets the container's start-up run before a test touches it.
        Frames(2);
    }
    void RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        // The condition is tested before each frame, so one that already holds runs no frame.
        // Running out of frames is not reported; the caller has to check the condition again
        // afterwards.
        for (int i = 0; i < maxFrames && !done(); ++i) Frames(1);
    }
    // For what a worker thread finishes in real time (the offline backend's catalogue parse):
    // frames with a short sleep between them until it is done, for up to 30 s of wall time
    // (the frame budget alone passes in milliseconds, before a loaded machine's worker is done).
    void RunUntilInRealTime(const std::function<bool()>& done) {
        // A steady clock is used because a change of the system time must not shorten or lengthen
        // the wait. As with RunUntil, reaching the limit does not fail the test by itself.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Loads the player's data through the table (the caches joined as after a sign-in).
    void LoadPlayerData() {
        bool done = false;
        // Success and failure both end the wait, so a failing load does not cost the full time
        // limit. Returning from here therefore does not prove that the data arrived.
        db->GetDataFromServer([&done] { done = true; }, [&done](const std::string&) { done = true; });
        RunUntilInRealTime([&done] { return done; });
    }
    // The error windows shown so far, in order.
    std::vector<std::string> ErrorWindows() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 matches only at the start of the text, and the
        // prefix is 16 characters long with its space: "ShowErrorWindow Not enough" gives "Not
        // enough", while other popup calls are skipped.
        for (const std::string& c : popups->calls())
            if (c.rfind("ShowErrorWindow ", 0) == 0) out.push_back(c.substr(16));
        return out;
    }
    // The confirmation window in view, or none.
    quelmark::menus::ConfirmationWindowEntity* Confirmation() const {
        // The cast gives null both when no window is active and when the active one is of another
        // kind, so a test can assert on the pointer directly.
        return dynamic_cast<quelmark::menus::ConfirmationWindowEntity*>(manager->activeWindow());
    }

    testing_support::RecordingPopupWindows* popups = nullptr;
    // Borrowed from the manager; tests use it to change replies and to read the calls made.
    TableBackend* api = nullptr;
    std::shared_ptr<quelmark::backend::ItemDatabase> db;
    // The recording audio, for the suites that install it (platform::UseRecordingAudio).
    platform::RecordingAudioService* audio = nullptr;
    // These pointers stay null until BuildContainer has run, which matters to a suite that starts
    // with SetUpWithoutContainer. They are borrowed: the objects belong to the engine's scene, not
    // to the fixture.
    engine::GameObject* pageCanvas = nullptr;
    engine::Camera* camera = nullptr;
    engine::GameObject* previewParent = nullptr;
    engine::GameObject* turntable = nullptr;
    quelmark::frontend::PageContainer* container = nullptr;
};

}  // namespace menus_test
