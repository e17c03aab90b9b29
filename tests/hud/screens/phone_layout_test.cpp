// The phone's default control layout over the match HUD on a phone's 1560 x 720 and 2340 x 1080 screens:
// no control of the operator's, drone's or camera's HUD lies over the mode's title, the round,
// the capture bar, the clock, the scores, the card strips, the compass or its degrees, leaves
// the screen, or lies over another control shown at the same time (the context buttons that
// come up one at a time in the middle excepted). The kill feed, filled with as many entries as
// its column holds, lies over no control and keeps clear of the screen's edge.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_types.hpp"
#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "core/services/match_services.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/marker_display.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/touch/hud_layout.hpp"
#include "match/game_mode_events.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "net/protocol/lobby_records.hpp"
#include "player/player_types.hpp"
#include "support/shipped_hud_fixture.hpp"

namespace quelmark::hud {
namespace {

// Reduces everything on the screen to named rectangles and compares them pairwise. For each
// resolution the test gathers the match HUD's parts and the kill feed from live objects after
// frames have run, then works out each control's rectangle from the layout profile and tests it
// against them. The control positions are read without creating any buttons, so they must be in
// the same screen pixels, from the same corner, as the world corners of the HUD parts. The names
// exist for the failure messages.
struct Box {
    std::string name;
    float x0, y0, x1, y1;
    // Boxes that touch, or reach less than half a pixel into each other, do not count as
    // overlapping, which absorbs rounding. If one box ends at x = 100, a neighbour starting at
    // 99.6 is clear of it and one starting at 99.4 overlaps, provided they also meet in y.
    bool Overlaps(const Box& o) const { return x0 < o.x1 - 0.5f && o.x0 < x1 - 0.5f && y0 < o.y1 - 0.5f && o.y0 < y1 - 0.5f; }
};

// Lets the expectations below print a box with its name and corners when they fail.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.name << " (" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", " << b.y1 << ")";
}

// Corner 0 is the bottom left and corner 2 the top right, which describes the whole rectangle only
// while it is not rotated. The component's object must have a RectTransform, since the result is
// used unchecked.
Box BoxOf(const std::string& name, const engine::Component& c) {
    engine::Vector3 w[4];
    c.gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners(w);
    return {name, w[0].x, w[0].y, w[2].x, w[2].y};
}

// A file that cannot be opened gives an empty string and no error, so the caller has to check what
// it makes of the text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PhoneLayoutTest : public testing_support::ShippedHudTest {
protected:
    // A mode's overlay, taken from the pool onto the canvas.
    static Entity* TakeOverlay(const char* mode, engine::Canvas& canvas) {
        // Returns null when the identity cannot be loaded; the test checks for that before it uses
        // the overlay.
        IdentityPtr identity = LoadAuthoredIdentity(
            engine::AssetReference{std::string("identities/hud/overlays/") + mode}, "test", "overlay");
        return identity ? PoolingManager::GetFromPool(identity, true, false, std::nullopt, false, &canvas.transform())
                        : nullptr;
    }
    // The boxes of the overlay's named parts.
    static void OverlayBoxes(const char* mode, Entity& overlay, std::vector<Box>& out) {
        for (engine::RectTransform* rt : overlay.GetComponentsInChildren<engine::RectTransform>(true)) {
            const std::string& name = rt->gameObject().GetName();
            // Names must match exactly. A part renamed in a prefab is skipped here without a
            // message, and only the minimum count in the test can reveal it. The mode goes in
            // front of the name because several overlays can have a part of the same name.
            for (const char* part : {"ModeTitle", "RoundText", "AreaBar", "TimerText", "LastOrderScore",
                                     "ResistanceScore", "AvatarsLeft", "AvatarsRight"})
                if (name == part) out.push_back(BoxOf(std::string(mode) + " " + name, *rt));
        }
    }
};

}  // namespace

