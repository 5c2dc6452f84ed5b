/*
 * Checks a source tree against a written matrix of which folder may include which, and returns the
 * breaches as lines of text, so an empty list means nothing was found. LayerMatrix::Parse turns
 * the matrix text into ordered lines and groups, gathering its errors in the matrix instead of
 * throwing. CheckIncludes then holds the #include lines against it, and CheckLinks the table of
 * CMake layers. CollectGameNames tokenizes the folders of the "game" group, and its result is what
 * CheckNoGameNames looks for in another folder. FolderOf gives the include and link checks the
 * same folder names that the matrix uses as keys.
 */
#include "layers/LayerCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

namespace wf::test {

namespace fs = std::filesystem;

namespace {

// A file that can't be opened comes back as an empty string, the same as an empty file, so the
// checks see no includes and no tokens in it.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on runs of whitespace, so no word is ever empty; LayerMatrix::Parse relies on that when
// it looks at item[0].
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;)
    out.push_back(word);
  return out;
}

// Stripping '\r' as well lets text with CRLF line ends parse like any other. Blank text returns
// early because substr would throw on a start of npos.
std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// A set iterates in sorted order, so the same items give the same message text on each run.
std::string Join(const std::set<std::string>& items) {
  std::string out;
  for (const std::string& item : items)
    out += (out.empty() ? "" : " ") + item;
  return out;
}

// The comparison is exact and case-sensitive: a file with another extension, such as .hpp or .inl,
// is passed over by every check here.
bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp";
}

// Source files under `root`, sorted, so findings come in a stable order.
std::vector<fs::path> SourcesUnder(const fs::path& root) {
  std::vector<fs::path> out;
  // recursive_directory_iterator would throw on a missing directory; a folder that is named but
  // absent simply has no sources.
  if (!fs::is_directory(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && IsSource(entry.path())) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// generic_string writes '/' on every platform, which FolderOf needs to find the folder part.
std::string Relative(const fs::path& path, const fs::path& src) {
  return fs::relative(path, src).generic_string();
}

// --- A small C++ tokenizer: identifiers, string literals and punctuation, comments dropped ---------

struct Token {
  // Numbers and character literals have no kind, as they give no token. A kPunct is one character,
  // so "::" arrives as two ":" tokens.
  enum Kind { kIdentifier, kString, kPunct } kind;
  std::string text;
  // Counted from 1; for a raw string over several lines it is the line where the literal starts.
  int line;
};

// One pass over the text, where the order of the branches matters: comments are taken before '/'
// can become punctuation, and raw strings before 'R' can become an identifier. For example,
// d.Field("hp", 3) gives d . Field ( hp , ) with the number dropped.
std::vector<Token> Tokenize(const std::string& code) {
  std::vector<Token> out;
  int line = 1;
  const size_t n = code.size();
  size_t i = 0;
  bool lineStart = true;  // only blanks since the last newline
  while (i < n) {
    const char c = code[i];
    if (c == '\n') {
      ++line, ++i, lineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      // Blanks leave lineStart as it is, so an indented #include is still seen as a directive.
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && code[i + 1] == '/') {
      // Stops on the newline, not past it, so that the branch at the top of the loop counts the
      // line.
      while (i < n && code[i] != '\n')
        ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && code[i + 1] == '*') {
      i += 2;
      // Newlines inside a block comment are counted here, since the newline branch never sees
      // them; without this the tokens after it would carry too low a line.
      while (i + 1 < n && !(code[i] == '*' && code[i + 1] == '/'))
        line += code[i++] == '\n';
      i += 2;
      continue;
    }
    // An #include line names a file, checked by the include rule; other directives are code.
    if (c == '#' && lineStart) {
      // Blanks may stand between '#' and the word, as in "#  include". For other directives i has
      // not moved, so '#' and what follows become ordinary tokens.
      size_t j = i + 1;
      while (j < n && (code[j] == ' ' || code[j] == '\t'))
        ++j;
      if (code.compare(j, 7, "include") == 0) {
        while (i < n && code[i] != '\n')
          ++i;
        continue;
      }
    }
    lineStart = false;
    if (c == 'R' && i + 1 < n && code[i + 1] == '"') {
      // The text between the quote and '(' is the delimiter and has to come back at the end:
      // R"re(x)re" is closed by )re" and has the body x. Quotes and backslashes within the body
      // therefore need no handling.
      const size_t open = code.find('(', i + 2);
      const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
      const size_t end = code.find(close, open);
      const std::string body = code.substr(open + 1, end - open - 1);
      out.push_back({Token::kString, body, line});
      // Added after the token is pushed, so the token keeps its first line and the code that
      // follows gets the right one.
      line += static_cast<int>(std::count(body.begin(), body.end(), '\n'));
      i = end == std::string::npos ? n : end + close.size();
      continue;
    }
    if (c == '"' || (c == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1]))))) {
      std::string body;
      size_t j = i + 1;
      while (j < n && code[j] != c && code[j] != '\n') {
        // A backslash takes the next character along, so an escaped quote doesn't end the literal.
        // Both characters stay in the body, which is the source spelling and not the value at run
        // time.
        if (code[j] == '\\' && j + 1 < n) body += code[j++];
        body += code[j++];
      }
      // A character literal is consumed without a token; otherwise '{' would upset the brace count
      // in CollectTypes and '"' would open a string.
      if (c == '"') out.push_back({Token::kString, body, line});
      i = j + 1;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < n && (std::isalnum(static_cast<unsigned char>(code[j])) || code[j] == '_'))
        ++j;
      out.push_back({Token::kIdentifier, code.substr(i, j - i), line});
      i = j;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // Takes in suffixes, hex digits and digit separators, so that 0x1F or 1'000 leaves no stray
      // identifier or quote behind.
      while (i < n &&
             (std::isalnum(static_cast<unsigned char>(code[i])) || code[i] == '.' || code[i] == '\''))
        ++i;
      continue;
    }
    out.push_back({Token::kPunct, std::string(1, c), line});
    ++i;
  }
  return out;
}

