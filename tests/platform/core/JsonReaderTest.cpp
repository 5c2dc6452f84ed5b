// The JSON reader's tree, built in the same pass as its checks: the same tree as a plain parse for the
// bundled files, and nothing handed back for a text the checks refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/JsonReader.h"

namespace wf {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(JsonReader, BundledFilesReadIntoTheTreeAPlainParseBuilds) {
  const std::filesystem::path assets = std::filesystem::path(WF_SOURCE_DIR) / "assets";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string text = ReadFile(entry.path());
    nlohmann::json tree;
    JsonReadError error;
    ASSERT_TRUE(ReadJson(text, tree, error)) << error.jsonPath << ": " << error.message;
    EXPECT_EQ(tree, nlohmann::json::parse(text));
    ++files;
  }
  EXPECT_GT(files, 10) << "the bundled content was not found";
}

TEST(JsonReader, ARefusedTextLeavesTheTreeAsItWas) {
  const char* const refused[] = {
      R"({"a": [1, 2, {"b": true, "b": false}]})",  // a key twice, deep inside
      R"({"a": [1, 2, 1e400]})",                    // past a double
      R"({"a": [1, 2, 3]} trailing)",               // text after the value
      R"({"a": [1, 2, 3)",                          // cut short
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    nlohmann::json tree = {{"kept", 1}};
    JsonReadError error;
    EXPECT_FALSE(ReadJson(text, tree, error));
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(tree, (nlohmann::json{{"kept", 1}}));
  }
}

}  // namespace
}  // namespace wf
