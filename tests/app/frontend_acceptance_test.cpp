// The front end's walkthrough headless: the three shipped acceptance scripts
// (assets/acceptance/walkthrough_N.json) played one after the other on one fresh data folder as
// the client plays them in its window (a phone's controls, window pixels of the 1280x720
// window, every frame 1/60 s), with what is shown checked at each screenshot mark; the phone's
// on-screen controls move, turn and fire the operator in the tutorial and in the match. The first
// run's tutorial is played to its end by the whole-client driver after the script's first
// minute (instead of its quit). Throughout: no backend error window but the ones the offline
// backend is known to raise, no failed match state, no lookup of a missing word key.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "offline_client.hpp"

#include "backend/item_model.hpp"
#include "core/platform_type_override.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/prefab.hpp"
#include "engine/ui.hpp"
#include "engine/input.hpp"
#include "engine/input_script_marks.hpp"
#include "frontend/page_container.hpp"
#include "frontend/settings/setting_data.hpp"
#include "frontend/window_manager.hpp"
#include "menus/loadout_editor.hpp"
#include "menus/windows/popup_windows.hpp"

using namespace quelmark;

namespace {

constexpr double kScriptFrame = 1.0 / 60.0;

// What the player sees at a mark: the shown pages (by their page identity), windows (by their
// class) and sign-in windows, the loaded scenes of note and the client's game mode.
struct Seen {
    std::vector<std::string> pages, windows, scenes;
    std::string mode;
    // The texts of the shown settings page's widgets, and the value beside "Master volume".
    std::vector<std::string> settingsTexts;
    std::string masterVolumeShown;
    // Every shown text widget's text, and the menu header's.
    std::vector<std::string> shownTexts;
    std::string header;
    // The loadout editor is in its attachment state with an attachment chosen: the chosen one's
    // item id and slot, and the item id of what the weapon preview carries on that slot.
    bool editingAttachment = false;
    std::string chosenAttachment, attachmentOnPreview;
    AttachmentType chosenSlot = AttachmentType::Skins;
    // The after-match summary's result: its mode and the winner's score.
    bool hasResult = false;
    MatchGameModeType resultMode = MatchGameModeType::Tutorial;
    std::string winner;
    int32_t winnerScore = 0;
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

// Whether the UTF-8 text holds a letter of the Arabic block (U+0600 to U+06FF).
bool HasArabic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xD8 && lead <= 0xDB) return true;
    }
    return false;
}

class FrontendAcceptance : public app_testing::PhoneClientTest {
protected:

    // The attachment chosen in the loadout editor and what its weapon preview carries on that
    // attachment's slot (a mounted, shown attachment model; its catalogue item's id).
    static void LookAtThePreview(const menus::LoadoutEditorHandler& editor, Seen& s) {
        s.chosenAttachment = editor.currentAttachmentObject->itemId();
        s.chosenSlot = editor.currentAttachmentObject->typeOfAttachment();
        HeldItem* preview = frontend::PageContainer::GetUISpawnedObject<HeldItem>(
            menus::LoadoutEditorHandler::PreviewIdentity(*editor.currentWeaponObject));
        if (!preview || !preview->gameObject().activeInHierarchy()) return;
        auto point = preview->weaponAttachments.find(s.chosenSlot);
        if (point == preview->weaponAttachments.end()) return;
        AttachmentEntity* mounted = point->second.attachment.get();
        if (!mounted || !mounted->gameObject().activeInHierarchy()) return;
        if (const auto* item = dynamic_cast<const backend::IAttachmentObject*>(mounted->identityType.get()))
            s.attachmentOnPreview = item->itemId();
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
        for (frontend::PageModule* p : engine::FindObjectsOfType<frontend::PageModule>()) {
            if (!p->gameObject().activeInHierarchy() || !p->linkedPageObject || p->linkedPageObject->name != "SettingsPage")
                continue;
            for (engine::Text* t : p->GetComponentsInChildren<engine::Text>()) {
                if (t->text.empty()) continue;
                s.settingsTexts.push_back(t->text);
                // A row's title, then its value.
                if (t->gameObject().GetName() == "Value" && s.settingsTexts.size() >= 2 &&
                    s.settingsTexts[s.settingsTexts.size() - 2] == "Master volume")
                    s.masterVolumeShown = t->text;
            }
        }
        for (engine::Text* t : engine::FindObjectsOfType<engine::Text>())
            if (t->gameObject().activeInHierarchy() && !t->text.empty()) s.shownTexts.push_back(t->text);
        for (menus::LoadoutEditorHandler* editor : engine::FindObjectsOfType<menus::LoadoutEditorHandler>())
            if (editor->gameObject().activeInHierarchy()) {
                s.editingAttachment = editor->currentLoadoutEditorState == menus::LoadoutEditorState::EditAttachment &&
                                      editor->currentAttachmentObject != nullptr;
                if (s.editingAttachment && editor->currentWeaponObject) LookAtThePreview(*editor, s);
            }
        if (frontend::PageContainer::hasInstance())
            if (engine::Text* header = frontend::PageContainer::instance()->headerText.get()) s.header = header->text;
        if (menus::SummaryAfterMatchPageSummary* summary = app_testing::AfterMatchSummary())
            if (summary->lastMatchData) {
                s.hasResult = true;
                s.resultMode = summary->lastMatchData->gamemode;
                summary->lastMatchData->GetFeaturedScore(s.winner, s.winnerScore);
            }
        return s;
    }