// An index past the end is simply no match, so callers can look ahead without checking the size.
// With no text given, any token of the kind matches.
bool Is(const std::vector<Token>& tokens, size_t i, Token::Kind kind, const char* text = nullptr) {
  return i < tokens.size() && tokens[i].kind == kind && (!text || tokens[i].text == text);
}

// Types defined at namespace scope: class/struct/enum definitions and using aliases.
void CollectTypes(const std::vector<Token>& tokens, std::set<std::string>& types) {
  std::vector<bool> braces;  // one entry per open brace: true for a namespace's (or extern "C")
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Token::kPunct && t.text == "{") {
      // Walks back over names and colons to see whether "namespace" introduces this brace. In
      // namespace wf::test { it passes test, two colons and wf, then stops. A class or function
      // body meets some other token first and counts as no namespace.
      size_t back = i;
      while (back > 0 &&
             (Is(tokens, back - 1, Token::kIdentifier) || Is(tokens, back - 1, Token::kPunct, ":")) &&
             tokens[back - 1].text != "namespace")
        --back;
      const bool ns = (back > 0 && tokens[back - 1].text == "namespace") ||
                      (i >= 2 && Is(tokens, i - 1, Token::kString) && tokens[i - 2].text == "extern");
      braces.push_back(ns);
      continue;
    }
    if (t.kind == Token::kPunct && t.text == "}") {
      // The check keeps unbalanced input from popping an empty stack.
      if (!braces.empty()) braces.pop_back();
      continue;
    }
    // One open brace that isn't a namespace's is enough to skip the token, so nested types and
    // anything local to a function are left out. With no brace open the test holds, so global
    // types count too.
    if (t.kind != Token::kIdentifier || !std::all_of(braces.begin(), braces.end(), [](bool b) { return b; }))
      continue;
    if (t.text == "class" || t.text == "struct" || t.text == "enum") {
      size_t j = i + 1;
      if (t.text == "enum" &&
          (Is(tokens, j, Token::kIdentifier, "class") || Is(tokens, j, Token::kIdentifier, "struct")))
        ++j;
      // An unnamed enum or struct has nothing to collect.
      if (!Is(tokens, j, Token::kIdentifier)) continue;
      const std::string name = tokens[j].text;
      size_t k = j + 1;
      if (Is(tokens, k, Token::kIdentifier, "final")) ++k;
      // Only a body or a base list marks a definition. A forward declaration such as class World;
      // and a template parameter such as class T> are followed by something else and are not
      // taken.
      if (Is(tokens, k, Token::kPunct, "{") || Is(tokens, k, Token::kPunct, ":")) types.insert(name);
    } else if (t.text == "using" && Is(tokens, i + 1, Token::kIdentifier) &&
               Is(tokens, i + 2, Token::kPunct, "=")) {
      // The "=" required after the name leaves out using namespace x and using a::b.
      types.insert(tokens[i + 1].text);
    }
  }
}

