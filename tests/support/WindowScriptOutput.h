// What a scripted window run (`wildfront --script`) printed, read back by the window tests while the
// program still runs: every read by path in time order, and the summary once it is written.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/JsonCodec.h"

namespace wf::test {

// The JSON lines of a scripted run: every read by path, in time order.
struct ScriptOutput {
  struct Sample {
    double t;
    Json value;
  };
  std::map<std::string, std::vector<Sample>> reads;
  std::optional<Json> summary;

  static ScriptOutput Parse(const std::string& text) {
    ScriptOutput out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("{\"t\":", 0) != 0) continue;
      const Json j = Json::parse(line, nullptr, false);
      if (j.is_discarded()) continue;  // a line still being written
      if (j.contains("path") && j.contains("value") && !j.contains("expect"))
        out.reads[j["path"].get<std::string>()].push_back({j["t"].get<double>(), j["value"]});
      if (j.contains("summary")) out.summary = j;
    }
    return out;
  }
  const Json& Last(const std::string& path) const {
    static const Json kNull;
    auto it = reads.find(path);
    return it == reads.end() || it->second.empty() ? kNull : it->second.back().value;
  }
  double LastTime() const {
    double t = -1;
    for (const auto& [path, samples] : reads)
      if (!samples.empty()) t = std::max(t, samples.back().t);
    return t;
  }
};

}  // namespace wf::test
