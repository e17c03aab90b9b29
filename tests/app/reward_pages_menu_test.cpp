// The limited-events page, the mailbox page and the mailing window reached by a player's
// pointer in the whole client offline: the welcome page's EVENTS and MAILBOX buttons and the
// header's MAIL button. The offline backend knows no event (the events page shows the backend's
// error window and stays empty) and has no mail (the mailbox page keeps its "No mail" text; the
// mailing window has nothing to show and says so in the log).

#include <gtest/gtest.h>

#include <string>

#include "offline_client.hpp"

#include "engine/input.hpp"
#include "frontend/page_container.hpp"
#include "menus/event_page.hpp"
#include "menus/mail.hpp"
#include "menus/windows/common_windows.hpp"

namespace {

using namespace quelmark;
using engine::InputInjector;
using engine::Vector2;

class RewardPagesMenu : public app_testing::OfflineClientTest {
protected:
    template <class T>
    static T* Shown() {
        for (T* t : engine::FindObjectsOfType<T>())
            if (t && t->gameObject().activeInHierarchy()) return t;
        return nullptr;
    }
    static frontend::PageModule* PageNamed(const std::string& name) {
        for (frontend::PageModule* p : engine::FindObjectsOfType<frontend::PageModule>())
            if (p && p->gameObject().activeInHierarchy() && p->linkedPageObject && p->linkedPageObject->name == name)
                return p;
        return nullptr;
    }
    // The welcome page's button that opens that page.
    static frontend::NavigateButton* WelcomeButtonTo(const std::string& page) {
        frontend::PageModule* welcome = PageNamed("WelcomePage");
        if (!welcome) return nullptr;
        for (frontend::NavigateButton* b : welcome->GetComponentsInChildren<frontend::NavigateButton>())
            if (b->pageObjectLink && b->pageObjectLink->name == page) return b;
        return nullptr;
    }
    // The centre of a widget on the screen (overlay canvas: world x and y are screen pixels).
    static Vector2 Centre(engine::Component* widget) {
        engine::Vector3 corners[4];
        widget->gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
        return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    }
    // A mouse click at the widget's centre, as the device reports it.
    void Click(engine::Component* widget) {
        ASSERT_NE(widget, nullptr);
        const Vector2 at = Centre(widget);
        InputInjector::MouseMove(at);
        InputInjector::MouseButtonDown(0);
        Frames(1, app_testing::kFrame);
        InputInjector::MouseButtonUp(0);
        Frames(2, app_testing::kFrame);
    }
    static engine::Button* HeaderButton(const std::string& label) {
        frontend::PageContainer* c = frontend::PageContainer::instance();
        if (!c || !c->headerOnlyOverlay) return nullptr;
        for (engine::Button* b : c->headerOnlyOverlay->GetComponentsInChildren<engine::Button>())
            for (engine::Text* t : b->GetComponentsInChildren<engine::Text>())
                if (t->text == label) return b;
        return nullptr;
    }
    // Closes every backend error window shown, each by a click on its close button.
    void CloseErrorWindows() {
        for (int i = 0; i < 10; ++i) {
            menus::PlayFabErrorWindow* error = Shown<menus::PlayFabErrorWindow>();
            if (!error) return;
            engine::Button* close = nullptr;
            for (engine::Button* b : error->GetComponentsInChildren<engine::Button>())
                if (b != error->copyButton.get()) close = b;
            ASSERT_NE(close, nullptr);
            Click(close);
            Frames(10, app_testing::kFrame);
        }
    }
    static bool ShowsWaitingText(const std::string& text) {
        for (menus::WaitingWindowEntity* w : engine::FindObjectsOfType<menus::WaitingWindowEntity>())
            if (w->gameObject().activeInHierarchy() && w->waitingForText && w->waitingForText->text == text) return true;
        return false;
    }
};

TEST_F(RewardPagesMenu, ThePlayerOpensTheEventsAndMailboxPagesAndTheMailWindowOffline) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_TRUE(RunUntil([&] { return MenuReady() && WelcomeButtonTo("EventsPage") != nullptr; })) << "no welcome page" << Tail();
    Frames(40, app_testing::kFrame);  // the login function and the news answer
    // The offline sign-in's own errors (functions the offline backend does not know) first.
    ASSERT_NO_FATAL_FAILURE(CloseErrorWindows());
    ASSERT_EQ(Shown<menus::PlayFabErrorWindow>(), nullptr);
    log.Clear();

