// The include layers of src/ hold: every #include is an arrow of docs/layers.txt, the CMake layers link
// exactly what their folders may include, and neither the platform nor the front end names the game.
// The same checks run on small trees written here, one fault each, to show each one fails with a
// message that names the place.
#include "layers/LayerCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace wf::test {
namespace {

namespace fs = std::filesystem;

// The build passes this path in; `docs/layers.txt` and `src/` are both looked up below it, so the
// tests do not depend on the directory they are started from.
const fs::path kSource = WF_SOURCE_DIR;

// A file that cannot be opened gives an empty string and no error, so a caller that needs the file
// must check for empty text itself.
std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each finding gets a line break in front, so the result can follow a heading directly; an empty
// list adds nothing.
std::string Lines(const std::vector<std::string>& findings) {
  std::string out;
  for (const std::string& f : findings)
    out += "\n  " + f;
  return out;
}

// Parses the file again on each call and leaves errors() to the caller; of the tests on the real
// tree, the include test is the one that checks them.
LayerMatrix RealMatrix() {
  return LayerMatrix::Parse(Read(kSource / "docs/layers.txt"), "docs/layers.txt");
}

TEST(Layers, EveryIncludeOfSrcIsAnArrowOfTheMatrix) {
  const LayerMatrix matrix = RealMatrix();
  // Stops here on a parse mistake: include findings judged by a half-read matrix would hide the
  // real cause.
  ASSERT_TRUE(matrix.errors().empty()) << Lines(matrix.errors());
  const std::vector<std::string> findings = CheckIncludes(kSource / "src", matrix);
  EXPECT_TRUE(findings.empty()) << "forbidden includes:" << Lines(findings);
}

TEST(Layers, EachCMakeLayerLinksWhatItsFoldersMayIncludeAndNothingMore) {
  // This table lives in the build directory and is written by configure, so it shows the CMake
  // layers as of the last configure run, not as of the last edit.
  const std::string table = Read(fs::path(WF_BINARY_DIR) / "layers-linked.txt");
  ASSERT_FALSE(table.empty()) << "configure writes layers-linked.txt (cmake/Layers.cmake)";
  const std::vector<std::string> findings = CheckLinks(table, kSource / "src", RealMatrix());
  EXPECT_TRUE(findings.empty()) << "CMake layers and docs/layers.txt disagree:" << Lines(findings);
}

TEST(Layers, NeitherThePlatformNorTheFrontEndNamesAGameTypeOrField) {
  // The name checks below keep this test from passing for the wrong reason: if the collection came
  // back empty, CheckNoGameNames would have nothing to look for and would report nothing.
  const GameNames names = CollectGameNames(kSource / "src", RealMatrix());
  // The list comes from the game's own headers and descriptions; these are in it for sure.
  for (const char* type : {"LevelManager", "AIHealthManager", "GorillaAI", "AnimalSpawnManager", "States"})
    EXPECT_TRUE(names.types.count(type)) << type << " is missing from the game's types";
  for (const char* member : {"isAlive", "reward", "currentLevel", "UpdateLevel"})
    EXPECT_TRUE(names.members.count(member)) << member << " is missing from the game's fields";
  // The folder "platform" takes in the layers beneath it; the small trees expect findings in
  // src/platform/kit under the same argument.
  for (const char* folder : {"platform", "frontend"}) {
    const std::vector<std::string> findings = CheckNoGameNames(kSource / "src", folder, names);
    EXPECT_TRUE(findings.empty()) << "src/" << folder << " names the game:" << Lines(findings);
  }
}

// --- One fault per small tree ---------------------------------------------------------------------

const char* const kMatrix = R"(# a small tree
platform/core:
platform/kit:   platform/core
@engine = platform/core platform/kit
creatures:      @engine
level:          @engine creatures
@game = creatures level
main:           *
)";

// The links that match kMatrix. One layer may build several folders: game holds creatures and
// level, so the arrow from level to creatures stays inside it and needs no link. The folder main
// is absent because it has a CMakeLists.txt of its own.
const char* const kLinked =
    "core: src/platform/core | \n"
    "kit: src/platform/kit | core\n"
    "game: src/creatures src/level | core kit\n";

