// LayerCheck: reads docs/layers.txt (which folder of src/ may include which) and checks a source tree
// against it: every #include "..." is an allowed arrow, every CMake layer links only what its folders
// may include, and nothing in the platform or the front end names a game type or field. Each check returns
// its findings as one line each, naming the file (and line) and what is wrong; an empty list is a pass.
//
// Used by LayerCheckTest on the real tree and on small trees written by the test.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wf::test {

class LayerMatrix {
 public:
  struct Line {
    std::string folder;
    std::set<std::string> sees;  // folders it may include besides its own
    std::string text;            // the line as written, for messages
    int number = 0;
  };

  // `name` is how messages call the file ("docs/layers.txt"). Mistakes in the file land in errors().
  static LayerMatrix Parse(const std::string& text, const std::string& name);

  const std::vector<Line>& lines() const { return lines_; }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::string& name() const { return name_; }
  const Line* Find(const std::string& folder) const;
  // The folders of a group ("game" for @game), empty when it is not defined.
  std::set<std::string> Group(const std::string& group) const;
  bool Allows(const std::string& from, const std::string& to) const;

 private:
  std::string name_;
  std::vector<Line> lines_;
  std::map<std::string, std::set<std::string>> groups_;
  std::vector<std::string> errors_;
};

// The layer folder a path under src/ belongs to: "platform/core/detail/X.h" -> "platform/core",
// "level/LevelManager.h" -> "level"; empty for a file directly under src/.
std::string FolderOf(const std::string& srcRelativePath);

// Every #include "..." of the .h and .cpp files under `src`, against the matrix.
std::vector<std::string> CheckIncludes(const std::filesystem::path& src, const LayerMatrix& matrix);

// The CMake layers as configure wrote them (one "name: src/dir ... | dep ..." line each) against the
// matrix: every folder with sources is built by one layer (or is a program with its own CMakeLists.txt),
// a layer links only layers its folders may include, and what its folders may include it links.
std::vector<std::string> CheckLinks(const std::string& layerTable, const std::filesystem::path& src,
                                    const LayerMatrix& matrix);

// The names of the game (the @game folders): types defined at namespace scope in their headers, and
// the fields and operations their components describe that are no word of the platform's own (no field
// it describes, no identifier of its code).
struct GameNames {
  std::set<std::string> types;
  std::set<std::string> members;
};
GameNames CollectGameNames(const std::filesystem::path& src, const LayerMatrix& matrix);

// Code and string literals (not comments) of every file under src/<folder> (the platform, the front
// end): no identifier is a game type, no string mentions one, and no string that reads as a field path
// ("isAlive", "health.isAlive") names a game field.
std::vector<std::string> CheckNoGameNames(const std::filesystem::path& src, const std::string& folder,
                                          const GameNames& names);

}  // namespace wf::test
