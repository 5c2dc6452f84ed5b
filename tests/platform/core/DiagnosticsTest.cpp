/*
 * Passes text through Diagnostics::Error and checks that valid UTF-8 comes back unchanged, while
 * each byte of a malformed sequence becomes a visible \xNN escape.
 */
#include "platform/core/Diagnostics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace wf {
namespace {

TEST(Diagnostics, MessagesKeepWellFormedUtf8AndSpellOutEveryOtherByte) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // The last three decode to forbidden values: C0 AF is 0x2F in two bytes where one suffices, ED
  // A0 80 is U+D800, and F4 90 80 80 is U+110000, one past the limit.
  const Case cases[] = {
      {"plain and multi-byte text", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x92",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x92"},
      {"a lone byte past 0x7f", "Yard\xff.json", "Yard\\xFF.json"},
      {"a sequence cut short at the end", "a\xe2\x82", "a\\xE2\\x82"},
      {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"a surrogate half", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Diagnostics diagnostics;
    // The same bytes go in as message and file, since both must be escaped.
    diagnostics.Error(c.in, "", c.in);
    EXPECT_EQ(diagnostics.errors()[0].message, c.out);
    EXPECT_EQ(diagnostics.errors()[0].file, c.out);
    // Whatever came in, the message writes as JSON (the scenario runner's error lines).
    EXPECT_NO_THROW(nlohmann::json(diagnostics.ToString()).dump());
  }
}

}  // namespace
}  // namespace wf
