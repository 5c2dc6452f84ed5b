#include "platform/core/Diagnostics.h"

namespace wf {

std::string Diagnostic::ToString() const {
  std::string out = file;
  if (!jsonPath.empty()) out += (out.empty() ? "" : ": ") + jsonPath;
  if (!out.empty()) out += ": ";
  return out + message;
}

void Diagnostics::Error(std::string file, std::string jsonPath, std::string message) {
  errors_.push_back(Diagnostic{std::move(file), std::move(jsonPath), std::move(message)});
}

std::string Diagnostics::ToString() const {
  std::string out;
  for (const Diagnostic& d : errors_)
    out += d.ToString() + "\n";
  return out;
}

void Diagnostics::Append(const Diagnostics& other) {
  errors_.insert(errors_.end(), other.errors_.begin(), other.errors_.end());
}

std::string JsonPointerSegment(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

}  // namespace wf
