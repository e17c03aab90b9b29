/*
 * Tests the touch HUD from its stored text up to the controls on the canvas. LoadData fills a
 * profile's items from key~JSON lines in the layout file, or from default text when there is no
 * file, and SaveLocalHUD writes them back. SpawnInputsToListOverFrames turns the items that suit a
 * category, side and mode into controls, one per frame, so tests run frames before they read
 * results. MobileHUDHandle starts that build from global events, and its editor mode changes the
 * same items by drags and sliders. The platform type is shared state, set to Mobile for a test and
 * back to PC at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "core/platform_handler.hpp"
#include "core/pooling.hpp"
#include "core/services/match_services.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/touch/hud_layout.hpp"
#include "hud/touch/input_binder.hpp"
#include "hud/touch/mobile_hud.hpp"
#include "hud/touch/on_screen_button.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "match/game_mode_events.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "net/protocol/lobby_records.hpp"
#include "player/player_types.hpp"
#include "support/controller_stubs.hpp"
#include "weapons/useable_events.hpp"
#include "weapons/weapon_controller.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::touch {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as stored, so comparisons are byte for byte. A file that cannot
// be opened reads as empty text, which makes a missing file look like an empty one; tests that
// care check fs::exists instead.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. Binary mode matters for the parse cases, which hold "\r\n" and bare
// "\r" line ends that must reach the parser unchanged.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Gives both names the same key: SAVE_KEY is matched against the lines of the layout file,
// inputName is the name a spawned control goes by. The rest keeps its defaults, so a fresh item
// sits at 0.5, 0.5 with scale 0.75.
std::shared_ptr<CustomHUDItem> Item(const std::string& key, StreamObjectType kind = StreamObjectType::Operator) {
    auto item = std::make_shared<CustomHUDItem>();
    item->inputName = item->SAVE_KEY = key;
    item->supportedControllers = kind;
    return item;
}

// Sends a global event from a temporary object: the listeners belong to the event type and not to
// the instance. E is named by the caller, while the argument types are deduced, so an argument has
// to have a type that Invoke accepts.
template <class E, class... A>
void Raise(A&&... args) {
    E e;
    e.Invoke(std::forward<A>(args)...);
}

// Pointer events take two coordinates, so the z of a control's position is dropped.
engine::Vector2 Xy(engine::Vector3 v) { return {v.x, v.y}; }

// The exact line for "Gadget" at 0.8, 0.25 with scale 0.75 and full opacity, without its newline.
// File tests and the editor's round trip compare with it byte for byte, so member order and
// spelling, "transparancy" included, have to match the stored format.
const std::string kGadgetLine =
    R"(Gadget~{"xPosition":0.8,"yPosition":0.25,"scale":0.75,"transparancy":1,"buttonTypes":2,"popupType":0,"templateType":1})";

// ---------------------------------------------------------------- the data types

TEST(HudLayoutTypes, TheItemsDefaultsAndItsSquareSize) {
    CustomHUDItem item;
    EXPECT_EQ(item.inputName, "BLANK INPUT");
    EXPECT_EQ(item.SAVE_KEY, "BLANK INPUT");
    EXPECT_EQ(item.positionDefault.x, 0.5f);
    EXPECT_EQ(item.positionDefault.y, 0.5f);
    EXPECT_EQ(item.scaleDefault, 0.75f);
    EXPECT_EQ(item.minScaleValue, 75.0f);
    EXPECT_EQ(item.maxScaleValue, 500.0f);
    EXPECT_EQ(item.transparencyDefault, 1.0f);
    EXPECT_EQ(item.templateHUDObjectSelected, TemplateHUDObjectTypes::ButtonBlank);
    EXPECT_EQ(item.buttonType, ButtonTypes::StaticType);
    EXPECT_EQ(item.supportedControllers, StreamObjectType::Operator);
    EXPECT_EQ(item.supportedPlayerSides,
              (std::vector<PlayerSide>{PlayerSide::None, PlayerSide::Attacker, PlayerSide::Defender}));
    EXPECT_EQ(item.supportedEditingLevels,
              (std::vector<EditableLevel>{EditableLevel::Position, EditableLevel::Scale, EditableLevel::Transparency}));
    // The size is the scale times the span between the limits: 0.75 * (500 - 75) = 318.75. The
    // minimum is not added, so scale 1 gives 425 and not 500, and scale 0 gives 0.
    EXPECT_FLOAT_EQ(item.GetScaleFloat(), 318.75f);
    item.SetScale(1);
    EXPECT_FLOAT_EQ(item.GetScaleVector().x, 425.0f);
    EXPECT_FLOAT_EQ(item.GetScaleVector().y, 425.0f);
    item.SetScale(0);
    EXPECT_EQ(item.GetScaleFloat(), 0.0f);
    EXPECT_EQ(CustomHUDProfile{}.profileName, "Custom Profile");
    EXPECT_TRUE(CustomHUDProfile{}.itemLists.empty());
}

// The layout file stores button type, popup type and template as plain integers. Renumbering a
// member would give lines that players have already saved another meaning, so the numbers are
// pinned here.
TEST(HudLayoutTypes, TheEnumerationsHoldTheStoredIntegers) {
    EXPECT_EQ(int(TemplateHUDObjectTypes::none), 0);
    EXPECT_EQ(int(TemplateHUDObjectTypes::ButtonBlank), 1);
    EXPECT_EQ(int(TemplateHUDObjectTypes::ButtonWithCounter), 2);
    EXPECT_EQ(int(TemplateHUDObjectTypes::CustomHUDDesign), 3);
    EXPECT_EQ(int(TemplateHUDObjectTypes::ButtonNoBackground), 4);
    EXPECT_EQ(int(ButtonTypes::none), 0);
    EXPECT_EQ(int(ButtonTypes::PopupType), 1);
    EXPECT_EQ(int(ButtonTypes::StaticType), 2);
    // Popup kinds are single bits, so that one event can name several at once. Bit 16 is left out
    // of the series, and the parser refuses a line that uses it.
    const int popups[] = {1, 2, 4, 8, 32, 64, 128};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(int(kPopupMembers[i]), popups[i]);
    EXPECT_EQ(int(EditableLevel::Scale), 0);
    EXPECT_EQ(int(EditableLevel::Position), 1);
    EXPECT_EQ(int(EditableLevel::Transparency), 2);
    EXPECT_EQ(int(EditableLevel::Deletable), 3);
    EXPECT_EQ(int(ButtonMode::none), 0);
    EXPECT_EQ(int(ButtonMode::Play), 1);
    EXPECT_EQ(int(ButtonMode::Edit), 2);
}

TEST(HudLayoutTypes, TheRecordIsWrittenInItsOrderWithTheShortestFloats) {
    // The braces fill the record in member order: x, y, scale, transparency, button type, popup
    // type, template. The rows cover a float that needs eight digits (1/3 gives 0.33333334), whole
    // numbers without a decimal point, a negative value and an exponent (1e-07).
    struct Case {
        HUDSaveData data;
        const char* json;
    } cases[] = {
        {{0.8f, 0.25f, 0.75f, 1, 2, 0, 1},
         R"({"xPosition":0.8,"yPosition":0.25,"scale":0.75,"transparancy":1,"buttonTypes":2,"popupType":0,"templateType":1})"},
        {{0.1f, 1.0f / 3.0f, 0, 0.5f, 1, 64, 2},
         R"({"xPosition":0.1,"yPosition":0.33333334,"scale":0,"transparancy":0.5,"buttonTypes":1,"popupType":64,"templateType":2})"},
        {{-0.25f, 1e-7f, 12.5f, 0.05f, 0, 128, 3},
         R"({"xPosition":-0.25,"yPosition":1e-07,"scale":12.5,"transparancy":0.05,"buttonTypes":0,"popupType":128,"templateType":3})"},
    };
    for (const auto& c : cases) EXPECT_EQ(HUDSaveDataJson(c.data), c.json);
}

// ---------------------------------------------------------------- the layout file

class HudLayoutFileTest : public testing_support::EngineTest {
protected:
    // The items are in the order Gadget, Shoot, Reload, while the text has Shoot, Other, Gadget.
    // That difference shows that lines are matched by key and not by place, that "Other" has no
    // item, and that Reload has no line.
    void SetUp() override {
        EngineTest::SetUp();
        asset = std::make_shared<CustomHUDProfileScriptableObject>();
        for (const char* key : {"Gadget", "Shoot", "Reload"}) asset->defaultProfile.itemLists.push_back(Item(key));
        // With cacheLoad set, the default text is taken from here. The test of a missing default
        // text resets it, which sends the load to the named text asset.
        asset->cacheLoad = std::string(
            "Shoot~{\"xPosition\":0.7,\"yPosition\":0.2,\"scale\":0.3,\"transparancy\":1,\"buttonTypes\":2,\"popupType\":0,\"templateType\":2}\n"
            "Other~{\"xPosition\":0.1}\n"
            "Gadget~{\"xPosition\":0.6,\"yPosition\":0.3,\"scale\":0.2,\"transparancy\":1,\"buttonTypes\":2,\"popupType\":0,\"templateType\":1}\n");
        path = CustomHUDProfileScriptableObject::GetProfilePath();
    }
    CustomHUDItem& item(size_t i) { return *asset->defaultProfile.itemLists[i]; }
    std::shared_ptr<CustomHUDProfileScriptableObject> asset;
    std::string path;
};

TEST_F(HudLayoutFileTest, ThePathIsTheDataFolderAndTheFixedName) {
    EXPECT_EQ(path, engine::Application::persistentDataPath() + "/defaultProfileHUDData.hudProfile");
}

TEST_F(HudLayoutFileTest, WithoutAFileTheDefaultTextIsLoaded) {
    // Gadget is the third line of the text but the first item, and still gets 0.6. Loading reads
    // the default text without creating a file, as the last check shows.
    asset->LoadData();
    EXPECT_FLOAT_EQ(item(0).positionValueX, 0.6f);
    EXPECT_FLOAT_EQ(item(1).positionValueX, 0.7f);
    EXPECT_EQ(item(1).templateHUDObjectSelected, TemplateHUDObjectTypes::ButtonWithCounter);
    EXPECT_FLOAT_EQ(item(2).positionValueX, 0.5f);  // no line: its values stay
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(HudLayoutFileTest, ParseCases) {
    // A refused line leaves the item wholly as it was, so its rows expect the defaults 0.5 and
    // 0.75. With "templateType":9, for example, the valid xPosition of 0.1 on the same line is not
    // applied either.
    struct Case {
        const char* name;
        std::string file;
        float x;  // Gadget's xPosition after the load (0.5 untouched)
        // A line with some members sets the missing ones to 0, so {"xPosition":0.4} gives scale 0.
        // The empty object {} is different: it changes nothing, and the scale stays at 0.75.
        float scale;
    } cases[] = {
        {"extra pieces ignored", "Gadget~{\"xPosition\":0.9}~{\"xPosition\":0.1}~x\n", 0.9f, 0},
        {"empty object", "Gadget~{}\n", 0.5f, 0.75f},
        {"empty piece", "Gadget~\n", 0.5f, 0.75f},
        {"no piece", "Gadget~\n", 0.5f, 0.75f},
        {"invalid JSON", "Gadget~{\"xPosition\":\n", 0.5f, 0.75f},
        {"missing members read 0", "Gadget~{\"xPosition\":0.4}\n", 0.4f, 0},
        {"last line wins", "Gadget~{\"xPosition\":0.1,\"scale\":1}\r\nGadget~{\"xPosition\":0.2,\"scale\":2}\r\n", 0.2f, 2},
        {"key is case sensitive", "gadget~{\"xPosition\":0.1,\"scale\":1}\rGADGET~{\"xPosition\":0.1}\r", 0.5f, 0.75f},
        {"bad enumeration", "Gadget~{\"xPosition\":0.1,\"templateType\":9}\n", 0.5f, 0.75f},
        {"bad popup bit", "Gadget~{\"xPosition\":0.1,\"popupType\":16}\n", 0.5f, 0.75f},
        {"negative scale", "Gadget~{\"xPosition\":0.1,\"scale\":-1}\n", 0.5f, 0.75f},
        {"huge float", "Gadget~{\"xPosition\":1e300}\n", 0.5f, 0.75f},
        {"text member", "Gadget~{\"xPosition\":\"0.1\"}\n", 0.5f, 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning through the pointer resets the item in place, so values from the previous case
        // cannot pass for results of this one.
        item(0) = *Item("Gadget");
        WriteFile(path, c.file);
        asset->LoadData();
        EXPECT_FLOAT_EQ(item(0).positionValueX, c.x);
        EXPECT_FLOAT_EQ(item(0).scaleValue, c.scale);
    }
}

TEST_F(HudLayoutFileTest, ALoadAppliesAllSevenValuesWhateverTheEditingLevels) {
    // Editing levels limit what the player may change and what the spawn applies. Loading does not
    // look at them, so with an empty list all values still arrive.
    item(0).supportedEditingLevels.clear();
    WriteFile(path, R"(Gadget~{"xPosition":0.1,"yPosition":0.2,"scale":0.3,"transparancy":0.4,"buttonTypes":1,"popupType":4,"templateType":0})"
                    "\n");
    asset->LoadData();
    EXPECT_FLOAT_EQ(item(0).positionValueY, 0.2f);
    EXPECT_FLOAT_EQ(item(0).transparencyValue, 0.4f);
    EXPECT_EQ(item(0).buttonType, ButtonTypes::PopupType);
    EXPECT_EQ(item(0).popupType, PopupType::Fortification);
    EXPECT_EQ(item(0).templateHUDObjectSelected, TemplateHUDObjectTypes::none);
}

TEST_F(HudLayoutFileTest, TheFirstSaveWritesTheDefaultTextInOrderAndAppendsNewKeys) {
    asset->LoadData();
    item(0).SetPositionRAW({0.8f, 0.25f});
    item(0).SetScale(0.75f);
    // With no file yet, the default text is the base of the save. Gadget's line is replaced where
    // it stands, "Other" is copied through although no item owns it, and Reload, which had no
    // line, goes to the end with its defaults.
    ASSERT_TRUE(asset->SaveLocalHUD());
    EXPECT_EQ(ReadFile(path),
              "Shoot~{\"xPosition\":0.7,\"yPosition\":0.2,\"scale\":0.3,\"transparancy\":1,\"buttonTypes\":2,\"popupType\":0,\"templateType\":2}\n"
              "Other~{\"xPosition\":0.1}\n" +
                  kGadgetLine + "\n" +
                  "Reload~{\"xPosition\":0.5,\"yPosition\":0.5,\"scale\":0.75,\"transparancy\":1,\"buttonTypes\":2,\"popupType\":0,\"templateType\":1}\n");
}

TEST_F(HudLayoutFileTest, TwoLinesOfAKeyAreBothReplacedUnknownKeysKeptAndEmptyKeysSkipped) {
    WriteFile(path, "Gadget~{\"xPosition\":0.1}\nKeep~whatever~it~holds\nGadget~{}\n");
    // An item without a key can neither be found in the file nor be written to it. Its 0.9
    // therefore survives the load, and the save adds no line for it.
    auto blank = Item("");
    blank->positionValueX = 0.9f;
    asset->defaultProfile.itemLists.push_back(blank);
    // Cuts the list back to Gadget alone, dropping Shoot, Reload and the blank item just added;
    // the next line puts the blank one back. The list is then Gadget and blank, so the save has no
    // other keys to append.
    asset->defaultProfile.itemLists.resize(1);
    asset->defaultProfile.itemLists.push_back(blank);
    asset->LoadData();
    EXPECT_FLOAT_EQ(blank->positionValueX, 0.9f);
    // The first line read its missing members as 0.
    EXPECT_EQ(item(0).transparencyValue, 0.0f);
    EXPECT_EQ(item(0).buttonType, ButtonTypes::none);
    // Starts again from the defaults, since the load has left members at 0. With the position and
    // scale set below, the item matches kGadgetLine again.
    item(0) = *Item("Gadget");
    item(0).SetPositionRAW({0.8f, 0.25f});
    item(0).SetScale(0.75f);
    ASSERT_TRUE(asset->SaveLocalHUD());
    // Both Gadget lines become the same new line. The Keep line holds more than one tilde and no
    // JSON, yet it is written back as it was.
    EXPECT_EQ(ReadFile(path), kGadgetLine + "\nKeep~whatever~it~holds\n" + kGadgetLine + "\n");
}

TEST_F(HudLayoutFileTest, TheSaveVersionCheckDeletesTheFileAndTheDefaultTextStandsIn) {
    WriteFile(path, "Gadget~{\"xPosition\":0.1}\n");
    // Deleting the save also removes the layout file, so the two go together. The load after it
    // finds no file and takes 0.6 from the default text instead of the 0.1 that was stored.
    SaveLoadManager::instance()->DeleteSaveFile();
    EXPECT_FALSE(fs::exists(path));
    asset->LoadData();
    EXPECT_FLOAT_EQ(item(0).positionValueX, 0.6f);
}

TEST_F(HudLayoutFileTest, UnreadableLinesAreSkippedOnceEachAndTheFileIsKeptAsideBeforeTheSave) {
    // Four of the six lines are unreadable: a key that is not valid UTF-8, a line without a tilde,
    // one of more than 5000 characters, and one with an unknown template. The Shoot line and the
    // last Gadget line are good and must still apply, which gives 0.3 and 0.4.
    const std::string bad = "Shoot~{\"xPosition\":0.3}\n" + std::string("\xff\xfe~x\n") + "no tilde here\n" +
                            "Reload~" + std::string(5000, ' ') + "{}\n" + "Gadget~{\"xPosition\":0.2,\"templateType\":7}\n" +
                            "Gadget~{\"xPosition\":0.4}\n";
    WriteFile(path, bad);
    log.Clear();
    asset->LoadData();
    EXPECT_EQ(log.messages(engine::LogType::Warning).size(), 4u);
    EXPECT_FLOAT_EQ(item(1).positionValueX, 0.3f);
    EXPECT_FLOAT_EQ(item(0).positionValueX, 0.4f);
    // The save rewrites the layout without the unreadable lines, which would lose them for good.
    // The whole old file is therefore copied to ".bad" first, byte for byte.
    ASSERT_TRUE(asset->SaveLocalHUD());
    EXPECT_EQ(ReadFile(path + ".bad"), bad);
    const std::string saved = ReadFile(path);
    EXPECT_EQ(saved.find("no tilde"), std::string::npos);
    EXPECT_NE(saved.find("Gadget~{\"xPosition\":0.4,"), std::string::npos);
    // A clean file is not kept aside again.
    fs::remove(path + ".bad");
    // The file on disk is now the one just written, in which every line can be read. This save has
    // nothing to rescue and must not make a second copy.
    ASSERT_TRUE(asset->SaveLocalHUD());
    EXPECT_FALSE(fs::exists(path + ".bad"));
}

TEST_F(HudLayoutFileTest, AFailedSaveLeavesTheOldFileWhole) {
    WriteFile(path, kGadgetLine + "\n");
    // A directory under the temporary file's name makes creating that file fail. As the new text
    // goes there first, the real layout has not been touched when the save gives up, returns false
    // and logs one error.
    fs::create_directories(path + ".tmp");  // the temporary file cannot be made
    item(0).SetPositionRAW({0.1f, 0.1f});
    log.Clear();
    EXPECT_FALSE(asset->SaveLocalHUD());
    EXPECT_EQ(ReadFile(path), kGadgetLine + "\n");
    EXPECT_EQ(log.messages(engine::LogType::Error).size(), 1u);
}

TEST_F(HudLayoutFileTest, AMissingDefaultTextLogsOneErrorAndTheItemsKeepTheirValues) {
    asset->cacheLoad.reset();
    asset->textAsset = "hud/NoSuchLayout";
    log.Clear();
    asset->LoadData();
    // The second load hits the same missing text but must not report it again, because a load can
    // happen many times in a session.
    asset->LoadData();
    EXPECT_FLOAT_EQ(item(0).positionValueX, 0.5f);
    size_t errors = 0;
    // Counts only the layout's own message, adding the comparison as 0 or 1, so that an error
    // logged by the asset loader for the same missing file does not upset the result.
    for (const auto& m : log.messages(engine::LogType::Error)) errors += m.find("default HUD layout") != std::string::npos;
    EXPECT_EQ(errors, 1u);
}

TEST_F(HudLayoutFileTest, TheShippedProfileAndDefaultTextMatch) {
    // The path is relative, so the test has to run from the folder that holds "assets". LoadData
    // is not called on this asset, so its items still hold the profile's own defaults.
    auto shipped = CustomHUDProfileScriptableObject::FromText(ReadFile("assets/hud/HUDProfile.json"), "HUDProfile");
    ASSERT_TRUE(shipped);
    int operators = 0, drones = 0, cameras = 0, everywhere = 0;
    for (const auto& i : shipped->defaultProfile.itemLists) {
        operators += i->supportedControllers == StreamObjectType::Operator;
        drones += i->supportedControllers == StreamObjectType::Drone;
        cameras += i->supportedControllers == StreamObjectType::CCTV;
        everywhere += i->supportedControllers == StreamObjectType::NotBuildIn;
    }
    // Lower bounds leave room for more operator and shared buttons. The drone and camera counts
    // are exact, so adding a control for either means changing the number here.
    EXPECT_GE(operators, 26);
    EXPECT_EQ(drones, 7);
    EXPECT_EQ(cameras, 5);
    EXPECT_GE(everywhere, 2);
    // Every item has its line in the default text, with the item's own defaults.
    std::vector<std::string> lines = CustomHUDProfileScriptableObject::TextAssetToList(shipped->GetParsingLoadData().empty()
                                                                                           ? std::string()
                                                                                           : *shipped->cacheLoad);
    // Rebuilds each item's line from its current values and looks for that exact text. Changing a
    // default in the profile without changing the default text, or the reverse, fails here under
    // the item's key.
    for (const auto& i : shipped->defaultProfile.itemLists) {
        HUDSaveData d = HUDSaveData::Of(*i);
        EXPECT_NE(std::find(lines.begin(), lines.end(), i->SAVE_KEY + "~" + HUDSaveDataJson(d)), lines.end()) << i->SAVE_KEY;
    }
}

// ---------------------------------------------------------------- spawning

// A controllable that is not networked.
class PlainController : public testing::StubNetworkedController {};

// Reports a spectated object and the buttons allowed for it through plain fields, so a test can
// turn spectating off on the same controller and spawn again.
class SpectatingController : public testing::StubNetworkedController {
public:
    bool spectating = true;
    std::vector<std::string> shown{"Shoot"};
    bool spectatingObject() const override { return spectating; }
    const std::vector<std::string>& buttonsToShowWhileSpectating() const override { return shown; }
};

// A phone's 1560 x 720 canvas and an empty profile with the button templates and no default
// layout text.
class PhoneCanvasTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The pixel values expected in these tests follow from this size: a stored 0.8 across is
        // 0.8 * 1560 = 1248, and 0.25 up is 0.25 * 720 = 180.
        engine::Screen::SetResolution(1560, 720, false);
        PlatformHandler::SetPlatformType(PlatformType::Mobile);
        canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
        asset = std::make_shared<CustomHUDProfileScriptableObject>();
        asset->templateObjects[TemplateHUDObjectTypes::ButtonBlank] = "hud/controls/ButtonBlank";
        asset->templateObjects[TemplateHUDObjectTypes::ButtonWithCounter] = "hud/controls/ButtonWithCounter";
        asset->cacheLoad = std::string();
    }
    void TearDown() override {
        PlatformHandler::SetPlatformType(PlatformType::PC);
        EngineTest::TearDown();
    }
    engine::Canvas* canvas = nullptr;
    std::shared_ptr<CustomHUDProfileScriptableObject> asset;
};

// Runs the profile's spawn routine directly, without a MobileHUDHandle, and records what its two
// callbacks report.
class HudSpawnTest : public PhoneCanvasTest {
protected:
    // Starts the spawn on a component of the canvas; counts the created controls.
    void Spawn(ButtonMode mode, StreamObjectType category, PlayerSide side, IController* controller = nullptr) {
        // Results of an earlier spawn are cleared, so a test can call Spawn twice. Clearing the
        // list destroys nothing: the earlier controls stay on the canvas unless the test destroys
        // them.
        created.clear();
        completed = false;
        // A routine needs a component to run on. The callbacks below capture the fixture, which
        // outlives the frames that the test runs.
        host = canvas->gameObject().AddComponent<engine::Image>();
        host->StartRoutine(asset->SpawnInputsToListOverFrames(
            [this](std::vector<engine::Ref<engine::GameObject>> objects, StreamObjectType, ButtonMode) {
                completed = true;
                completedWith = objects.size();
                // Taken at the moment of completion. Compared with the final count, it shows that
                // no control is created after the completion has been raised.
                createdAtCompletion = created.size();
            },
            [this](engine::GameObject* go) { created.emplace_back(go); }, controller, mode, category, side,
            engine::Ref<engine::Transform>(&canvas->transform())));
    }
    engine::Image* host = nullptr;
    std::vector<engine::Ref<engine::GameObject>> created;
    bool completed = false;
    size_t completedWith = 0, createdAtCompletion = 0;
};

TEST_F(HudSpawnTest, SixOfTenItemsAppearOnePerRunAndTheCompletionComesAfterTheLast) {
    for (int i = 0; i < 10; ++i) {
        // Against operator and attacker, B1 (defenders), B4 (drone), B6 (camera) and B8 (side None
        // alone) drop out. B9 stays, because NotBuildIn suits a category other than its own. That
        // leaves B0, B2, B3, B5, B7 and B9.
        auto item = Item("B" + std::to_string(i));
        if (i == 1) item->supportedPlayerSides = {PlayerSide::Defender};
        if (i == 4) item->supportedControllers = StreamObjectType::Drone;
        if (i == 6) item->supportedControllers = StreamObjectType::CCTV;
        if (i == 8) item->supportedPlayerSides = {PlayerSide::None};
        if (i == 9) item->supportedControllers = StreamObjectType::NotBuildIn;
        asset->defaultProfile.itemLists.push_back(item);
    }
    Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::Attacker);
    EXPECT_TRUE(created.empty());
    for (size_t run = 1; run <= 6; ++run) {
        Frames(1);
        // Skipped items use up no frame: after the second frame there are two controls, although
        // B1 lies between B0 and B2. So the number of frames depends on the controls made and not
        // on the length of the list.
        EXPECT_EQ(created.size(), run);
        if (run < 6) {
            EXPECT_FALSE(completed);
        }
    }
    Frames(2);
    EXPECT_TRUE(completed);
    EXPECT_EQ(completedWith, 6u);
    EXPECT_EQ(createdAtCompletion, 6u);
    // The iterator counts the items gone through, skipped ones included, so it ends at 10 and not
    // at 6.
    EXPECT_EQ(asset->inputIterator, 10);
    EXPECT_EQ(created.back()->GetComponent<FixedHUDBase>()->buttonHUDMatchObject->inputName, "B9");
}

TEST_F(HudSpawnTest, TemplateNoneSpawnsNothingAndTheSpawnStillCompletes) {
    asset->defaultProfile.itemLists.push_back(Item("A"));
    asset->defaultProfile.itemLists.push_back(Item("B"));
    // An item with no template suits the category but gives no control. The spawn must pass over
    // it and go on to B, or the completion would be lost.
    asset->defaultProfile.itemLists[0]->templateHUDObjectSelected = TemplateHUDObjectTypes::none;
    Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::None);
    Frames(4);
    EXPECT_TRUE(completed);
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(HudSpawnTest, ThePlacementSizeAndAlphaFollowTheItemsEditingLevels) {
    auto placed = Item("Placed");
    placed->SetPositionRAW({0.8f, 0.25f});
    placed->SetScale(1);
    placed->transparencyValue = 0.5f;
    auto fixed = Item("Fixed");
    fixed->SetPositionRAW({0.1f, 0.1f});
    // Without Position among the levels the stored place is ignored: 0.1 * 1560 = 156 must not
    // turn up as x. Scale is listed, so the size is still 0.75 * 425 = 318.75.
    fixed->supportedEditingLevels = {EditableLevel::Scale};
    asset->defaultProfile.itemLists = {placed, fixed};
    Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::None);
    Frames(4);
    ASSERT_EQ(created.size(), 2u);
    auto* a = created[0]->GetComponent<FixedHUDBase>();
    EXPECT_FLOAT_EQ(a->transform().position().x, 1248.0f);
    EXPECT_FLOAT_EQ(a->transform().position().y, 180.0f);
    EXPECT_FLOAT_EQ(a->thisComp().sizeDelta.x, 425.0f);
    EXPECT_FLOAT_EQ(created[0]->GetComponent<engine::Image>()->color.a, 0.5f);
    auto* b = created[1]->GetComponent<FixedHUDBase>();
    EXPECT_NE(b->transform().position().x, 156.0f);
    EXPECT_FLOAT_EQ(b->thisComp().sizeDelta.x, 318.75f);
}

TEST_F(HudSpawnTest, ASpectatedControllerShowsOnlyItsListedButtons) {
    for (const char* key : {"Shoot", "Reload", "Gadget"}) asset->defaultProfile.itemLists.push_back(Item(key));
    SpectatingController spectator;
    Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::None, &spectator);
    Frames(5);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->GetComponent<FixedHUDBase>()->buttonHUDMatchObject->inputName, "Shoot");
    for (auto& c : created) engine::Destroy(c.get());
    // The list of allowed buttons counts only while spectating. With the flag off, the same
    // controller gets all three buttons.
    spectator.spectating = false;
    Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::None, &spectator);
    Frames(5);
    EXPECT_EQ(created.size(), 3u);
}

TEST_F(HudSpawnTest, PopupButtonsStartHiddenInPlayAndStayVisibleInEdit) {
    auto popup = Item("Pickup");
    // A popup button waits for an event to show it, so it is created inactive in play. The editor
    // has to show it at once, or the player could not select and move it.
    popup->buttonType = ButtonTypes::PopupType;
    popup->popupType = PopupType::Pickup;
    asset->defaultProfile.itemLists = {popup};
    Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::None);
    Frames(3);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_FALSE(created[0]->activeSelf());
    Spawn(ButtonMode::Edit, StreamObjectType::Operator, PlayerSide::None);
    Frames(3);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0]->activeSelf());
}

TEST_F(HudSpawnTest, AStoppedSpawnRunsNoneOfItsScheduledCalls) {
    for (int i = 0; i < 5; ++i) asset->defaultProfile.itemLists.push_back(Item("B" + std::to_string(i)));
    Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::None);
    Frames(2);
    EXPECT_EQ(created.size(), 2u);
    // Two of the five controls exist by now. Stopping leaves them in place, creates no more and
    // raises no completion, however many frames follow.
    asset->StopSpawn();
    Frames(6);
    EXPECT_EQ(created.size(), 2u);
    EXPECT_FALSE(completed);
    // A later spawn counts from 0 and is not advanced by the stopped one.
    asset->defaultProfile.itemLists.resize(1);
    Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::None);
    // Checked before a frame has run: the new spawn has reset the iterator that the stopped one
    // left part of the way through the list.
    EXPECT_EQ(asset->inputIterator, 0);
    Frames(3);
    EXPECT_EQ(created.size(), 1u);
    EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace quelmark::touch

namespace quelmark::touch {
namespace {

// A networked controller whose kind and side the test picks. The side reaches the HUD through
// TryGetCurrentPlayer, which hands out a new player on every call, so nothing may depend on
// getting the same player twice.
class KindController : public testing::StubNetworkedController {
public:
    StreamObjectType kind = StreamObjectType::Operator;
    PlayerSide side = PlayerSide::Attacker;
    StreamObjectType objectType() const override { return kind; }
    bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>& player) const override {
        player = std::make_shared<MatchPlayer>();
        player->side = side;
        return true;
    }
};

// A controllable that is not a networked one.
class SceneCamera : public IController {
public:
    engine::Camera* activeCamera() override { return nullptr; }
    platform::StudioListener* audioListener() override { return nullptr; }
    engine::Transform* transformRef() const override { return nullptr; }
    bool isCurrentlyUsed() const override { return true; }
    StreamObjectType objectType() const override { return StreamObjectType::CCTV; }
    const std::vector<std::string>& buttonsToShowWhileSpectating() const override { return none_; }
    bool canBeControlledWhileSpectating() const override { return false; }
    bool spectatingObject() const override { return false; }
    void SetSpectatingObject(bool) override {}
    bool disableMarker() const override { return false; }
    void SetDisableMarker(bool) override {}
    bool isMine() const override { return true; }
    bool isSelectable() const override { return true; }
    engine::Routine Select(bool) override { return {}; }
    engine::Routine Deselect(bool) override { return {}; }
    // The selected and unselected events are one and the same object here, so a listener added to
    // either hears both.
    engine::SerializableEvent<>& controllerSelectedEvent() override { return e_; }
    engine::SerializableEvent<>& controllerUnselectedEvent() override { return e_; }

private:
    std::vector<std::string> none_;
    engine::SerializableEvent<> e_;
};

// Adds a MobileHUDHandle and a mixed set of items to the phone canvas. Tests raise the global UI
// events and read the outcome through Names(), Control() and the values that Completed() records.
class MobileHudTest : public PhoneCanvasTest {
protected:
    void SetUp() override {
        PhoneCanvasTest::SetUp();
        // A popup value of 0 stands for an ordinary button, and sides default to all three. The
        // item is returned so that a caller can go on to change it, as is done for Gadget.
        auto add = [&](const char* name, StreamObjectType kind, PopupType popup = PopupType(0),
                       std::vector<PlayerSide> sides = {PlayerSide::None, PlayerSide::Attacker, PlayerSide::Defender}) {
            auto i = Item(name, kind);
            if (int(popup) != 0) {
                i->buttonType = ButtonTypes::PopupType;
                i->popupType = popup;
            }
            i->supportedPlayerSides = std::move(sides);
            asset->defaultProfile.itemLists.push_back(i);
            return i;
        };
        add("Shoot", StreamObjectType::Operator);
        add("Gadget", StreamObjectType::Operator)->SetPositionRAW({0.2f, 0.7f});
        add("Pickup", StreamObjectType::Operator, PopupType::Pickup);
        add("Revive", StreamObjectType::Operator, PopupType::Revive);
        // The second control of the same popup kind shows which one an event reaches: showing
        // Revive must bring up the first and leave this one hidden.
        add("Revive2", StreamObjectType::Operator, PopupType::Revive);
        add("AttackOnly", StreamObjectType::Operator, PopupType(0), {PlayerSide::Attacker});
        add("DroneJump", StreamObjectType::Drone);
        add("Scan", StreamObjectType::Drone);
        add("Zoom", StreamObjectType::CCTV);
        add("CameraAttack", StreamObjectType::CCTV, PopupType(0), {PlayerSide::Attacker});
        add("Ping", StreamObjectType::NotBuildIn);
        auto* go = engine::GameObject::Create("MobileHUD");
        go->transform().SetParent(&canvas->transform(), false);
        hud = go->AddComponent<MobileHUDHandle>();
        hud->loadedHUDProfile = asset;
        hud->mobileHUDList = engine::Ref<engine::Transform>(&go->transform());
        // The listener holds a pointer to this fixture and is registered globally, so it has to be
        // removed before the fixture goes away.
        ControllerUICompletedEvent::AddGlobalListener(ControllerUICompletedEvent::Listener::Bind<&MobileHudTest::Completed>(this));
    }
    void TearDown() override {
        // Binding the same method and object again makes a listener equal to the one added in
        // SetUp, which is how the removal finds it.
        ControllerUICompletedEvent::RemoveGlobalListener(
            ControllerUICompletedEvent::Listener::Bind<&MobileHudTest::Completed>(this));
        PhoneCanvasTest::TearDown();
    }
    void Completed(StreamObjectType kind) {
        completions.push_back(kind);
        // Counts the references that are still alive at the moment the event arrives. A completion
        // raised too early would show a smaller number here than the finished build has.
        setUpAtCompletion = 0;
        for (const auto& b : hud->cachedHUDButtons) setUpAtCompletion += b ? 1 : 0;
        objectsAtCompletion = hud->cachedHUDObjects.size();
    }
    std::vector<std::string> Names(bool activeOnly = false) const {
        std::vector<std::string> out;
        // Follows the order of the HUD's list, which is the order of the profile, so tests can
        // compare whole vectors. References to destroyed controls are skipped.
        for (const auto& b : hud->cachedHUDButtons)
            if (b && (!activeOnly || b->gameObject().activeSelf())) out.push_back(b->effectiveInputName());
        return out;
    }
    // Gives the first live control with that name, or null. Several tests use the result directly,
    // so they must run enough frames for the control to exist.
    FixedHUDBase* Control(const std::string& name) const {
        for (const auto& b : hud->cachedHUDButtons)
            if (b && b->effectiveInputName() == name) return b.get();
        return nullptr;
    }
    MobileHUDHandle* hud = nullptr;
    std::vector<StreamObjectType> completions;
    size_t setUpAtCompletion = 0, objectsAtCompletion = 0;
};

TEST_F(MobileHudTest, OperatorThenDroneRebuildsOverFramesAndRaisesTheCompletionAfterEverySetUp) {
    KindController op;
    Raise<ChangeUIForController>(&op);
    for (int i = 0; i < 10; ++i) Frames(1);
    ASSERT_EQ(completions, std::vector<StreamObjectType>{StreamObjectType::Operator});
    // Six operator items and the shared Ping make seven. AttackOnly is among them because
    // KindController reports the attacking side.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Shoot", "Gadget", "Pickup", "Revive", "Revive2", "AttackOnly", "Ping"}));
    EXPECT_EQ(setUpAtCompletion, 7u);
    EXPECT_EQ(hud->currentSide, PlayerSide::Attacker);
    KindController drone;
    drone.kind = StreamObjectType::Drone;
    Raise<ChangeUIForController>(&drone);
    // The old controls leave the list as soon as the event is raised, before a frame runs. The new
    // ones then arrive one per frame, so the list is not a mix of both kinds.
    EXPECT_TRUE(hud->cachedHUDButtons.empty());
    Frames(1);
    EXPECT_EQ(hud->cachedHUDObjects.size(), 1u);  // one control per frame
    for (int i = 0; i < 6; ++i) Frames(1);
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1], StreamObjectType::Drone);
    EXPECT_EQ(setUpAtCompletion, 3u);
    EXPECT_EQ(objectsAtCompletion, 3u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"DroneJump", "Scan", "Ping"}));
}

TEST_F(MobileHudTest, AControllableThatIsNotNetworkedIsBuiltWithSideNone) {
    // Set to a side beforehand, so the check shows that the build resets it. With side None, the
    // CameraAttack item is left out and just Zoom and Ping remain.
    hud->currentSide = PlayerSide::Attacker;
    SceneCamera camera;
    Raise<ChangeUIForController>(&camera);
    Frames(8);
    EXPECT_EQ(hud->currentSide, PlayerSide::None);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zoom", "Ping"}));
}

TEST_F(MobileHudTest, PopupsByFlagHideAllAndTheButtonEvents) {
    KindController op;
    Raise<ChangeUIForController>(&op);
    Frames(10);
    EXPECT_EQ(Names(true), (std::vector<std::string>{"Shoot", "Gadget", "AttackOnly", "Ping"}));
    // One event carries two bits and so shows Pickup and Revive together. Revive2 has the same
    // kind but stays hidden, as the first match is enough.
    Raise<match::ShowDynamicPopupEvent>(nullptr, PopupType(int(PopupType::Pickup) | int(PopupType::Revive)), true);
    EXPECT_EQ(Names(true), (std::vector<std::string>{"Shoot", "Gadget", "Pickup", "Revive", "AttackOnly", "Ping"}));
    Raise<match::ShowDynamicPopupEvent>(nullptr, PopupType::Revive, false);
    EXPECT_EQ(Names(true), (std::vector<std::string>{"Shoot", "Gadget", "Pickup", "AttackOnly", "Ping"}));
    // True brings back the normal play state: ordinary buttons shown and popups hidden, which is
    // why Pickup goes. False, further down, hides the ordinary ones as well.
    Raise<HideAllButtonsEvent>(true);
    EXPECT_EQ(Names(true), (std::vector<std::string>{"Shoot", "Gadget", "AttackOnly", "Ping"}));
    Raise<HideButtonEvent>(std::string("Gadget"));
    Raise<HideButtonEvent>(std::string("gadget"));
    EXPECT_EQ(Names(true), (std::vector<std::string>{"Shoot", "AttackOnly", "Ping"}));
    Raise<EnableButtonEvent>(std::string("Gadget"));
    Raise<ChangeButtonComplexStateEvent>(std::string("Shoot"), ButtonGlobalState::Cooldown, 2.0f);
    EXPECT_TRUE(dynamic_cast<FixedOnScreenButton*>(Control("Shoot"))->cooldownRunning());
    Raise<HideAllButtonsEvent>(false);
    EXPECT_TRUE(Names(true).empty());
    // Off phones the popups and hide-all change nothing.
    Raise<EnableButtonEvent>(std::string("Shoot"));
    PlatformHandler::SetPlatformType(PlatformType::PC);
    Raise<HideAllButtonsEvent>(false);
    Raise<match::ShowDynamicPopupEvent>(nullptr, PopupType::Pickup, true);
    EXPECT_EQ(Names(true), std::vector<std::string>{"Shoot"});
}

TEST_F(MobileHudTest, OnPhonesTheMobileHUDAnswersInsteadOfTheHUDManager) {
    auto* manager = engine::GameObject::Create("HUD")->AddComponent<GameplayUIManager>();
    KindController op;
    Raise<ChangeUIForController>(&op);
    // The manager would answer in the same call, so an empty list shows that it has left the
    // answer to the phone HUD. The single completion after ten frames shows that it did not answer
    // as well.
    EXPECT_TRUE(completions.empty());  // not at once
    Frames(10);
    EXPECT_EQ(completions, std::vector<StreamObjectType>{StreamObjectType::Operator});
    EXPECT_EQ(manager->controllerLayouts().size(), 1u);
    // Without an enabled phone HUD the manager answers at once.
    hud->gameObject().SetActive(false);
    Raise<ChangeUIForController>(&op);
    EXPECT_EQ(completions.size(), 2u);
}

TEST_F(MobileHudTest, AMountedLoadoutShowsOnlyTheButtonsOfItsItems) {
    // These items go in before the build starts. With the seven from the fixture that makes ten
    // controls, which is why 14 frames are run.
    for (const char* name : {"Ability", "Throw", "Drop"}) asset->defaultProfile.itemLists.push_back(Item(name));
    KindController op;
    Raise<ChangeUIForController>(&op);
    Frames(14);
    auto* holder = engine::GameObject::Create("Operator");
    auto* weapons = holder->AddComponent<weapons::WeaponController>();
    auto* plain = engine::GameObject::Create("Breach")->AddComponent<gadgets::Gadget>();
    auto* drone = engine::GameObject::Create("Drone")->AddComponent<gadgets::DroneUtility>();
    auto* defuser = engine::GameObject::Create("Defuser")->AddComponent<gadgets::EmpUtilities>();
    weapons->allUseables = {engine::Ref<Useable>(plain), engine::Ref<Useable>(drone), engine::Ref<Useable>(defuser)};
    Raise<WeaponsMountedEvent>(weapons);
    // A plain gadget shows "Gadget"; the drone is no throwable; the defuser holds no objective.
    EXPECT_TRUE(Control("Gadget")->gameObject().activeSelf());
    EXPECT_FALSE(Control("Throw")->gameObject().activeSelf());
    EXPECT_FALSE(Control("Drop")->gameObject().activeSelf());
    EXPECT_FALSE(Control("Ability")->gameObject().activeSelf());
    defuser->SetHasObjective(true);
    // The two pops take off the defuser and the drone, then the defuser goes back on. The list is
    // now the plain gadget and a defuser that holds an objective, so Drop has a reason to show.
    weapons->allUseables.pop_back();
    weapons->allUseables.pop_back();
    weapons->allUseables.emplace_back(defuser);
    Raise<WeaponsMountedEvent>(weapons);
    EXPECT_TRUE(Control("Drop")->gameObject().activeSelf());
    // The cast gives the null a pointer type, which a bare nullptr passed through the template
    // would lack. The buttons keep the state of the previous mount.
    Raise<WeaponsMountedEvent>(static_cast<weapons::WeaponController*>(nullptr));  // none: nothing
    EXPECT_TRUE(Control("Drop")->gameObject().activeSelf());
}

TEST_F(MobileHudTest, AMountedItemsOwnIconShowsOnItsButton) {
    KindController op;
    Raise<ChangeUIForController>(&op);
    Frames(14);
    auto* holder = engine::GameObject::Create("Operator");
    auto* weapons = holder->AddComponent<weapons::WeaponController>();
    auto* gadget = engine::GameObject::Create("Breach")->AddComponent<gadgets::Gadget>();
    // An item's icon is a sprite address, as the catalogue's items give it.
    auto entry = std::make_shared<backend::WeaponObject>();
    entry->SetItemIcon(engine::AssetReference{"hud/icons/Fire_sprite"});
    gadget->identityType = entry;
    auto* binder = gadget->gameObject().AddComponent<InputBinder>();
    // The binder's button name ties the mounted item to a control on the screen. The icon goes to
    // the control with this name, so it has to equal the item's input name.
    binder->buttonName = "Gadget";
    gadget->inputBinders.emplace_back(binder);
    weapons->allUseables = {engine::Ref<Useable>(gadget)};
    // Errors from building the controls are dropped, so the count below covers the mount alone.
    log.Clear();
    Raise<WeaponsMountedEvent>(weapons);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << ::testing::PrintToString(log.messages(engine::LogType::Error));
    auto* button = dynamic_cast<FixedOnScreenButton*>(Control("Gadget"));
    ASSERT_TRUE(button && button->buttonIcon && button->buttonIcon->sprite);
    const auto expected = engine::LoadAssetNow<engine::Sprite>("hud/icons/Fire_sprite");
    ASSERT_TRUE(expected);
    // Compares name and texture and not the sprite pointer, since this load need not return the
    // same sprite object as the one the button received.
    EXPECT_EQ(button->buttonIcon->sprite->name, expected->name);
    EXPECT_EQ(button->buttonIcon->sprite->texture, expected->texture);
}

TEST_F(MobileHudTest, OffPhonesNothingIsBuilt) {
    PlatformHandler::SetPlatformType(PlatformType::PC);
    KindController op;
    Raise<ChangeUIForController>(&op);
    Frames(10);
    EXPECT_TRUE(hud->cachedHUDObjects.empty());
    EXPECT_TRUE(completions.empty());
    // The match HUD's rebuild request reaches the same build.
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    // The call goes through the quelmark::MobileHUDHandle type, as code outside the touch
    // namespace makes it, and has to end in the same build as the event does. The NotBuildIn
    // category picks the shared items alone, here Ping.
    quelmark::MobileHUDHandle* face = hud;
    face->UpdateHUDCategory(StreamObjectType::NotBuildIn, PlayerSide::None, HudButtonMode::Play, nullptr);
    Frames(4);
    EXPECT_EQ(Names(), std::vector<std::string>{"Ping"});
    EXPECT_EQ(completions, std::vector<StreamObjectType>{StreamObjectType::NotBuildIn});
}

// ---------------------------------------------------------------- the editor

class HudEditorTest : public MobileHudTest {
protected:
    void SetUp() override {
        MobileHudTest::SetUp();
        // The order sets the meaning of currentIndex: 0 is Operator, 1 is Drone and 2 is CCTV. The
        // editor opens on the first entry.
        hud->HUDSAllowed = {StreamObjectType::Operator, StreamObjectType::Drone, StreamObjectType::CCTV};
        auto widget = [&](const char* name) {
            auto* go = engine::GameObject::Create(name);
            go->transform().SetParent(&hud->transform(), false);
            return go;
        };
        hud->tranSlider = widget("Alpha")->AddComponent<engine::Slider>();
        hud->scaleSlider = widget("Scale")->AddComponent<engine::Slider>();
        // Scale may go above 1, so the slider's range has to be widened for such values to fit.
        hud->scaleSlider->SetMaxValue(2);
        hud->tranText = widget("AlphaText")->AddComponent<engine::Text>();
        hud->scaleText = widget("ScaleText")->AddComponent<engine::Text>();
        hud->nameHUDSelectedText = widget("Category")->AddComponent<engine::Text>();
        hud->nameSelectedText = widget("Selected")->AddComponent<engine::Text>();
        hud->saveButton = widget("Save")->AddComponent<engine::Button>();
        hud->resetAllButton = widget("ResetAll")->AddComponent<engine::Button>();
        auto* side = widget("SidePanel");
        engine::EnsureRectTransform(*side).sizeDelta = {200, 100};
        hud->sideInfo = engine::Ref<engine::Transform>(&side->transform());
        // Comes after every widget has been assigned, so that the editor finds them when it
        // starts. The ten frames that follow let the first category's controls appear.
        hud->InitializeInEditorMode();
        Frames(10);
    }
    // Presses on the control's own position, so there is no offset between pointer and control,
    // then drags once to the target. The press is also what selects the control for editing.
    void Drag(FixedHUDBase* c, engine::Vector2 to) {
        engine::PointerEventData e;
        e.position = Xy(c->transform().position());
        c->OnPointerDown(e);
        e.position = to;
        c->OnDrag(e);
    }
};

TEST_F(HudEditorTest, TheEditorShowsTheFirstCategoryInEditModeOnTopOfEverything) {
    EXPECT_EQ(hud->GetComponent<engine::Canvas>()->sortingOrder, 1000);
    EXPECT_EQ(hud->nameHUDSelectedText->text, "Operator");
    // Shoot, Gadget, Pickup, Revive, Revive2 and Ping make six. AttackOnly is missing here, unlike
    // in the play builds for an attacker.
    EXPECT_EQ(Names(true).size(), 6u);  // popup buttons stay visible
    EXPECT_FALSE(hud->saveButton->interactable());
    EXPECT_FALSE(hud->sideInfo->gameObject().activeSelf());
}

TEST_F(HudEditorTest, SwitchHUDWrapsBothWays) {
    // The argument 0 steps back and 1 steps forward. From index 0 a step back wraps to 2; the
    // three steps forward at the end go 1, 2, 0. Index and title change at once, while the
    // controls need frames.
    hud->SwitchHUD(0);
    EXPECT_EQ(hud->currentIndex, 2);
    EXPECT_EQ(hud->nameHUDSelectedText->text, "CCTV");
    Frames(6);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zoom", "Ping"}));
    hud->SwitchHUD(1);
    EXPECT_EQ(hud->currentIndex, 0);
    EXPECT_EQ(hud->nameHUDSelectedText->text, "Operator");
    hud->SwitchHUD(1);
    hud->SwitchHUD(1);
    hud->SwitchHUD(1);
    EXPECT_EQ(hud->currentIndex, 0);
}

TEST_F(HudEditorTest, TheSidePanelSitsBesideTheSelectedControl) {
    FixedHUDBase* gadget = Control("Gadget");
    ASSERT_TRUE(gadget);
    Drag(gadget, {1200, 600});  // right half, upper half
    EXPECT_EQ(hud->currentInputEditing(), gadget);
    EXPECT_EQ(hud->nameSelectedText->text, "Gadget");
    EXPECT_TRUE(hud->sideInfo->gameObject().activeSelf());
    // The panel goes towards the middle of the 1560 x 720 screen so that it stays in view. At
    // 1200, 600 it is shifted 220 left and 30 down, to 980, 570; at 100, 100 it is shifted 220
    // right and 30 up, to 320, 130.
    EXPECT_FLOAT_EQ(hud->sideInfo->position().x, 1200 - 220.0f);
    EXPECT_FLOAT_EQ(hud->sideInfo->position().y, 570.0f);
    Drag(gadget, {100, 100});
    EXPECT_FLOAT_EQ(hud->sideInfo->position().x, 320.0f);
    EXPECT_FLOAT_EQ(hud->sideInfo->position().y, 130.0f);
    EXPECT_TRUE(hud->saveButton->interactable());
}

TEST_F(HudEditorTest, SaveStoresTheNewTransparencyAndResetAllRestoresTheStoredOne) {
    FixedHUDBase* gadget = Control("Gadget");
    hud->SetAsCurrent(gadget);
    // Moving the slider writes to the selected control's item, refreshes the text and makes Save
    // available. Without a selected control there would be no item to change, so SetAsCurrent
    // comes first.
    hud->tranSlider->SetValue(0.4f);
    EXPECT_EQ(hud->tranText->text, "0.40");
    EXPECT_TRUE(hud->saveButton->interactable());
    hud->Save();
    EXPECT_FALSE(hud->saveButton->interactable());
    // The comma in the search text ends the number, so a stored 0.45 or 0.40000001 would not
    // match.
    EXPECT_NE(ReadFile(CustomHUDProfileScriptableObject::GetProfilePath()).find(R"("transparancy":0.4,)"), std::string::npos);
    Frames(1);
    // Looked up again after the save instead of reusing the earlier pointer, which would dangle if
    // the controls had been rebuilt.
    gadget = Control("Gadget");
    hud->SetAsCurrent(gadget);
    hud->tranSlider->SetValue(0.9f);
    // The 0.9 was not saved, so it has to give way to the 0.4 in the file. The selection is
    // dropped at once, and the frames below bring the rebuilt controls.
    hud->ResetAll();
    EXPECT_EQ(hud->currentInputEditing(), nullptr);
    Frames(10);
    EXPECT_FLOAT_EQ(Control("Gadget")->buttonHUDMatchObject->transparencyValue, 0.4f);
    // Reset of the selected control goes back to the stored layout, not to the defaults.
    gadget = Control("Gadget");
    hud->SetAsCurrent(gadget);
    hud->tranSlider->SetValue(0.7f);
    hud->ResetSelectedItem();
    EXPECT_FLOAT_EQ(gadget->buttonHUDMatchObject->transparencyValue, 0.4f);
    EXPECT_EQ(hud->tranText->text, "0.40");
}

// The layout editor's round trip on a phone: drag, size and alpha of "Gadget", save, a play
// rebuild and a restart.
class HudEditorAcceptance : public testing_support::EngineTest {
protected:
    // A phone HUD of the profile on a full-screen child of the canvas.
    static MobileHUDHandle* AddHud(engine::Canvas& canvas, const char* name,
                                   std::shared_ptr<CustomHUDProfileScriptableObject> profile) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&canvas.transform(), false);
        // Anchors from 0, 0 to 1, 1 with no extra size stretch the HUD over the whole canvas, so a
        // stored position is a fraction of the full screen.
        engine::RectTransform& full = engine::EnsureRectTransform(*go);
        full.anchorMin = {0, 0};
        full.anchorMax = {1, 1};
        full.sizeDelta = {0, 0};
        full.Apply();
        auto* hud = go->AddComponent<MobileHUDHandle>();
        hud->loadedHUDProfile = std::move(profile);
        hud->mobileHUDList = engine::Ref<engine::Transform>(&go->transform());
        return hud;
    }
};

TEST_F(HudEditorAcceptance, AnEditedGadgetIsSavedPlacedAndReadBackAfterARestart) {
    engine::Screen::SetResolution(1560, 720, false);
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto asset = CustomHUDProfileScriptableObject::FromText(ReadFile("assets/hud/HUDProfile.json"), "HUDProfile");
    ASSERT_TRUE(asset);
    MobileHUDHandle* editor = AddHud(*canvas, "Editor", asset);
    engine::GameObject* go = &editor->gameObject();
    editor->HUDSAllowed = {StreamObjectType::Operator, StreamObjectType::Drone, StreamObjectType::CCTV};
    auto* s = engine::GameObject::Create("Scale");
    s->transform().SetParent(&go->transform(), false);
    editor->scaleSlider = s->AddComponent<engine::Slider>();
    editor->scaleSlider->SetMaxValue(2);
    auto* t = engine::GameObject::Create("Alpha");
    t->transform().SetParent(&go->transform(), false);
    editor->tranSlider = t->AddComponent<engine::Slider>();
    editor->InitializeInEditorMode();
    // The shipped profile has at least 26 operator controls and one appears per frame, so 60
    // frames leave room to spare.
    Frames(60);
    // The save store's device settings (read once it is first used) size the screen anew.
    engine::Screen::SetResolution(1560, 720, false);
    FixedHUDBase* gadget = nullptr;
    for (const auto& b : editor->cachedHUDButtons)
        if (b && b->buttonHUDMatchObject->SAVE_KEY == "Gadget") gadget = b.get();
    ASSERT_TRUE(gadget);
    // It starts at its default place, away from where it is dragged to.
    EXPECT_FLOAT_EQ(gadget->buttonHUDMatchObject->positionValueX, 0.72f);
    EXPECT_FLOAT_EQ(gadget->buttonHUDMatchObject->positionValueY, 0.38f);
    engine::PointerEventData e;
    e.position = Xy(gadget->transform().position());
    gadget->OnPointerDown(e);
    // The target is 1248, 180 in pixels, which has to be stored as 0.8 and 0.25 again. Dividing by
    // a screen size other than the one set above would spoil both numbers.
    e.position = {0.8f * 1560, 0.25f * 720};
    gadget->OnDrag(e);
    // The sliders act on the control that the press has selected, so they are moved after
    // OnPointerDown.
    editor->scaleSlider->SetValue(0.75f);
    editor->tranSlider->SetValue(1);
    editor->Save();

    const std::string saved = ReadFile(CustomHUDProfileScriptableObject::GetProfilePath());
    // The expected file is the default text with one line exchanged. Empty lines at the end are
    // taken off first, because the loop below gives each remaining line its own newline.
    std::vector<std::string> expected = asset->GetParsingLoadData();
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    // rfind with position 0 tests for a prefix. The tilde is part of it, so a longer key that
    // starts with "Gadget" is not replaced by mistake.
    for (std::string& line : expected)
        if (line.rfind("Gadget~", 0) == 0) line = kGadgetLine;
    std::string want;
    for (const auto& l : expected) want += l + "\n";
    // Compares the whole file: editing one control must leave the lines of all the others, and
    // their order, as they were.
    EXPECT_EQ(saved, want);

    // A play rebuild places the control there.
    auto playRebuildPlacesTheGadget = [&](MobileHUDHandle& hud) {
        hud.UpdateHUDCategory(StreamObjectType::Operator, PlayerSide::Attacker, ButtonMode::Play, nullptr);
        Frames(60);
        FixedHUDBase* placed = nullptr;
        for (const auto& b : hud.cachedHUDButtons)
            if (b && b->buttonHUDMatchObject->SAVE_KEY == "Gadget") placed = b.get();
        // An ASSERT inside the lambda leaves just the lambda, so the calls are wrapped in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_TRUE(placed);
        EXPECT_FLOAT_EQ(placed->transform().position().x, 1248.0f);
        EXPECT_FLOAT_EQ(placed->transform().position().y, 180.0f);
        EXPECT_FLOAT_EQ(placed->thisComp().sizeDelta.x, 318.75f);
    };
    ASSERT_NO_FATAL_FAILURE(playRebuildPlacesTheGadget(*editor));

    // A restart: a fresh asset reads the stored line back, and a fresh HUD's play rebuild places
    // the control there again.
    auto restarted = CustomHUDProfileScriptableObject::FromText(ReadFile("assets/hud/HUDProfile.json"), "HUDProfile");
    ASSERT_TRUE(restarted);
    // Called explicitly, since FromText gives the profile's defaults. The file saved above is read
    // here into items that have not seen the edit.
    restarted->LoadData();
    int readBack = 0;
    for (const auto& i : restarted->defaultProfile.itemLists)
        if (i->SAVE_KEY == "Gadget") {
            ++readBack;
            EXPECT_FLOAT_EQ(i->positionValueX, 0.8f);
            EXPECT_FLOAT_EQ(i->positionValueY, 0.25f);
            EXPECT_FLOAT_EQ(i->scaleValue, 0.75f);
            EXPECT_FLOAT_EQ(i->transparencyValue, 1.0f);
        }
    // Exactly one item must own the key. A count of 0 would mean that none of the checks in the
    // loop had run.
    EXPECT_EQ(readBack, 1);
    // The editor goes first, and a frame lets its removal finish, so the new HUD is the one HUD on
    // the canvas when its own build runs.
    engine::Destroy(&editor->gameObject());
    Frames(1);
    ASSERT_NO_FATAL_FAILURE(playRebuildPlacesTheGadget(*AddHud(*canvas, "HUD", restarted)));
    PlatformHandler::SetPlatformType(PlatformType::PC);
}

// Every control the shipped layout lays out, for each controllable and in play and in the
// editor (where the popup buttons show too), draws its graphics from sprites: a shown Image
// without one would be a solid square over the scene. Each button shows the icon its layout
// item names.
TEST_F(HudEditorAcceptance, EveryShownImageOfTheShippedLayoutDrawsASpriteAndEachButtonItsOwnIcon) {
    engine::Screen::SetResolution(1560, 720, false);
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto asset = CustomHUDProfileScriptableObject::FromText(ReadFile("assets/hud/HUDProfile.json"), "HUDProfile");
    ASSERT_TRUE(asset);
    MobileHUDHandle* hud = AddHud(*canvas, "HUD", asset);
    engine::GameObject* go = &hud->gameObject();
    for (ButtonMode mode : {ButtonMode::Play, ButtonMode::Edit}) {
        for (StreamObjectType kind : {StreamObjectType::Operator, StreamObjectType::Drone, StreamObjectType::CCTV}) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " controllable " << int(kind));
            hud->UpdateHUDCategory(kind, PlayerSide::Attacker, mode, nullptr);
            Frames(60);
            // Makes sure that the 60 frames were enough; a half-built HUD would pass the image
            // checks with some controls missing.
            ASSERT_FALSE(hud->building());
            ASSERT_FALSE(hud->cachedHUDButtons.empty());
            int shown = 0;
            // The argument false leaves out inactive objects. Popup buttons are hidden in play and
            // so get their check in the Edit round.
            for (engine::Image* image : go->GetComponentsInChildren<engine::Image>(false)) {
                if (!image->enabled()) continue;
                ++shown;
                EXPECT_TRUE(image->sprite) << "'" << image->gameObject().GetName() << "' under '"
                                           << image->transform().root()->gameObject().GetName() << "' has no sprite";
            }
            // Without this, a HUD that showed no image at all would pass the loop above.
            EXPECT_GT(shown, 0);
            for (const auto& control : hud->cachedHUDButtons) {
                auto* button = dynamic_cast<FixedOnScreenButton*>(control.get());
                if (!button || !button->buttonIcon || !button->buttonHUDMatchObject) continue;
                const CustomHUDItem& item = *button->buttonHUDMatchObject;
                // Items with the custom design do not have to name an icon, so the icon checks do
                // not apply to them. Their images are still covered by the sprite check above.
                if (item.templateHUDObjectSelected == TemplateHUDObjectTypes::CustomHUDDesign) continue;
                ASSERT_FALSE(item.buttonIconTexture.empty()) << item.SAVE_KEY << " names no icon";
                const std::shared_ptr<engine::Sprite>& sprite = button->buttonIcon->sprite;
                ASSERT_TRUE(sprite && sprite->sourceTexture) << item.SAVE_KEY;
                // The layout item holds an asset address while the texture records a file, so the
                // address is resolved before the two are compared.
                const std::string file = engine::Assets::PathOf(item.buttonIconTexture);
                EXPECT_EQ(sprite->sourceTexture->file, file) << item.SAVE_KEY;
            }
        }
    }
    PlatformHandler::SetPlatformType(PlatformType::PC);
}

// The neutral state goes back to the layout item's icon, or to the template's glyph when the
// item names none; a cancel without a cancel icon keeps the icon shown.
TEST_F(HudSpawnTest, TheNeutralAndCancelStatesNeverLeaveTheIconWithoutASprite) {
    struct Case {
        const char* icon;
        const char* neutralFile;
    };
    for (const Case& c : {Case{"", "hud/icons/Dot.png"}, Case{"hud/icons/Reload", "hud/icons/Reload.png"}}) {
        SCOPED_TRACE(c.icon);
        auto item = Item("Reload");
        item->buttonIconTexture = c.icon;
        asset->defaultProfile.itemLists = {item};
        Spawn(ButtonMode::Play, StreamObjectType::Operator, PlayerSide::Attacker);
        Frames(3);
        ASSERT_TRUE(completed);
        ASSERT_EQ(created.size(), 1u);
        auto* button = created[0]->GetComponent<FixedOnScreenButton>();
        ASSERT_TRUE(button && button->buttonIcon);
        // Reads the sprite anew on each call, so one lambda serves after every state change. A
        // missing sprite turns into readable text, which makes a failed comparison explain itself.
        auto file = [&] {
            const auto& sprite = button->buttonIcon->sprite;
            return sprite && sprite->sourceTexture ? sprite->sourceTexture->file : std::string("no sprite");
        };
        const std::string neutral = engine::Assets::ResolvePath(c.neutralFile);
        EXPECT_EQ(file(), neutral);
        button->ChangeButtonState(ButtonGlobalState::Cancel, 0);
        EXPECT_EQ(file(), neutral);
        // Takes the sprite away so that the neutral state has to set it. Otherwise the icon left
        // from before would satisfy the last check even if Neutral did nothing.
        button->buttonIcon->sprite = nullptr;
        button->ChangeButtonState(ButtonGlobalState::Neutral, 0);
        EXPECT_EQ(file(), neutral);
    }
}

}  // namespace
}  // namespace quelmark::touch

// ---------------------------------------------------------------- in a mode scene


namespace quelmark::touch {
namespace {

// Works with shipped scene files and not with objects built by hand, so component types, assets
// and the scene loader all have to be set up.
class MobileHudSceneTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Scene files name their components by type, so the types are registered before a test
        // opens a scene or the editor.
        RegisterCoreTypes();
        RegisterNetTypes();
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        hud::RegisterHudScreenTypes();
        RegisterTouchControlTypes();
        // Pools and assets are shared by the whole process. They are reset here and again in
        // TearDown, so that objects and handles do not pass from one test to the next.
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
        engine::scene_file::Install();
        PlatformHandler::SetPlatformType(PlatformType::Mobile);
    }
    void TearDown() override {
        PlatformHandler::SetPlatformType(PlatformType::PC);
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

TEST_F(MobileHudSceneTest, TheSettingsHookOpensTheShippedEditorAndItsExitClosesIt) {
    engine::Screen::SetResolution(1560, 720, false);
    auto* menu = engine::GameObject::Create("PauseMenu");
    // Starts inactive, as the menu is while the editor covers it, so the check at the end shows
    // that the exit button turned it on again.
    menu->SetActive(false);
    TouchSettingsHudHooks hooks;
    log.Clear();
    ASSERT_TRUE(hooks.OpenHudEditor(nullptr));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << ::testing::PrintToString(log.messages(engine::LogType::Error));
    auto editors = engine::FindObjectsOfType<MobileHUDHandle>(true);
    ASSERT_EQ(editors.size(), 1u);
    MobileHUDHandle* editor = editors[0];
    EXPECT_EQ(editor->GetComponent<engine::Canvas>()->sortingOrder, 1000);
    // These references come from the shipped editor and not from the test. They are asserted
    // before use, because a link missing from the asset would otherwise end in a null access.
    ASSERT_TRUE(editor->nameHUDSelectedText && editor->scaleSlider && editor->tranSlider && editor->sideInfo &&
                editor->exitButton && editor->saveButton);
    EXPECT_EQ(editor->nameHUDSelectedText->text, "Operator");
    EXPECT_FALSE(editor->saveButton->interactable());
    Frames(40);
    EXPECT_GE(editor->cachedHUDButtons.size(), 26u);
    // Pressed through its own onClick, which tests the wiring in the asset as well as the step
    // from Operator to Drone.
    editor->rightButton->onClick.Invoke();
    EXPECT_EQ(editor->nameHUDSelectedText->text, "Drone");
    editor->pauseMenu = engine::Ref<engine::GameObject>(menu);
    editor->exitButton->onClick.Invoke();
    // Destruction takes effect with the frame, so the editor is looked for after it.
    Frames(1);
    EXPECT_TRUE(engine::FindObjectsOfType<MobileHUDHandle>(true).empty());
    EXPECT_TRUE(menu->activeSelf());
}

TEST_F(MobileHudSceneTest, TheFreeForAllSceneLaysOutTheShippedProfileOnPhones) {
    StandInCurrentMatch current;
    current.match = CurrentMatchInfo{"Subway", MatchGameModeType::FreeForAll};
    // The token is declared after the source it registers, so it is destroyed first and the
    // registered pointer does not outlive its object. The source is in place before the scenes
    // load, so they can ask for the match.
    auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
    engine::SceneManager::LoadScene("Subway", engine::LoadSceneMode::Single);
    // Loaded additively, so the mode's objects join the map scene instead of replacing it.
    engine::SceneManager::LoadScene("Subway_FreeForAll", engine::LoadSceneMode::Additive);
    Frames(1);
    auto huds = engine::FindObjectsOfType<MobileHUDHandle>(true);
    ASSERT_EQ(huds.size(), 1u);
    MobileHUDHandle* hud = huds[0];
    EXPECT_EQ(hud->loadedHUDProfileAddress, "hud/HUDProfile");
    ASSERT_TRUE(hud->mobileHUDList);
    engine::Screen::SetResolution(1560, 720, false);
    hud->UpdateHUDCategory(StreamObjectType::Operator, PlayerSide::None, ButtonMode::Play, nullptr);
    Frames(40);
    std::vector<std::string> names;
    for (const auto& b : hud->cachedHUDButtons)
        if (b) names.push_back(b->effectiveInputName());
    for (const char* wanted : {"LookAround", "Ping", "Move", "RightShoot", "Ads", "Shoot", "Gadget"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    EXPECT_GE(names.size(), 26u);
    EXPECT_FALSE(hud->building());
    // The two lean keys of the "Lean" axis: Q to the left, E to the right.
    std::vector<std::pair<std::string, int>> lean;
    // Both lean controls share the input name "Lean" and differ in save key and key code, so the
    // pair records all three. Other kinds of control fail the cast and are skipped.
    for (const auto& b : hud->cachedHUDButtons)
        if (auto* axis = dynamic_cast<Fixed1DAxisButton*>(b.get()))
            lean.emplace_back(axis->buttonHUDMatchObject->SAVE_KEY + " " + axis->effectiveInputName(), int(axis->keyCode));
    EXPECT_EQ(lean, (std::vector<std::pair<std::string, int>>{{"LeanLeft Lean", int(engine::KeyCode::Q)},
                                                              {"LeanRight Lean", int(engine::KeyCode::E)}}));
}

}  // namespace
}  // namespace quelmark::touch