    // What the player's own operator did while a script played: how far it got from where it was
    // first seen, how far it turned, and whether its gun's clip went down (a shot fired).
    struct Played {
        bool seen = false;
        engine::Vector3 start{}, startForward{};
        float moved = 0, turned = 0;
        float lastClip = -1;
        int shots = 0;
    };
    void Watch() {
        NetworkView* me = MyOperator();
        if (!me) return;
        const engine::Vector3 at = me->transform().position();
        const engine::Vector3 facing = me->transform().forward();
        if (!played_.seen) {
            played_.seen = true;
            played_.start = at;
            played_.startForward = facing;
        }
        played_.moved = std::max(played_.moved, engine::Vector3::Distance(played_.start, at));
        played_.turned = std::max(played_.turned, engine::Vector3::Angle(played_.startForward, facing));
        if (Weapon* gun = Gun()) {
            const float clip = gun->currentAmmoInClip();
            if (played_.lastClip >= 0 && clip < played_.lastClip) ++played_.shots;
            played_.lastClip = clip;
        }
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
        played_ = {};
        ASSERT_TRUE(engine::InputInjector::PlayScriptText(text, name)) << Tail();
        // The script counts its time from the first frame after it was handed over.
        for (int i = 0; engine::InputInjector::scriptPlaying() && !engine::Application::quitRequested(); ++i) {
            Frames(1, kScriptFrame);
            Watch();
            // The sign-in's work (the catalogue parse) finishes on a worker in real time: in the
            // script's first seconds every frame leaves it the real time a window's frame would.
            if (i < 60 * 12)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            else if (i % 8 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    Played played_;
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
    // The phone's on-screen controls: the move stick walked the operator, the look pad turned
    // it and the fire button shot at the first training target.
    EXPECT_TRUE(played_.seen) << "the tutorial's operator spawned" << Tail();
    EXPECT_GT(played_.moved, 1.0f) << "the move stick moved the operator";
    EXPECT_GT(played_.turned, 5.0f) << "the look pad turned the operator";
    EXPECT_GE(played_.shots, 1) << "the fire button fired";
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
    EXPECT_TRUE(marks_["03-menu"].Page("WelcomePage")) << marks_["03-menu"].Describe() << Tail();
    EXPECT_TRUE(marks_["04-profile"].Page("ProfilePage")) << marks_["04-profile"].Describe();
    EXPECT_TRUE(marks_["04-profile"].Window("ProfileWindowEntity")) << marks_["04-profile"].Describe();
    EXPECT_FALSE(marks_["04-profile"].Window("PlayFabErrorWindow")) << "taken after the level's error window closed";
    // The armory's operators, one operator's loadout, an attachment tried on the weapon.
    EXPECT_TRUE(marks_["05-loadout"].Page("LoadoutEditorPage")) << marks_["05-loadout"].Describe();
    const Seen& loadout = marks_["05-loadout"];
    EXPECT_TRUE(loadout.editingAttachment) << "an attachment tried in the loadout editor";
    // Not a skin: a scope, grip or muzzle, mounted on the weapon preview's point for its slot.
    EXPECT_NE(loadout.chosenSlot, AttachmentType::Skins) << loadout.chosenAttachment;
    EXPECT_FALSE(loadout.chosenAttachment.empty());
    EXPECT_EQ(loadout.attachmentOnPreview, loadout.chosenAttachment) << "the attachment is on the weapon preview";
    EXPECT_TRUE(marks_["06-store"].Page("BundlePreviewPage")) << marks_["06-store"].Describe();
    EXPECT_FALSE(marks_["06-store"].Window("PlayFabErrorWindow")) << "taken after the showcase's error window closed";
    EXPECT_TRUE(marks_["07-settings"].Page("SettingsPage")) << marks_["07-settings"].Describe();
    ExpectNoForbiddenErrors("run 2");
    const std::string secondVolume = StoredVolume();
    EXPECT_NE(secondVolume, firstVolume) << "the master volume was dragged to another value";
    EXPECT_EQ(marks_["07-settings"].masterVolumeShown + "}", secondVolume.substr(secondVolume.find(':') + 1))
        << "the slider shows the stored value";

    // ---- run 3: the volume read back, Arabic and back, a free-for-all on Subway to its end
    Restart();
    StartWithoutTheStandIn();
    ASSERT_NO_FATAL_FAILURE(PlayScript("walkthrough_3.json"));
    EXPECT_TRUE(engine::Application::quitRequested()) << "the script quits";
    const Seen& restored = marks_["08-settings-restored"];
    EXPECT_TRUE(restored.Page("SettingsPage")) << restored.Describe();
    EXPECT_EQ(restored.masterVolumeShown, marks_["07-settings"].masterVolumeShown) << "the volume read back";
    EXPECT_EQ(StoredVolume(), secondVolume);
    // Every text of the settings page redrawn in Arabic (the language names of the list and the
    // numbers aside); in English before.
    const Seen& arabic = marks_["09-language"];
    EXPECT_TRUE(arabic.Page("SettingsPage")) << arabic.Describe();
    int arabicTexts = 0;
    for (const std::string& t : arabic.settingsTexts) arabicTexts += HasArabic(t) ? 1 : 0;
    EXPECT_GE(arabicTexts, 4) << testing::PrintToString(arabic.settingsTexts);
    for (const char* english : {"Audio", "Controls", "Graphics", "General", "Language"})
        EXPECT_EQ(std::count(arabic.settingsTexts.begin(), arabic.settingsTexts.end(), english), 0) << english;
    for (const std::string& t : restored.settingsTexts) EXPECT_FALSE(HasArabic(t)) << t;
    // The menu's own texts too: the header, the back and mail buttons, the rows' captions.
    EXPECT_TRUE(HasArabic(arabic.header)) << arabic.header;
    for (const char* english : {"BACK", "MAIL", "SETTINGS", "ON", "OFF", "OK"})
        EXPECT_EQ(std::count(arabic.shownTexts.begin(), arabic.shownTexts.end(), english), 0) << english;
    EXPECT_EQ(restored.header, "SETTINGS");
    const Seen& inMatch = marks_["10-match"];
    EXPECT_EQ(inMatch.mode, "FFAGamemode") << inMatch.Describe();
    EXPECT_TRUE(inMatch.Scene("Subway_FreeForAll")) << inMatch.Describe();
    EXPECT_GE(played_.shots, 1) << "the fire button fired in the match";
    const Seen& after = marks_["11-aftermatch"];
    EXPECT_TRUE(after.Page("AfterMatchSummaryPage")) << after.Describe();
    ASSERT_TRUE(after.hasResult) << after.Describe();
    EXPECT_EQ(after.resultMode, MatchGameModeType::FreeForAll);
    EXPECT_FALSE(after.winner.empty());
    EXPECT_GT(after.winnerScore, 0);
    EXPECT_TRUE(marks_["12-menu-again"].Page("WelcomePage")) << marks_["12-menu-again"].Describe();
    ExpectNoForbiddenErrors("run 3");
    EXPECT_EQ(marks_.size(), 12u);
}

// Every page template of the menu book loads whole: no object and component share an id (a
// shared id leaves the later one out, and the operator page without its module).
TEST_F(FrontendAcceptance, EveryPageTemplateLoadsWithoutADuplicateId) {
    const std::filesystem::path dir = std::filesystem::path(QM_APP_TEST_ASSETS_DIR) / "prefabs" / "pages";
    const std::string suffix = ".prefab.json";
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        if (file.size() <= suffix.size() || !file.ends_with(suffix)) continue;
        const std::string address = "prefabs/pages/" + file.substr(0, file.size() - suffix.size());
        const int before = log.CountSubstring("duplicate id");
        std::shared_ptr<engine::Prefab> prefab = engine::LoadAssetNow<engine::Prefab>(address);
        ASSERT_NE(prefab, nullptr) << address;
        engine::DestroyImmediate(engine::Instantiate(*prefab));
        EXPECT_EQ(log.CountSubstring("duplicate id"), before) << address << Tail();
        ++pages;
    }
    EXPECT_GE(pages, 15);
}

}  // namespace