// Filled by position, so a case that expects link findings must also spell out matrix and linked,
// even when it keeps the defaults. The three lists of findings are compared whole, in order and
// word for word.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path under src/, text
  std::vector<std::string> includes;                       // what CheckIncludes reports
  std::vector<std::string> platformNames;                  // what CheckNoGameNames reports of src/platform
  const char* matrix = kMatrix;
  const char* linked = kLinked;
  std::vector<std::string> links = {};  // what CheckLinks reports
};

// The clean tree under every case, with near misses built in. Object.h quotes a field description
// in a comment, which must not count as the platform describing isAlive; the d.Field call in
// Health.cpp is what makes it a game name. Inner is nested in Health, so it is no type at
// namespace scope. The empty main/CMakeLists.txt marks main as a program.
const std::vector<std::pair<std::string, std::string>> kBase = {
    {"platform/core/Object.h",
     "#pragma once\n// Described like this: d.Field(\"isAlive\", ...).\nclass Object {};\n"},
    {"platform/kit/Seam.h",
     "#pragma once\n#include \"platform/core/Object.h\"\nclass Seam : public Object {};\n"},
    {"creatures/Health.h",
     "#pragma once\n#include \"platform/kit/Seam.h\"\nnamespace wf {\nclass Health : public Seam {\n  struct "
     "Inner {};\n};\n}  // namespace wf\n"},
    {"creatures/Health.cpp", "#include \"creatures/Health.h\"\nvoid D() { d.Field(\"isAlive\", 0); }\n"},
    {"level/Level.h", "#pragma once\n#include \"creatures/Health.h\"\nclass Level {};\n"},
    {"main/main.cpp", "#include \"level/Level.h\"\n#include \"platform/kit/Seam.h\"\n"},
    {"main/CMakeLists.txt", ""},
};

// Line numbers in the messages count every line of the matrix text, comments included: the
// creatures line is number 5 because the "# a small tree" line is number 1. A folder without a
// line gets one finding in place of one per include, so bot/Bot.cpp including level/Level.h adds
// nothing more. A missing link is reported for each folder that may use it: leaving kit out of
// game gives one finding for creatures and one for level.
const Case kCases[] = {
    {"ACleanTreePasses", {}, {}, {}},
    {"AnIncludeAgainstTheArrow",
     {{"creatures/Wave.cpp", "#include \"creatures/Health.h\"\n#include \"level/Level.h\"\n"}},
     {"src/creatures/Wave.cpp:2: #include \"level/Level.h\": creatures -> level is not an arrow of "
      "layers.txt (line 5: \"creatures:      @engine\")"},
     {}},
    {"APlatformLayerIncludingALayerItDoesNotSee",
     {{"platform/core/Time.h", "#pragma once\n#include \"platform/kit/Seam.h\"\n"}},
     {"src/platform/core/Time.h:2: #include \"platform/kit/Seam.h\": platform/core -> platform/kit is not an "
      "arrow of layers.txt (line 2: \"platform/core:\")"},
     {}},
    {"AnIncludeOfNoFile",
     {{"level/Level.cpp", "#include \"Level.h\"\n"}},
     {"src/level/Level.cpp:1: #include \"Level.h\": names no file of src/ (write includes from src/, as "
      "\"platform/core/World.h\")"},
     {}},
    {"AFolderWithoutALine",
     {{"combat/Gun.h", "#pragma once\n"}},
     {"src/combat/ has no line in layers.txt: give it one, below the folders it includes"},
     {},
     kMatrix,
     kLinked,
     {"src/combat/ holds sources but no CMake layer builds it (wf_layer DIR)"}},
    {"APlatformIdentifierNamingAGameType",
     {{"platform/kit/Finder.cpp",
       "// Health is named in this comment only: fine.\nvoid F() {\n  Find<Health>();\n}\n"}},
     {},
     {"src/platform/kit/Finder.cpp:3: names the game type Health; reach the game through a seam declared on "
      "this side"}},
    {"APlatformStringNamingAGameTypeOrField",
     {{"platform/kit/Reader.cpp",
       "auto a = \"read Health.health\";\nauto b = \"isAlive\";\nauto c = \"is alive\";\nauto d = "
       "\"Inner\";\n"}},
     {},
     {"src/platform/kit/Reader.cpp:1: the string \"read Health.health\" names the game type Health",
      "src/platform/kit/Reader.cpp:2: the string \"isAlive\" names the game field isAlive"}},
    {"ALayerLinkingWhatItsFoldersMayNotInclude",
     {},
     {},
     {},
     kMatrix,
     "core: src/platform/core | kit\nkit: src/platform/kit | core\ngame: src/creatures src/level | core "
     "kit\n",
     {"CMake layer core links kit (platform/kit), but layers.txt lets none of its folders include those"}},
    {"AnArrowItsLayerDoesNotLink",
     {},
     {},
     {},
     kMatrix,
     "core: src/platform/core | \nkit: src/platform/kit | core\ngame: src/creatures src/level | core\n",
     {"layers.txt lets creatures include platform/kit, but CMake layer game does not link kit: add it to the "
      "layer's DEPS or take it off the line",
      "layers.txt lets level include platform/kit, but CMake layer game does not link kit: add it to the "
      "layer's DEPS or take it off the line"}},
    {"AFolderNoLayerBuilds",
     {{"bot/Bot.cpp", "#include \"level/Level.h\"\n"}},
     {"src/bot/ has no line in layers.txt: give it one, below the folders it includes"},
     {},
     kMatrix,
     kLinked,
     {"src/bot/ holds sources but no CMake layer builds it (wf_layer DIR)"}},
};

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class LayerCheck : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // The process id and the case name give each tree its own directory, so cases running in
    // parallel processes do not write into each other's files.
    root_ = fs::temp_directory_path() / ("wf-layers-" + std::to_string(getpid()) + "-" + GetParam().name);
    // Clears what an aborted run may have left under the same name; a stray source file there
    // would add findings.
    fs::remove_all(root_);
    auto files = kBase;
    // The case's files come after the base, so one with the same path would replace the base file
    // when it is written.
    files.insert(files.end(), GetParam().files.begin(), GetParam().files.end());
    for (const auto& [path, text] : files) {
      // An ofstream does not create folders, so the parent must exist before the file is opened.
      fs::create_directories((root_ / "src" / path).parent_path());
      // The temporary stream closes at the end of this statement, so the text is on disk before a
      // check reads it. An empty text still creates the file, which main/CMakeLists.txt relies on.
      std::ofstream(root_ / "src" / path) << text;
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_P(LayerCheck, ReportsEachFaultWithItsPlace) {
  const Case& c = GetParam();
  const LayerMatrix matrix = LayerMatrix::Parse(c.matrix, "layers.txt");
  const fs::path src = root_ / "src";
  // All three checks run on every case, so a fault must raise its own findings and leave the other
  // lists exactly as the case states, mostly empty.
  EXPECT_EQ(CheckIncludes(src, matrix), c.includes);
  EXPECT_EQ(CheckLinks(c.linked, src, matrix), c.links);
  EXPECT_EQ(CheckNoGameNames(src, "platform", CollectGameNames(src, matrix)), c.platformNames);
}

INSTANTIATE_TEST_SUITE_P(SmallTrees, LayerCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs each name to be unique; the same name is also part of the
                           // directory made in SetUp.
                           return std::string(info.param.name);
                         });