    // ---- EVENTS: the waiting text, then the backend's error window; the page stays empty
    Click(WelcomeButtonTo("EventsPage"));
    menus::EventPageModule* events = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
            events = Shown<menus::EventPageModule>();
            return events && log.ContainsSubstring("(GetEventsForPlayer) Couldnt parse FunctionResult") &&
                   Shown<menus::PlayFabErrorWindow>() != nullptr;
        },
        600))
        << "no events page with the backend's error" << Tail();
    EXPECT_EQ(frontend::PageContainer::instance()->headerText->text, "EVENTS");
    EXPECT_FALSE(events->limitedEventPlayer.has_value());
    EXPECT_TRUE(events->eventItemEntities.empty());
    EXPECT_EQ(events->eventName->text, "");
    EXPECT_EQ(log.CountSubstring("(PlayFabErrorWindow) Shown: (GetEventsForPlayer) Couldnt parse FunctionResult"), 1);
    // The error window closed by its button, then back to the welcome page.
    ASSERT_NO_FATAL_FAILURE(CloseErrorWindows());
    ASSERT_EQ(Shown<menus::PlayFabErrorWindow>(), nullptr);
    Click(frontend::PageContainer::instance()->backButton.get());
    ASSERT_TRUE(RunUntil([&] { return WelcomeButtonTo("MailboxPage") != nullptr; }, 400)) << "not back" << Tail();
    Frames(40, app_testing::kFrame);  // the cover lifted

    // ---- MAILBOX: no mail, no error
    log.Clear();
    Click(WelcomeButtonTo("MailboxPage"));
    menus::MailboxPageEntity* mailbox = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
            mailbox = Shown<menus::MailboxPageEntity>();
            return mailbox && !ShowsWaitingText("Fetching mails...") && !frontend::PageContainer::IsSpawningObject();
        },
        600))
        << "no mailbox page" << Tail();
    Frames(20, app_testing::kFrame);
    EXPECT_EQ(frontend::PageContainer::instance()->headerText->text, "MAIL");
    EXPECT_TRUE(mailbox->cachedPlayerMails.empty());
    ASSERT_NE(mailbox->NoMailText.get(), nullptr);
    EXPECT_TRUE(mailbox->NoMailText->activeInHierarchy());
    EXPECT_EQ(mailbox->NoMailText->GetComponent<engine::Text>()->text, "No mail");
    EXPECT_EQ(Shown<menus::PlayFabErrorWindow>(), nullptr);
    EXPECT_FALSE(log.ContainsSubstring("Couldnt parse FunctionResult")) << Tail();

    // ---- the header's MAIL button: the mailing window, with no mail to show
    engine::Button* mail = HeaderButton("MAIL");
    ASSERT_NE(mail, nullptr);
    Click(mail);
    menus::MailingWindow* window = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (window = Shown<menus::MailingWindow>()) != nullptr && !Shown<menus::WaitingWindowEntity>(); }, 400))
        << "no mailing window" << Tail();
    Frames(10, app_testing::kFrame);
    EXPECT_TRUE(window->cachedPlayerMails.empty());
    EXPECT_TRUE(window->selectedMailId.empty());
    EXPECT_EQ(log.CountSubstring("The mail tried to preview was null"), 1) << Tail();
    EXPECT_EQ(Shown<menus::PlayFabErrorWindow>(), nullptr);
    // One window at a time: a second press keeps the one shown.
    Click(mail);
    Frames(10, app_testing::kFrame);
    int shown = 0;
    for (menus::MailingWindow* w : engine::FindObjectsOfType<menus::MailingWindow>()) shown += w->gameObject().activeInHierarchy();
    EXPECT_EQ(shown, 1);
}

}  // namespace
