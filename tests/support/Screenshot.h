// A PNG the program wrote (`--screenshot`), decoded to RGBA for the window tests' pixel checks.
#pragma once

#include <stb_image.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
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
  // Reads raw 8-bit RGB rows, top row first (ImageMagick's `import ... rgb:FILE`, about twice as quick
  // to take as a PNG); false (and left empty) unless the file holds exactly `w` x `h` pixels.
  bool LoadRgb(const std::string& path, int w, int h) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    width = height = 0;
    rgba.clear();
    if (w <= 0 || h <= 0 || rgb.size() != static_cast<size_t>(w) * h * 3) return false;
    width = w;
    height = h;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
      rgba[i * 4] = rgb[i * 3];
      rgba[i * 4 + 1] = rgb[i * 3 + 1];
      rgba[i * 4 + 2] = rgb[i * 3 + 2];
      rgba[i * 4 + 3] = 255;
    }
    return true;
  }
  // The RGB of window pixel (x, y), top-left origin.
  std::array<int, 3> At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

}  // namespace wf::test
