// Files and command lines made to break the program: each ends in an error naming the file, the place
// and what was expected, with the documented exit code, and never in an abort or a hang.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::RunProgram;

class MalformedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: CTest runs these tests side by side.
    std::string pattern = (fs::path(testing::TempDir()) / "wf-malformed-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

TEST_F(MalformedInput, BadFilesAreCheckErrorsWithTheirPlace) {
  struct Case {
    const char* name;
    std::string file;  // written to a file of that name, unless "folder"
    std::string text;
    std::string message;  // expected in the output, after the file's path
  };
  // The 100,000 nested arrays are closed correctly, so only the depth is wrong; a reader that
  // recursed once per level could run out of stack. The case checks just the start of the long
  // place that is reported.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The expected places can be worked out from the text: the byte 0xFF is the 32nd of its line,
  // 1e400 is beyond the largest double at about 1.8e308, and the long file name is 300 + 5 = 305
  // bytes.
  const std::vector<Case> cases = {
      {"a byte that is not UTF-8", "utf.json", "{\"kind\": \"scene\", \"name\": \"Yard\xff\"}",
       ": malformed JSON at line 1, column 32: syntax error while parsing value - invalid string: ill-formed "
       "UTF-8 byte; last read: '\"Yard\\xFF'"},
      {"a number past a double", "number.json",
       R"({"kind": "scene", "objects": [{"name": "A", "x": 1e400}]})",
       ": /objects/0/x: the number 1e400 is out of range"},
      {"a key twice", "twice.json",
       R"({"kind": "scene", "name": "A", "objects": [{"name": "B", "name": "C"}]})",
       ": /objects/0/name: the key \"name\" appears twice in one object"},
      {"nesting without end", "deep.json", deep, ": /0/0/0/0/0/0/0/0/0/0"},
      {"a folder", "folder.json", "", ": is a folder, not a file"},
      {"a file name past 255 bytes", std::string(300, 'n') + ".json", "",
       ": cannot open the file: a name in the path is 305 bytes long (at most 255)"},
      {"an animation event no component has", "controller.json",
       R"({"kind": "asset", "type": "AnimatorController",
           "states": [{"name": "Bite", "length": 1, "events": [{"time": 0.5, "operation": "Bitee"}]}]})",
       ": /states/0/events/0/operation: no component type has an operation named \"Bitee\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (dir_ / c.file).string();
    // The long name is left unwritten because file systems commonly stop at 255 bytes; the check
    // then runs on a path that does not exist.
    if (c.file == "folder.json")
      fs::create_directory(path);
    else if (c.file.size() < 256)
      Write(c.file, c.text);
    ProgramResult r = RunProgram("check " + path);
    EXPECT_EQ(r.code, 1) << r.out;
    // Path and message are searched for as one string, so the place has to follow the path
    // directly.
    EXPECT_NE(r.out.find(path + c.message), std::string::npos) << r.out;
  }
}

TEST_F(MalformedInput, ASeedOutsideAScenariosRangeIsRefusedOnTheCommandLine) {
  const std::string scene = WF_SOURCE_DIR "/assets/scenes/Demo.json";
  // The values miss the range 0 to 2^63 - 1 or the form: -1 is below it, 9223372036854775808 is
  // 2^63, 18446744073709551616 is 2^64 and would wrap to 0 in 64 bits, and 12x has a stray letter
  // after a valid number.
  for (const char* seed : {"-1", "18446744073709551616", "9223372036854775808", "12x"}) {
    SCOPED_TRACE(seed);
    ProgramResult r = RunProgram(std::string("--seed ") + seed + " check " + scene);
    // Bad command-line input gives 2, where a bad file under check gives 1.
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(
        r.out.find(std::string("--seed: expected a whole number from 0 to 9223372036854775807, got ") + seed),
        std::string::npos)
        << r.out;
  }
  // The largest allowed value, 2^63 - 1, shows that the limit itself is included.
  ProgramResult r = RunProgram("--seed 9223372036854775807 check " + scene);
  EXPECT_EQ(r.code, 0) << r.out;
}

TEST_F(MalformedInput, AStoreWithAHandEditedValueExitsTwoAndStaysAsItWas) {
  const std::string store = (dir_ / "prefs.sqlite").string();
  // A throwaway scenario that writes the store, then a hand edit the game never makes.
  const std::string scenario =
      Write("coins.json", R"({"scene": "Demo", "until": 0.1, "prefs": {"TotalCoins": 7}})");
  // The first run has to succeed, since it creates the table the edit below changes.
  ProgramResult seeded = RunProgram("sim " + scenario + " --prefs " + store);
  ASSERT_EQ(seeded.code, 0) << seeded.out;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  // 4294967296 is 2^32, so its low 32 bits are zero and a store that cut it down would report 0
  // coins. The connection is closed before the bytes are taken, so the later comparison covers
  // only the second run.
  EXPECT_EQ(sqlite3_exec(db, "UPDATE preferences SET value = 4294967296", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::ifstream in(store, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  ProgramResult r = RunProgram("sim " + scenario + " --prefs " + store);
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("holds a value that is not a 32-bit integer"), std::string::npos) << r.out;
  std::ifstream after(store, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), before);
}

}  // namespace
}  // namespace wf
