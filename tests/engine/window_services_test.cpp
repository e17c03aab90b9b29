// Clipboard and web addresses through the recording services (no window).

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "engine/render/window_services.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

class WindowServicesTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto r = std::make_unique<RecordingWindowServices>();
        // Taken before the move below, which hands ownership to WindowServices; rec only observes.
        rec = r.get();
        WindowServices::Install(std::move(r));
    }
    void TearDown() override {
        // Takes the recorder out again so that it doesn't stay installed for later tests; rec must
        // not be used after this.
        WindowServices::Install(nullptr);
        EngineTest::TearDown();
    }
    RecordingWindowServices* rec = nullptr;
};

TEST_F(WindowServicesTest, ClipboardKeepsTheLastText) {
    EXPECT_EQ(Clipboard::GetText(), "");
    Clipboard::SetText("ROOM-42");
    Clipboard::SetText("ROOM-43");
    EXPECT_EQ(Clipboard::GetText(), "ROOM-43");
}

TEST_F(WindowServicesTest, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opened;
    };
    // The accepted rows show that http and https pass whatever the case of the scheme. The refused
    // ones cover other schemes, a missing host, a space in the host, an empty string and a missing
    // scheme.
    const Case cases[] = {
        {"https://example.com/news?id=3", true},
        {"HTTP://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"steam://run/1", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.com", false},
        {"", false},
        {"example.com", false},
    };
    for (const Case& c : cases) {
        // The recorder and the log are emptied per case, so the counts below belong to one
        // address.
        rec->openedUrls.clear();
        log.Clear();
        Application::OpenURL(c.url);
        EXPECT_EQ(rec->openedUrls.size(), c.opened ? 1u : 0u) << c.url;
        EXPECT_EQ(log.Count(LogType::Warning), c.opened ? 0 : 1) << c.url;
    }
}

}  // namespace