// Names a type describes to the registry, in code (not in comments): d.Field("name", ...),
// d.ReadOnly(...), d.Operation(...), d.Property<T>(...).
void CollectDescribed(const std::vector<Token>& tokens, std::set<std::string>& names) {
  // Matched by the bare function name, whatever object it is called on.
  static const std::set<std::string> kDescribers = {"Field", "ReadOnly", "Operation", "Property"};
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::kIdentifier || !kDescribers.count(tokens[i].text)) continue;
    size_t j = i + 1;
    if (Is(tokens, j, Token::kPunct, "<")) {
      // Skips the template arguments by depth. In Property<std::vector<int>>("x") the closing >>
      // is two tokens, so depth runs 1, 2, 1, 0 and j ends just before the parenthesis.
      for (int depth = 0; j < tokens.size(); ++j) {
        if (tokens[j].text == "<") ++depth;
        if (tokens[j].text == ">" && --depth == 0) break;
      }
      ++j;
    }
    // Only a literal as the first argument counts; a declaration of Field or a name passed in a
    // variable adds nothing.
    if (Is(tokens, j, Token::kPunct, "(") && Is(tokens, j + 1, Token::kString))
      names.insert(tokens[j + 1].text);
  }
}

}  // namespace

// --- The matrix ---------------------------------------------------------------------------------------

LayerMatrix LayerMatrix::Parse(const std::string& text, const std::string& name) {
  // Reads top to bottom in a single pass. Since a line can name only folders already listed, the
  // allowed includes can't form a cycle. An error is recorded and reading goes on, so one parse
  // reports them all.
  LayerMatrix m;
  m.name_ = name;
  std::set<std::string> above;  // folders with a line so far
  std::istringstream in(text);
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    // Counted before comments and blank lines are skipped, so messages give the line of the text
    // as written.
    ++number;
    const std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    const std::string where = fmt::format("{} line {}: ", name, number);
    // The right-hand side: folders above, @groups and "*".
    auto resolve = [&](const std::string& items, std::set<std::string>& out) {
      // Groups are expanded where they are used, so a group built from groups is stored flat. "*"
      // means the folders above this very line, and so covers more the further down it stands. A
      // bad item is reported and left out while the others on the line still count.
      for (const std::string& item : Words(items)) {
        if (item == "*") {
          out.insert(above.begin(), above.end());
        } else if (item[0] == '@') {
          auto group = m.groups_.find(item.substr(1));
          if (group == m.groups_.end())
            m.errors_.push_back(fmt::format("{}no group {} is defined above", where, item));
          else
            out.insert(group->second.begin(), group->second.end());
        } else if (!above.count(item)) {
          m.errors_.push_back(fmt::format(
              "{}'{}' has no line above; a folder may include only folders listed above it", where, item));
        } else {
          out.insert(item);
        }
      }
    };
    if (line[0] == '@') {
      const auto eq = line.find('=');
      if (eq == std::string::npos) {
        m.errors_.push_back(where + "a group reads '@name = folders'");
        continue;
      }
      std::set<std::string> members;
      resolve(line.substr(eq + 1), members);
      // Stored only after its items are resolved, so a group can't name itself. For "@game = a b",
      // eq is 6 and the five characters after '@' trim to "game".
      m.groups_[Trim(line.substr(1, eq - 1))] = members;
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      m.errors_.push_back(where + "a line reads 'folder: folders it may include'");
      continue;
    }
    Line entry;
    entry.folder = Trim(line.substr(0, colon));
    entry.text = line;
    entry.number = number;
    // The first line for a folder stands; a second one is reported and dropped.
    if (above.count(entry.folder)) {
      m.errors_.push_back(fmt::format("{}'{}' has a line already", where, entry.folder));
      continue;
    }
    resolve(line.substr(colon + 1), entry.sees);
    entry.sees.erase(entry.folder);
    // Must follow resolve: that way "*" doesn't take in the folder itself, and a folder listing
    // itself is reported as having no line above.
    above.insert(entry.folder);
    m.lines_.push_back(std::move(entry));
  }
  return m;
}