TEST_F(PhoneLayoutTest, TheDefaultControlsLeaveTheMatchHudAndEachOtherClear) {
    auto profile = touch::CustomHUDProfileScriptableObject::FromText(ReadFile(engine::Assets::root() + "/hud/HUDProfile.json"), "HUDProfile");
    ASSERT_TRUE(profile);
    for (const int width : {1560, 2340}) {
        SCOPED_TRACE(width);
        // Both screens have the same 13 : 6 shape, the second 1.5 times as large, so the second
        // pass shows whether everything scales together.
        const int height = width == 1560 ? 720 : 1080;
        // Set before the scenes and the canvas exist, so that they are laid out for this size, and
        // before the controls' positions are read.
        engine::Screen::SetResolution(width, height, false);
        // The compass and its degrees from a mode scene's HUD.
        StandInCurrentMatch current;
        current.match = CurrentMatchInfo{"Subway", MatchGameModeType::BombDefuse};
        // The source is registered before the scenes load, so it is there for whatever asks while
        // they start. The token is declared after current and so is released before it at the end
        // of each pass.
        auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
        // Loading in Single mode drops the scenes of the pass before, which keeps the checks for
        // exactly one manager and one compass true at the second width.
        engine::SceneManager::LoadScene("Subway", engine::LoadSceneMode::Single);
        engine::SceneManager::LoadScene("Subway_BombDefuse", engine::LoadSceneMode::Additive);
        Frames(1);
        auto managers = engine::FindObjectsOfType<MatchGameplayUIManager>(true);
        ASSERT_EQ(managers.size(), 1u);
        ASSERT_TRUE(managers[0]->hudPanel);
        managers[0]->hudPanel->SetActive(true);
        auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
        const char* const modes[] = {"BombDefuse", "SecureTheArea", "FreeForAll"};
        std::vector<Entity*> overlays;
        // All three overlays lie on one canvas together, so a control has to keep clear of the
        // parts of every mode at once.
        for (const char* mode : modes) {
            overlays.push_back(TakeOverlay(mode, *canvas));
            ASSERT_NE(overlays.back(), nullptr) << mode;
        }
        Frames(2);
        std::vector<Box> hud;
        for (size_t i = 0; i < overlays.size(); ++i) OverlayBoxes(modes[i], *overlays[i], hud);
        auto compasses = engine::FindObjectsOfType<HUDCompass>(true);
        ASSERT_EQ(compasses.size(), 1u);
        ASSERT_TRUE(compasses[0]->compassImage && compasses[0]->compassDegreesText);
        hud.push_back(BoxOf("compass", *compasses[0]->compassImage));
        hud.push_back(BoxOf("compass degrees", *compasses[0]->compassDegreesText));
        // Two of these are the compass and its degrees, so at least 13 must come from the
        // overlays. Without a minimum, missing parts would make the overlap checks pass for
        // nothing.
        ASSERT_GE(hud.size(), 15u);
        // The kill feed with four entries (a fall among them), laid out.
        ASSERT_TRUE(managers[0]->killFeedPanel && managers[0]->killFeedEntryPrefab);
        for (int i = 0; i < 4; ++i) {
            auto victim = std::make_shared<MatchPlayer>();
            victim->playerID = "v" + std::to_string(i);
            victim->playerName = "VICTIM " + std::to_string(i);
            MatchPlayerPtr killer;
            // The third death has no killer, which makes it the fall; its entry must meet the same
            // size and position checks as the kills.
            if (i != 2) {
                killer = std::make_shared<MatchPlayer>();
                killer->playerID = "k";
                killer->playerName = "KILLER";
            }
            match::OnPlayerDiedEvent().Invoke(victim, killer, "", engine::Vector3{});
        }
        Frames(2);
        std::vector<Box> feed{BoxOf("kill feed", *managers[0]->killFeedPanel)};
        // A copy, not a reference, because the push_back calls in the loop can move the vector's
        // contents. The reference b below is taken after the push and is not used beyond its own
        // pass.
        const Box column = feed.front();
        for (engine::Transform* child : managers[0]->killFeedPanel->children()) {
            auto* entry = child->GetComponent<engine::RectTransform>();
            ASSERT_NE(entry, nullptr);
            feed.push_back(BoxOf("kill feed entry", *entry));
            const Box& b = feed.back();
            // These minimum sizes are in pixels and are the same for both screens, so the smaller
            // one is the harder test.
            EXPECT_GE(b.x1 - b.x0, 140.f) << b;
            EXPECT_GE(b.y1 - b.y0, 30.f) << b;
            EXPECT_TRUE(b.x0 >= column.x0 - 0.5f && b.x1 <= column.x1 + 0.5f && b.y0 >= column.y0 - 0.5f &&
                        b.y1 <= column.y1 + 0.5f)
                << b << " leaves " << column;
            for (const char* part : {"KillIcon", "FellDown", "WeaponIcon"})
                for (engine::RectTransform* rt : child->gameObject().GetComponentsInChildren<engine::RectTransform>(true))
                    if (rt->gameObject().GetName() == part) {
                        const Box icon = BoxOf(part, *rt);
                        // Icons get no half-pixel slack, unlike the entries within their column.
                        EXPECT_TRUE(icon.x0 >= b.x0 && icon.x1 <= b.x1 && icon.y0 >= b.y0 && icon.y1 <= b.y1)
                            << icon << " leaves " << b;
                    }
        }
        // The column itself plus one entry for each of the four deaths.
        ASSERT_EQ(feed.size(), 5u);
        for (const Box& b : feed)
            EXPECT_TRUE(b.x0 >= 10 && b.y0 >= 10 && b.x1 <= float(width) - 10 && b.y1 <= float(height) - 10)
                << b << " is not clear of the screen's edge";

        for (StreamObjectType category : {StreamObjectType::Operator, StreamObjectType::Drone, StreamObjectType::CCTV}) {
            for (PlayerSide side : {PlayerSide::Attacker, PlayerSide::Defender}) {
                // The trace number holds the category in its tens and the side in its units, so
                // one number names the failing combination.
                SCOPED_TRACE(int(category) * 10 + int(side));
                std::vector<Box> shown;
                for (const auto& item : profile->defaultProfile.itemLists) {
                    if (item->SAVE_KEY == "LookAround") continue;  // the touch area under the buttons
                    // Controls marked NotBuildIn count as shown in all three categories; the
                    // others only in their own.
                    const bool here = item->supportedControllers == category ||
                                      item->supportedControllers == StreamObjectType::NotBuildIn;
                    if (!here || !item->ShowsSide(side)) continue;
                    // The position is the control's centre and the scale its full size: a control
                    // at (200, 150) sized 100 x 80 covers x 150 to 250 and y 110 to 190.
                    const engine::Vector2 at = item->GetPositionVector(), size = item->GetScaleVector();
                    const Box box{item->SAVE_KEY, at.x - size.x / 2, at.y - size.y / 2, at.x + size.x / 2,
                                  at.y + size.y / 2};
                    EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= float(width) && box.y1 <= float(height))
                        << box << " leaves the screen";
                    for (const Box& part : hud) EXPECT_FALSE(box.Overlaps(part)) << box << " lies over " << part;
                    // The list starts with the feed's whole column, so a control may not lie in
                    // its empty part either.
                    for (const Box& part : feed) EXPECT_FALSE(box.Overlaps(part)) << box << " lies under " << part;
                    // The context buttons come up one at a time.
                    if (item->buttonType == touch::ButtonTypes::PopupType) continue;
                    for (const Box& other : shown) EXPECT_FALSE(box.Overlaps(other)) << box << " lies over " << other;
                    // Added only after the comparison, so a box is never tested against itself and
                    // each pair is tested once.
                    shown.push_back(box);
                }
                // Context buttons never reach this list, so at least four fixed controls must
                // remain for each category and side; a filter that lets nothing through cannot
                // pass.
                EXPECT_GE(shown.size(), 4u);
            }
        }
    }
}

}  // namespace quelmark::hud
