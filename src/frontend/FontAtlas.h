// FontAtlas: one TrueType font baked into a single-channel texture atlas at start (stb_truetype), and
// the layout of a string into glyph quads at any pixel size. The atlas also holds a small white patch
// so the UI draws solid rectangles and text from one texture in one batch. Used by UiPainter; the
// renderer uploads `pixels()` once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace wf {

struct GlyphQuad {
  Vec2 min, max;      // pixels, +Y down from the pen's baseline origin at (0, 0)
  Vec2 uvMin, uvMax;  // atlas coordinates 0..1
};

class FontAtlas {
 public:
  static constexpr int kAtlasSize = 1024;    // pixels on each side
  static constexpr float kBakeSize = 32.0f;  // pixel height the glyphs are rasterised at

  FontAtlas();
  ~FontAtlas();

  // Bakes Latin-1 (32..255) from a .ttf file. Returns false with `error` set when the file is missing
  // or not a font; the atlas then has only its white patch and text lays out as nothing.
  bool Load(const std::string& ttfPath, std::string& error);
  bool loaded() const { return loaded_; }

  const std::vector<unsigned char>& pixels() const { return pixels_; }  // kAtlasSize^2, coverage
  Vec2 whiteUv() const;                                                 // the centre of the white patch

  // Pixel metrics at `pixelSize` (the font's em height in pixels).
  float Ascent(float pixelSize) const;
  float Descent(float pixelSize) const;  // positive, below the baseline
  float LineHeight(float pixelSize) const;
  float Advance(std::string_view utf8, float pixelSize) const;
  // Glyph quads of one line with the pen starting at (0, 0); returns the advance.
  float LayoutLine(std::string_view utf8, float pixelSize, std::vector<GlyphQuad>& out) const;

  // The default font of this machine (DejaVu Sans from fonts-dejavu-core).
  static std::string DefaultPath();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<unsigned char> pixels_;
  bool loaded_ = false;
};

// The code points of a UTF-8 string; malformed bytes read as '?'.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace wf
