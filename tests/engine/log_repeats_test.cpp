/*
 * Logs a mix of repeated and single entries while stderr is captured, then compares the whole text
 * and the number of callback calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log.hpp"
#include "support/log_capture.hpp"

namespace {

// Repeated warnings reach stderr once each, then once more with their count; callbacks and
// other entry types are untouched.
TEST(LogRepeats, ARepeatedWarningIsWrittenOnceAndItsCountAtTheEnd) {
    const bool wasWriting = engine::Debug::WritesToStderr();
    // The global log settings are changed for this test and put back before the checks, so a
    // failed check cannot leave them altered.
    engine::Debug::SetWriteToStderr(true);
    int seen = 0;
    const int id = engine::Debug::AddLogCallback([&seen](const std::string&, const std::string&, engine::LogType) { ++seen; });
    engine::Debug::CollapseRepeatedWarnings(true);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) engine::Debug::LogWarning("Entity has no IdentityType assigned: Hole");
    engine::Debug::LogWarning("Said once");
    engine::Debug::LogError("An error");
    engine::Debug::LogError("An error");
    // Has to run before the capture ends, as it is what writes the line with the count.
    engine::Debug::SayRepeatedWarnings();
    const std::string err = testing::internal::GetCapturedStderr();
    engine::Debug::CollapseRepeatedWarnings(false);
    engine::Debug::RemoveLogCallback(id);
    engine::Debug::SetWriteToStderr(wasWriting);
    // "Said once" gets no closing count, and the repeated error is written both times.
    EXPECT_EQ(err,
              "[Warning] Entity has no IdentityType assigned: Hole\n"
              "[Warning] Said once\n"
              "[Error] An error\n"
              "[Error] An error\n"
              "[Warning] Entity has no IdentityType assigned: Hole (said 5 times)\n");
    // Five equal warnings, one other and two errors: collapsing affects stderr and not the
    // callbacks.
    EXPECT_EQ(seen, 8);
}

}  // namespace