TEST(LayerMatrix, MistakesInTheFileAreReportedWithTheirLine) {
  const LayerMatrix matrix = LayerMatrix::Parse(
      "platform/core:\nlevel: platform/core creatures\ncreatures platform/core\nscene: @game\nlevel: *\n",
      "m.txt");
  const std::vector<std::string> expected = {
      "m.txt line 2: 'creatures' has no line above; a folder may include only folders listed above it",
      "m.txt line 3: a line reads 'folder: folders it may include'",
      "m.txt line 4: no group @game is defined above",
      "m.txt line 5: 'level' has a line already",
  };
  EXPECT_EQ(matrix.errors(), expected);
  EXPECT_TRUE(matrix.Allows("level", "platform/core"));
  EXPECT_FALSE(matrix.Allows("platform/core", "level"));
}

// Paths under platform keep two parts, others keep one: "platform/core/detail/Inline.h" gives
// "platform/core", while "frontend/detail/Gl.h" gives "frontend".
TEST(LayerMatrix, FolderOfAPathIsItsTopFolderOrItsPlatformLayer) {
  const std::pair<const char*, const char*> cases[] = {
      {"platform/core/detail/Inline.h", "platform/core"},
      {"platform/kit/WeaponHolder.h", "platform/kit"},
      {"level/LevelManager.h", "level"},
      {"frontend/detail/Gl.h", "frontend"},
      {"Loose.h", ""},
  };
  for (const auto& [path, folder] : cases)
    EXPECT_EQ(FolderOf(path), folder) << path;
}

}  // namespace
}  // namespace wf::test
