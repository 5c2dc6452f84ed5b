// The debug log's line store.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/LogSink.h"

namespace wf {
namespace {

TEST(LogSink, CapacityOfOneKeepsOneLine) {
  LogSink log;
  log.SetCapacity(1);
  for (int i = 0; i < 5; ++i)
    log.Write("line " + std::to_string(i), 0);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace wf
