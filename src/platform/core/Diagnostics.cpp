/*
 * Collects content errors and turns them into text. Error passes its three strings through
 * ValidUtf8 before storing them, so ToString and Append use text that is already well-formed and
 * don't check it again. JsonPointerSegment stands apart: it escapes one key and leaves its
 * encoding as it is.
 */
#include "platform/core/Diagnostics.h"

namespace wf {

std::string Diagnostic::ToString() const {
  std::string out = file;
  // Empty parts drop out with their separator: "a.json", "/x" and "bad" give "a.json: /x: bad",
  // while an empty path gives "a.json: bad".
  if (!jsonPath.empty()) out += (out.empty() ? "" : ": ") + jsonPath;
  if (!out.empty()) out += ": ";
  return out + message;
}

void Diagnostics::Error(const std::string& file, const std::string& jsonPath, const std::string& message) {
  errors_.push_back(Diagnostic{ValidUtf8(file), ValidUtf8(jsonPath), ValidUtf8(message)});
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
  // One pass over the key, so an added '~' is not escaped again: "~1" becomes "~01" and cannot be
  // confused with an escaped slash.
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

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The length of the sequence this byte starts, and the range its second byte must lie in (which
    // rules out overlong forms, surrogates and code points past U+10FFFF).
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (byte < 0x80) {
      length = 1;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      if (byte == 0xE0) low = 0xA0;
      if (byte == 0xED) high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      if (byte == 0xF0) low = 0x90;
      if (byte == 0xF4) high = 0x8F;
    }
    // The length test comes first because the loop below reads up to text[i + length - 1].
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
    }
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
    // Only the bad byte is consumed; the byte after it may start a valid sequence of its own.
    ++i;
  }
  return out;
}

}  // namespace wf
