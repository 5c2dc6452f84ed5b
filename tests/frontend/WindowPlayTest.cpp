// The window tests' own runner (support/WindowPlay.h) where it decides a test's outcome by itself: a
// program that gives up before its window shows fails the test with what the program said, rather than
// leaving the caller to skip it as a machine without a display.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/core/JsonCodec.h"
#include "support/WindowPlay.h"
#include "support/Windows.h"

namespace wf {
namespace {

TEST(WindowPlay, AProgramThatEndsBeforeItsWindowShowsFailsTheTestWithItsOutput) {
  // The program refuses a script whose scene is not in the build list, before it opens a window.
  test::WindowPlay play("refused", Json{{"scene", "NoSuchScene"}, {"until", 3}, {"steps", Json::array()}});
  bool started = true;
  std::string why;
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    started = play.Start(why);
  }
  if (why == "xvfb-run did not start") WF_SKIP_WITHOUT_WINDOW(why);
  EXPECT_FALSE(started);
  EXPECT_EQ(why, "the program ended before its window showed");
  ASSERT_EQ(failures.size(), 1) << why;
  const std::string message = failures.GetTestPartResult(0).message();
  EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
  EXPECT_NE(message.find("the program ended before its window showed"), std::string::npos) << message;
  EXPECT_NE(message.find("no scene 'NoSuchScene' in the build list"), std::string::npos)
      << "the program's own words are in the failure:\n"
      << message;
}

}  // namespace
}  // namespace wf
