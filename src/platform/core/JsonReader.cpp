#include "platform/core/JsonReader.h"

#include <set>
#include <vector>

#include "platform/core/Diagnostics.h"

namespace wf {

namespace {

using Json = nlohmann::json;

// Reads the text in one streaming pass (nlohmann's SAX parser does not recurse), checking each event
// before it reaches the tree: nlohmann's own tree builder would take the last of two equal keys and
// recurse as deep as the text nests. One pass, not a check and then a parse: lexing the level's scene
// twice was a tenth of a headless start.
class LimitChecker : public nlohmann::json_sax<Json> {
 public:
  LimitChecker(std::string_view text, Json& tree, JsonReadError& error)
      : text_(text), error_(error), builder_(tree, false) {}

  bool null() override { return Value() && builder_.null(); }
  bool boolean(bool value) override { return Value() && builder_.boolean(value); }
  bool number_integer(number_integer_t value) override { return Value() && builder_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override {
    return Value() && builder_.number_unsigned(value);
  }
  bool number_float(number_float_t value, const string_t& text) override {
    return Value() && builder_.number_float(value, text);
  }
  bool string(string_t& value) override { return Value() && builder_.string(value); }
  bool binary(binary_t& value) override { return Value() && builder_.binary(value); }
  bool start_object(std::size_t size) override { return Open(true) && builder_.start_object(size); }
  bool key(string_t& name) override {
    Frame& frame = frames_.back();
    frame.segment = JsonPointerSegment(name);
    if (!frame.keys.insert(name).second)
      return Fail(Path(), "the key \"" + name + "\" appears twice in one object (each key once)");
    return builder_.key(name);
  }
  bool end_object() override { return Close() && builder_.end_object(); }
  bool start_array(std::size_t size) override { return Open(false) && builder_.start_array(size); }
  bool end_array() override { return Close() && builder_.end_array(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& e) override {
    if (dynamic_cast<const nlohmann::detail::out_of_range*>(&e)) {
      // The one kind the parser reports for a well-formed text: a number beyond a double (1e400).
      Value();
      return Fail(Path(), "the number " + token + " is out of range (a number must fit a double)");
    }
    // `position` counts the bytes read, the one that stopped the parser included.
    size_t end = std::min<size_t>(position == 0 ? 0 : position - 1, text_.size());
    int line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] parse error at line 1, column 2: " prefix.
    if (size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    return Fail("", "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column) +
                        ": " + what);
  }

 private:
  struct Frame {
    bool object = false;
    size_t count = 0;     // values seen so far, in an array
    std::string segment;  // the key or index of the value being read
    std::set<std::string> keys;
  };

  // A value begins: in an array it takes the next index.
  bool Value() {
    if (!frames_.empty() && !frames_.back().object)
      frames_.back().segment = std::to_string(frames_.back().count++);
    return true;
  }
  bool Open(bool object) {
    Value();
    if (static_cast<int>(frames_.size()) >= kMaxJsonDepth)
      return Fail(Path(), "arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    frames_.push_back(Frame{object, 0, {}, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }
  std::string Path() const {
    std::string out;
    for (const Frame& frame : frames_)
      out += "/" + frame.segment;
    return out;
  }
  bool Fail(std::string path, const std::string& message) {
    error_.jsonPath = std::move(path);
    error_.message = ValidUtf8(message);
    return false;
  }

  std::string_view text_;
  JsonReadError& error_;
  std::vector<Frame> frames_;
  nlohmann::detail::json_sax_dom_parser<Json> builder_;  // gets only events that passed the checks
};

}  // namespace

bool ReadJson(std::string_view text, Json& out, JsonReadError& error) {
  Json tree;
  try {
    LimitChecker reader(text, tree, error);
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) return false;
  } catch (const Json::exception& e) {
    // The checks refuse everything the builder throws for; this is a last guard.
    error = JsonReadError{"", ValidUtf8(e.what())};
    return false;
  }
  out = std::move(tree);
  return true;
}

}  // namespace wf