// The pointer leads into lines_, so it is good only while the matrix lives unchanged. Null means
// the folder has no line.
const LayerMatrix::Line* LayerMatrix::Find(const std::string& folder) const {
  for (const Line& line : lines_)
    if (line.folder == folder) return &line;
  return nullptr;
}

// The name comes without its '@'. An unknown group is an empty set, so a matrix without @game
// makes CollectGameNames gather nothing.
std::set<std::string> LayerMatrix::Group(const std::string& group) const {
  auto it = groups_.find(group);
  return it == groups_.end() ? std::set<std::string>{} : it->second;
}

// Permission isn't transitive: if a lists b and b lists c, a may include c only when its own line
// says so. A folder without a line may include only itself.
bool LayerMatrix::Allows(const std::string& from, const std::string& to) const {
  if (from == to) return true;
  const Line* line = Find(from);
  return line && line->sees.count(to);
}

// Folders are one level deep, except under platform, where they are two: "frontend/UiPainter.h"
// gives "frontend" and "platform/core/World.h" gives "platform/core". Files directly in src/ or in
// platform/ belong to no folder and give "".
std::string FolderOf(const std::string& path) {
  const auto slash = path.find('/');
  if (slash == std::string::npos) return "";
  std::string first = path.substr(0, slash);
  if (first != "platform") return first;
  const auto second = path.find('/', slash + 1);
  return second == std::string::npos ? "" : path.substr(0, second);
}

// --- Includes -------------------------------------------------------------------------------------------

std::vector<std::string> CheckIncludes(const fs::path& src, const LayerMatrix& matrix) {
  // Matches raw lines, because Tokenize drops includes. Only the quoted form is checked; <...>
  // headers are ignored.
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> findings;
  std::set<std::string> unplaced;  // folders reported as having no line, once each
  for (const fs::path& file : SourcesUnder(src)) {
    const std::string path = Relative(file, src);
    const std::string from = FolderOf(path);
    if (from.empty()) {
      findings.push_back(
          fmt::format("src/{}: lies in no folder of src/; put it in the folder of its layer", path));
      continue;
    }
    const LayerMatrix::Line* line = matrix.Find(from);
    if (!line) {
      if (unplaced.insert(from).second)
        findings.push_back(fmt::format(
            "src/{}/ has no line in {}: give it one, below the folders it includes", from, matrix.name()));
      continue;
    }
    std::istringstream in(ReadFile(file));
    int number = 0;
    for (std::string text; std::getline(in, text);) {
      ++number;
      std::smatch match;
      if (!std::regex_search(text, match, kInclude)) continue;
      const std::string included = match[1].str();
      const std::string where = fmt::format("src/{}:{}: #include \"{}\": ", path, number, included);
      // Resolved from src/ alone, so a header named relative to the including file is reported
      // even if a compiler would find it.
      if (!fs::is_regular_file(src / included)) {
        findings.push_back(where +
                           "names no file of src/ (write includes from src/, as \"platform/core/World.h\")");
        continue;
      }
      const std::string to = FolderOf(included);
      if (!matrix.Allows(from, to))
        findings.push_back(fmt::format("{}{} -> {} is not an arrow of {} (line {}: \"{}\")", where, from, to,
                                       matrix.name(), line->number, line->text));
    }
  }
  return findings;
}

