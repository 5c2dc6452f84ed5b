/*
 * Checks the buffer against the image size, then hands it to stb_image_write, reporting either
 * failure through error.
 */
#include "frontend/PngFile.h"

#include <stb_image_write.h>

namespace wf {

bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error) {
  // Widening width first keeps the product out of int; a longer buffer passes, its excess unused.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    error = path + ": no image to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = path + ": cannot write the PNG file (does its folder exist?)";
    return false;
  }
  return true;
}

}  // namespace wf
