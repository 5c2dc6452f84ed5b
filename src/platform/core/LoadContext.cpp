/*
 * Keeps the JSON path as a stack that Scope objects push and pop, so an error is reported where
 * reading stands.
 */
#include "platform/core/LoadContext.h"

#include <utility>

namespace wf {

LoadContext::LoadContext(World& w, Diagnostics& d, std::string f)
    : world(w), diagnostics(d), file(std::move(f)) {}

void LoadContext::Error(const std::string& message) {
  diagnostics.Error(file, jsonPath(), message);
}

std::string LoadContext::jsonPath() const {
  std::string out;
  for (const std::string& segment : path_) {
    out += '/';
    out += JsonPointerSegment(segment);
  }
  return out;
}

LoadContext::Scope::Scope(LoadContext& ctx, std::string segment) : ctx_(ctx) {
  ctx_.path_.push_back(std::move(segment));
}

// Scopes must end in reverse order of creation, since this drops the last segment.
LoadContext::Scope::~Scope() {
  ctx_.path_.pop_back();
}

}  // namespace wf