// --- CMake layers -------------------------------------------------------------------------------------

std::vector<std::string> CheckLinks(const std::string& layerTable, const fs::path& src,
                                    const LayerMatrix& matrix) {
  // One line of the table reads "name: folders | layers it links". For example, "core:
  // src/platform/core | base" gives the folder platform/core and the dep base. A line lacking
  // either mark is skipped.
  struct Layer {
    std::vector<std::string> folders;
    std::vector<std::string> deps;
  };
  std::map<std::string, Layer> layers;
  std::map<std::string, std::string> owner;  // folder -> layer
  std::vector<std::string> findings;
  std::istringstream in(layerTable);
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    const auto bar = line.find('|');
    if (colon == std::string::npos || bar == std::string::npos) continue;
    const std::string name = Trim(line.substr(0, colon));
    Layer& layer = layers[name];
    for (const std::string& dir : Words(line.substr(colon + 1, bar - colon - 1))) {
      // Looks for "src/" only at the very start, and cuts it to get the form the matrix uses.
      const std::string folder = dir.rfind("src/", 0) == 0 ? dir.substr(4) : dir;
      layer.folders.push_back(folder);
      // emplace keeps the first owner, so the link checks below count the folder as that layer's.
      if (!owner.emplace(folder, name).second)
        findings.push_back(
            fmt::format("src/{}/ is built by two CMake layers, {} and {}", folder, owner[folder], name));
      if (!matrix.Find(folder))
        findings.push_back(fmt::format("CMake layer {} builds src/{}/, which has no line in {}", name, folder,
                                       matrix.name()));
    }
    layer.deps = Words(line.substr(bar + 1));
  }
  // Stops here with one finding, as every folder would otherwise be reported as unbuilt.
  if (layers.empty()) return {"the CMake layer table is empty: configure writes it (cmake/Layers.cmake)"};

  // Every folder holding sources is built by a layer, or is a program with its own CMakeLists.txt.
  std::set<std::string> folders;
  for (const fs::path& file : SourcesUnder(src))
    folders.insert(FolderOf(Relative(file, src)));
  // Files in no folder give an empty name; CheckIncludes reports those.
  for (const std::string& folder : folders)
    if (!folder.empty() && !owner.count(folder) && !fs::exists(src / folder / "CMakeLists.txt"))
      findings.push_back(
          fmt::format("src/{}/ holds sources but no CMake layer builds it (wf_layer DIR)", folder));

  // Everything a layer reaches through its links, directly or through other layers. The seen set
  // ends the walk even when links form a cycle. An unknown name is kept but not followed, and
  // testing count first keeps layers[next] from adding an entry for it.
  auto closure = [&](const std::string& start) {
    std::set<std::string> seen;
    std::vector<std::string> pending = layers[start].deps;
    while (!pending.empty()) {
      const std::string next = pending.back();
      pending.pop_back();
      if (!seen.insert(next).second || !layers.count(next)) continue;
      pending.insert(pending.end(), layers[next].deps.begin(), layers[next].deps.end());
    }
    return seen;
  };
  for (const auto& [name, layer] : layers) {
    // What the layer links, some folder of it may include.
    for (const std::string& dep : layer.deps) {
      auto found = layers.find(dep);
      if (found == layers.end()) {
        findings.push_back(fmt::format("CMake layer {} links {}, which is no layer", name, dep));
        continue;
      }
      // One allowed pair of folders justifies the whole link. Only direct deps are judged here.
      bool used = false;
      for (const std::string& from : layer.folders)
        for (const std::string& to : found->second.folders)
          used = used || matrix.Allows(from, to);
      if (!used) {
        std::set<std::string> theirs(found->second.folders.begin(), found->second.folders.end());
        findings.push_back(
            fmt::format("CMake layer {} links {} ({}), but {} lets none of its folders include those", name,
                        dep, Join(theirs), matrix.name()));
      }
    }
    // What its folders may include, the layer links.
    const std::set<std::string> linked = closure(name);
    // The reverse direction uses the closure, so a layer that gets another through one of its deps
    // need not list it again.
    for (const std::string& from : layer.folders) {
      const LayerMatrix::Line* line = matrix.Find(from);
      // A folder without a line was already reported while the table was read.
      if (!line) continue;
      for (const std::string& to : line->sees) {
        auto to_owner = owner.find(to);
        // Nothing to link when no layer builds the folder, or when this same layer does.
        if (to_owner == owner.end() || to_owner->second == name || linked.count(to_owner->second)) continue;
        findings.push_back(
            fmt::format("{} lets {} include {}, but CMake layer {} does not link {}: add it to the layer's "
                        "DEPS or take it "
                        "off the line",
                        matrix.name(), from, to, name, to_owner->second));
      }
    }
  }
  return findings;
}

