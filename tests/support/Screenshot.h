// A PNG the program wrote (`--screenshot`), decoded to RGBA for the window tests' pixel checks.
#pragma once

#include <stb_image.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace wf::test {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // top row first

  // Decodes `path`; false (and left empty) when it is missing or not an image.
  bool Load(const std::string& path) {
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) {
      width = height = 0;
      rgba.clear();
      return false;
    }
    rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    return true;
  }
  // The RGB of window pixel (x, y), top-left origin.
  std::array<int, 3> At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

}  // namespace wf::test
