// A window button of the program's own managers scene takes a pointer as a player gives it: the
// first-start notice's "I UNDERSTAND" button, pressed by a mouse click on PC and by a tap on a
// phone through queued device input, the frame's first step and the interface event system,
// closes the notice; the same press beside the button leaves it open.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "offline_client.hpp"

#include "core/platform_type_override.hpp"
#include "engine/input.hpp"
#include "engine/ui.hpp"

using namespace quelmark;

namespace {

using engine::InputInjector;
using engine::Vector2;

struct PressCase {
    const char* name;
    PlatformType platform;
    bool touch;
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class WindowClick : public app_testing::OfflineClientTest, public testing::WithParamInterface<PressCase> {
protected:
    void SetUp() override {
        OfflineClientTest::SetUp();
        SetPlatformTypeOverride(GetParam().platform);
    }
    void TearDown() override {
        SetPlatformTypeOverride(std::nullopt);
        PlatformHandler::SetPlatformType(PlatformType::PC);
        OfflineClientTest::TearDown();
    }
    static engine::Component* Notice() {
        ISignInWindows* windows = SignInWindows();
        return windows ? windows->Shown(SignInWindowKind::TestingAgreement) : nullptr;
    }
    // The notice's button with that label, in the window's template.
    static engine::Button* NoticeButton(const std::string& label) {
        engine::Component* notice = Notice();
        if (!notice) return nullptr;
        for (engine::Button* b : notice->GetComponentsInChildren<engine::Button>(true))
            for (engine::Text* t : b->GetComponentsInChildren<engine::Text>(true))
                if (t->text == label) return b;
        return nullptr;
    }
    // The centre of a widget on the screen (overlay canvas: world x and y are screen pixels).
    static Vector2 Centre(engine::Component* widget) {
        engine::Vector3 corners[4];
        widget->gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
        return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    }
    // A press and release at a point, a frame each, as the device reports them.
    void Press(Vector2 at) {
        if (GetParam().touch) {
            InputInjector::TouchBegin(0, at);
            Frames(1, app_testing::kFrame);
            InputInjector::TouchEnd(0, at);
        } else {
            InputInjector::MouseMove(at);
            InputInjector::MouseButtonDown(0);
            Frames(1, app_testing::kFrame);
            InputInjector::MouseButtonUp(0);
        }
        Frames(2, app_testing::kFrame);
    }
};

TEST_P(WindowClick, ThePointerOnTheNoticesButtonClosesItAndBesideItDoesNot) {
    // The program's start without the stand-in player: the notice waits for the player.
    engine::Destroy(&Boot()->gameObject());
    ASSERT_TRUE(RunUntil([] { return NoticeButton("I UNDERSTAND") != nullptr; }, 3000)) << Tail();
    // Whatever covered the screen on the way (loading screen, fades) has gone.
    Frames(40, app_testing::kFrame);
    engine::Button* understand = NoticeButton("I UNDERSTAND");
    ASSERT_TRUE(understand);
    const Vector2 at = Centre(understand);

    Press({at.x, at.y + 200});  // above the button, on the notice's panel
    ASSERT_TRUE(Notice()) << "a press beside the button closed the notice";
    Press(at);
    EXPECT_FALSE(Notice()) << "the press on \"I UNDERSTAND\" at " << at.x << "," << at.y
                           << " did not reach the button" << Tail();
}

INSTANTIATE_TEST_SUITE_P(Devices, WindowClick,
                         testing::Values(PressCase{"MouseOnPc", PlatformType::PC, false},
                                         PressCase{"TouchOnAPhone", PlatformType::Mobile, true}),
                         [](const testing::TestParamInfo<PressCase>& i) { return std::string(i.param.name); });

}  // namespace
