// PngFile: writes an RGBA image (top row first) as a PNG with stb_image_write, for the program's
// --screenshot and the README's picture.
#pragma once

#include <string>
#include <vector>

namespace wf {

// Returns false with `error` set when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error);

}  // namespace wf
