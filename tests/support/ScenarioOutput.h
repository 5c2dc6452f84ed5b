// What a scenario run printed, line by line, for the sim tests: the JSON lines of stdout, stderr, and
// lookups by read path or key.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/JsonCodec.h"

namespace wf::test {

struct ScenarioOutput {
  int code = -1;
  std::vector<Json> lines;  // stdout, one JSON object per line
  std::string err;

  void Parse(const std::string& out, const std::string& errText) {
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
      Json j = Json::parse(line, nullptr, false);
      EXPECT_FALSE(j.is_discarded()) << "not a JSON line: " << line;
      lines.push_back(j);
    }
    err = errText;
  }
  // The value of the first read of `path`, or null when there was none.
  const Json* Read(const std::string& path) const {
    for (const Json& line : lines)
      if (line.contains("path") && line["path"] == path) return &line["value"];
    return nullptr;
  }
  // The value of the read of `path` at game time `t`, or null when there was none.
  Json ReadAt(double t, const std::string& path) const {
    for (const Json& line : lines)
      if (line.contains("path") && line["path"] == path && line.contains("value") &&
          !line.contains("expect") && std::abs(line["t"].get<double>() - t) < 1e-6)
        return line["value"];
    return nullptr;
  }
  // The first line holding `key`.
  const Json* Find(const std::string& key) const {
    for (const Json& line : lines)
      if (line.contains(key)) return &line;
    return nullptr;
  }
  std::string Dump() const {
    std::string out;
    for (const Json& line : lines)
      out += line.dump() + "\n";
    return out + err;
  }
};

}  // namespace wf::test
