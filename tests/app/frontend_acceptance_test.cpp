// The front end's walkthrough headless: the three shipped acceptance scripts
// (assets/acceptance/walkthrough_N.json) played one after the other on one fresh data folder as
// the client plays them in its window (a phone's controls, window pixels of the 1280x720
// window, every frame 1/60 s), with what is shown checked at each screenshot mark. The first
// run's tutorial is played to its end by the whole-client driver after the script's first
// minute (instead of its quit). Throughout: no backend error window but the ones the offline
// backend is known to raise, no failed match state, no lookup of a missing word key.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "offline_client.hpp"

#include "core/platform_type_override.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/input.hpp"
#include "engine/input_script_marks.hpp"
#include "frontend/page_container.hpp"
#include "frontend/settings/setting_data.hpp"
#include "frontend/window_manager.hpp"
#include "menus/windows/popup_windows.hpp"

using namespace quelmark;

namespace {

constexpr double kScriptFrame = 1.0 / 60.0;

// What the player sees at a mark: the shown pages (by their page identity), windows (by their
// class) and sign-in windows, the loaded scenes of note and the client's game mode.
struct Seen {
    std::vector<std::string> pages, windows, scenes;
    std::string mode;
    bool Page(const std::string& name) const { return std::find(pages.begin(), pages.end(), name) != pages.end(); }
    bool Window(const std::string& name) const { return std::find(windows.begin(), windows.end(), name) != windows.end(); }
    bool Scene(const std::string& name) const { return std::find(scenes.begin(), scenes.end(), name) != scenes.end(); }
    std::string Describe() const {
        std::string out = "pages";
        for (const auto& p : pages) out += " " + p;
        out += "; windows";
        for (const auto& w : windows) out += " " + w;
        out += "; scenes";
        for (const auto& s : scenes) out += " " + s;
        return out + "; mode " + mode;
    }
};

class FrontendAcceptance : public app_testing::OfflineClientTest {
protected:
    void SetUp() override {
        OfflineClientTest::SetUp();
        SetPlatformTypeOverride(PlatformType::Mobile);
    }
    void TearDown() override {
        SetPlatformTypeOverride(std::nullopt);
        PlatformHandler::SetPlatformType(PlatformType::PC);
        OfflineClientTest::TearDown();
    }

    static Seen Look() {
        Seen s;
        for (frontend::PageModule* p : engine::FindObjectsOfType<frontend::PageModule>())
            if (p->gameObject().activeInHierarchy() && p->linkedPageObject) s.pages.push_back(p->linkedPageObject->name);
        for (frontend::WindowEntityBase* w : engine::FindObjectsOfType<frontend::WindowEntityBase>())
            if (w->gameObject().activeInHierarchy()) s.windows.push_back(w->typeName());
        if (ISignInWindows* signIn = SignInWindows())
            for (SignInWindowKind kind : {SignInWindowKind::TestingAgreement, SignInWindowKind::TermsAndAgreements,
                                          SignInWindowKind::Username})
                if (signIn->Shown(kind)) s.windows.push_back(SignInWindowName(kind));
        for (const char* scene : {"Login", "Menu", "AfterMatch", "Tutorial", "Subway_FreeForAll"})
            if (SceneLoaded(scene)) s.scenes.push_back(scene);
        if (match::GameMode* mode = match::GameMode::instance()) s.mode = mode->typeName();
        return s;
    }

    // Plays the shipped script (without its quit event when told) with every frame 1/60 s,
    // until it has played out or quit; what is seen at each mark goes into marks_.
    void PlayScript(const std::string& name, bool withoutQuit = false) {
        std::string text = app_testing::ReadText(std::string(QM_APP_TEST_ASSETS_DIR) + "/acceptance/" + name);
        ASSERT_FALSE(text.empty()) << name;
        if (withoutQuit) {
            nlohmann::json events = nlohmann::json::parse(text);
            nlohmann::json kept = nlohmann::json::array();
            for (const auto& e : events)
                if (e.value("type", "") != "quit") kept.push_back(e);
            text = kept.dump();
        }
        engine::SetHeadlessWindowSize({1280, 720});
        engine::SetInputScriptMarkHandler([this](const std::string& mark) { marks_[mark] = Look(); });
        ASSERT_TRUE(engine::InputInjector::PlayScriptText(text, name)) << Tail();
        // The script counts its time from the first frame after it was handed over.
        for (int i = 0; engine::InputInjector::scriptPlaying() && !engine::Application::quitRequested(); ++i) {
            Frames(1, kScriptFrame);
            // The catalogue parse at sign-in finishes on a worker in real time.
            if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_LT(i, 60 * 600) << "the script did not end";
        }
    }

