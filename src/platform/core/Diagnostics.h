// Diagnostics: the errors found in content (scene files, templates, assets, scenarios). Each names the
// file, the place in it as a JSON pointer, and what was expected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wf {

// One JSON pointer segment, escaped ("a/b" -> "a~1b"), so a key with a slash still names one segment.
std::string JsonPointerSegment(std::string_view key);

// `text` with every byte that is not part of well-formed UTF-8 written as "\xNN": messages quote file
// names and bytes from outside, and a message must stay printable and writable as JSON.
std::string ValidUtf8(std::string_view text);

struct Diagnostic {
  std::string file;
  std::string jsonPath;  // "/objects/2/components/0/speed"; empty for the whole file
  std::string message;
  std::string ToString() const;  // "file: /json/path: message"
};

class Diagnostics {
 public:
  // Stores the error with its file, path and message made valid UTF-8.
  void Error(const std::string& file, const std::string& jsonPath, const std::string& message);
  bool ok() const { return errors_.empty(); }
  const std::vector<Diagnostic>& errors() const { return errors_; }
  std::string ToString() const;  // one line per error
  void Append(const Diagnostics& other);
  void Clear() { errors_.clear(); }

 private:
  std::vector<Diagnostic> errors_;
};

}  // namespace wf