// --- Game names in the platform ------------------------------------------------------------------------

GameNames CollectGameNames(const fs::path& src, const LayerMatrix& matrix) {
  GameNames names;
  for (const std::string& folder : matrix.Group("game"))
    for (const fs::path& file : SourcesUnder(src / folder)) {
      const std::vector<Token> tokens = Tokenize(ReadFile(file));
      // Types come from headers only, so one defined in a .cpp is not collected; described names
      // come from both.
      if (file.extension() == ".h") CollectTypes(tokens, names.types);
      CollectDescribed(tokens, names.members);
    }
  // A member name that is also a word of the platform's own (a field it describes, an identifier of its
  // code: "target", "tag") is the platform's as much as the game's, so a string of it names neither.
  std::set<std::string> platformWords;
  for (const fs::path& file : SourcesUnder(src / "platform")) {
    const std::vector<Token> tokens = Tokenize(ReadFile(file));
    CollectDescribed(tokens, platformWords);
    for (const Token& token : tokens)
      if (token.kind == Token::kIdentifier) platformWords.insert(token.text);
  }
  // Only members lose the shared names. A game type whose name the platform also uses stays in the
  // set and is reported.
  for (const std::string& shared : platformWords)
    names.members.erase(shared);
  return names;
}

std::vector<std::string> CheckNoGameNames(const fs::path& src, const std::string& folder,
                                          const GameNames& names) {
  // In code only type names are looked for; field names are looked for in strings alone, where
  // they would be used for a lookup by name.
  static const std::regex kWord(R"([A-Za-z_]\w*)");
  static const std::regex kFieldPath(R"([A-Za-z_]\w*(\.[A-Za-z_]\w*)*)");
  std::vector<std::string> findings;
  for (const fs::path& file : SourcesUnder(src / folder)) {
    const std::string path = fmt::format("src/{}", Relative(file, src));
    for (const Token& token : Tokenize(ReadFile(file))) {
      const std::string where = fmt::format("{}:{}: ", path, token.line);
      if (token.kind == Token::kIdentifier && names.types.count(token.text)) {
        findings.push_back(
            fmt::format("{}names the game type {}; reach the game through a seam declared on this side",
                        where, token.text));
      } else if (token.kind == Token::kString) {
        // The iterator below keeps pointing into this string, so it has to outlive the loop; the
        // token does.
        const std::string& s = token.text;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), kWord); it != std::sregex_iterator(); ++it) {
          const std::string word = it->str();
          // A type named by a plain lowercase word (the start-up card's `load`) is that word in a
          // sentence; a string names it only when it is a name or a field path itself.
          const bool plainWord = std::islower(static_cast<unsigned char>(word[0])) != 0;
          // With a type Turret, "spawn Turret now" is a finding. With a type load, "load failed"
          // is not, but "load" and "load.title" are. A field always needs the whole string to be a
          // path: for ammo, "Gun.ammo" is reported and "out of ammo" is not.
          if (names.types.count(word) && (!plainWord || std::regex_match(s, kFieldPath)))
            findings.push_back(fmt::format("{}the string \"{}\" names the game type {}", where, s, word));
          else if (names.members.count(word) && std::regex_match(s, kFieldPath))
            findings.push_back(fmt::format("{}the string \"{}\" names the game field {}", where, s, word));
        }
      }
    }
  }
  return findings;
}

}  // namespace wf::test