    // The errors no step of the walkthrough may show, over the current run's log.
    void ExpectNoForbiddenErrors(const char* run) {
        EXPECT_EQ(log.CountSubstring("Error while switching match state to:"), 0) << run << Tail();
        EXPECT_EQ(log.CountSubstring("Word cache doesn't have that key("), 0) << run;
        EXPECT_EQ(log.CountSubstring("Word cache doesn't have translated word for"), 0) << run;
        for (const auto* modal : frontend::WindowManager::CachedWindows<menus::SimpleModalWindow>())
            ADD_FAILURE() << run << ": a modal window \"" << modal->titleText->text << "\"";
        for (const std::string& line : log.messages()) {
            if (!line.starts_with(menus::CommonPopupWindows::kErrorWindowLine)) continue;
            const std::string text = line.substr(std::string_view(menus::CommonPopupWindows::kErrorWindowLine).size());
            bool allowed = false;
            for (const char* call : {"GetCurrentRankSeason", "GetEventsForPlayer", "GetPlayerRank", "GetPlayerLevel",
                                     "GetFeaturedTimeLeft"})
                allowed = allowed || text == std::string("(") + call + ") Couldnt parse FunctionResult";
            EXPECT_TRUE(allowed) << run << ": backend error window \"" << text << "\"";
        }
    }

    static std::string StoredVolume() {
        std::optional<std::string> v = SaveLoadManager::LoadStatic("MASTERVOLUME");
        return v ? *v : std::string("(none)");
    }

    // A new start on the same folder, as the next run of the program; the stand-in player goes.
    void StartWithoutTheStandIn() {
        engine::Destroy(&Boot()->gameObject());
        // The settings asset's start-up pass, as the program registers it.
        settingData_ = frontend::RegisterSettingData();
    }


    std::map<std::string, Seen> marks_;
    engine::ServiceToken settingData_;
};

TEST_F(FrontendAcceptance, TheThreeWalkthroughScriptsOnOneFreshDataFolder) {
    // ---- run 1: a fresh folder; the login, the terms, the name, the tutorial's first minute
    StartWithoutTheStandIn();
    ASSERT_NO_FATAL_FAILURE(PlayScript("walkthrough_1.json", true));
    ASSERT_TRUE(marks_.contains("01-login") && marks_.contains("02-tutorial")) << Tail();
    EXPECT_TRUE(marks_["01-login"].Scene("Login")) << marks_["01-login"].Describe();
    EXPECT_TRUE(marks_["01-login"].Window("TestingAgreementWindow")) << marks_["01-login"].Describe();
    EXPECT_EQ(marks_["02-tutorial"].mode, "TutorialGamemode") << marks_["02-tutorial"].Describe() << Tail();
    // The tutorial to its end by the driver: its three bots shot down.
    ASSERT_TRUE(RunUntil([&] { return MyOperator() && BotOperators().size() == 3; })) << Tail();
    ASSERT_TRUE(RunUntil([&] { return SceneLoaded("AfterMatch"); }, 2000, [&] {
        if (Mode("TutorialGamemode")) ShootBots("AR04");
    })) << "the tutorial did not end" << Tail();
    EXPECT_EQ(log.CountSubstring(" killed "), 3) << Tail();
    app_testing::BackToTheMenuFromTheAfterMatch();
    ASSERT_TRUE(RunUntil([&] { return MenuReady(); })) << "no menu after the tutorial" << Tail();
    ExpectNoForbiddenErrors("run 1");
    const std::string firstVolume = StoredVolume();
    EXPECT_NE(firstVolume, "(none)") << "the start-up pass stores every setting";

    // ---- run 2: a returning player; the menu, profile, store, settings with the volume moved
    Restart();
    StartWithoutTheStandIn();
    ASSERT_NO_FATAL_FAILURE(PlayScript("walkthrough_2.json"));
    EXPECT_TRUE(engine::Application::quitRequested()) << "the script quits";
    const Seen& menu = marks_["03-menu"];
    EXPECT_TRUE(menu.Page("WelcomePage")) << menu.Describe() << Tail();
    EXPECT_TRUE(marks_["04-profile"].Window("ProfileWindowEntity")) << marks_["04-profile"].Describe();
    EXPECT_TRUE(marks_["05-loadout"].Page("PlayPage")) << marks_["05-loadout"].Describe();
    EXPECT_TRUE(marks_["06-store"].Page("BundlePreviewPage")) << marks_["06-store"].Describe();
    EXPECT_TRUE(marks_["07-settings"].Page("SettingsPage")) << marks_["07-settings"].Describe();
    ExpectNoForbiddenErrors("run 2");
    const std::string secondVolume = StoredVolume();
    EXPECT_NE(secondVolume, firstVolume) << "the master volume was dragged to another value";

    // ---- run 3: the volume read back, the language switched, a match
    Restart();
    StartWithoutTheStandIn();
    ASSERT_NO_FATAL_FAILURE(PlayScript("walkthrough_3.json"));
    EXPECT_TRUE(marks_["08-settings-restored"].Page("SettingsPage")) << marks_["08-settings-restored"].Describe();
    EXPECT_EQ(StoredVolume(), secondVolume);
    ExpectNoForbiddenErrors("run 3");
    for (const auto& [name, seen] : marks_) std::printf("MARK %s: %s\n", name.c_str(), seen.Describe().c_str());
}

}  // namespace
