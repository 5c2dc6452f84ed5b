/*
 * Bakes the glyphs of a TrueType font into a one-byte-per-pixel atlas, then turns UTF-8 text into
 * textured quads and line measurements at whatever pixel size is asked for. Load does the baking
 * once at kBakeSize; the metrics and the layout only scale its results. Until a Load succeeds,
 * layout yields no quads and zero width, while the metrics fall back to fixed shares of the pixel
 * size.
 */
#include "frontend/FontAtlas.h"

#include <stb_truetype.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace wf {

namespace {
constexpr int kFirstChar = 32;
constexpr int kCharCount = 224;  // 32..255
constexpr int kWhitePatch = 4;   // pixels at the bottom-right corner kept white
}  // namespace

struct FontAtlas::Impl {
  // The font info keeps pointers into these bytes, so they must stay alive and unmoved while it is
  // in use.
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  stbtt_packedchar chars[kCharCount]{};
  float ascent = 0, descent = 0, lineGap = 0;  // font units
  float unitsPerPixelAtBake = 1;
};

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()), pixels_(size_t{kAtlasSize} * kAtlasSize, 0) {
  for (int y = kAtlasSize - kWhitePatch; y < kAtlasSize; ++y)
    for (int x = kAtlasSize - kWhitePatch; x < kAtlasSize; ++x)
      pixels_[y * kAtlasSize + x] = 255;
}

FontAtlas::~FontAtlas() = default;

std::string FontAtlas::DefaultPath() {
  if (const char* path = std::getenv("WF_FONT"); path && *path) return path;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// The middle of the patch, two pixels in from both edges, so that filtered sampling there blends
// white pixels only.
Vec2 FontAtlas::whiteUv() const {
  const float centre = static_cast<float>(kAtlasSize) - kWhitePatch * 0.5f;
  return Vec2{centre, centre} / static_cast<float>(kAtlasSize);
}

bool FontAtlas::Load(const std::string& ttfPath, std::string& error) {
  std::ifstream file(ttfPath, std::ios::binary);
  if (!file) {
    error = ttfPath + ": cannot open the font file (install fonts-dejavu-core, or set WF_FONT)";
    return false;
  }
  impl_->ttf.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  const unsigned char* data = impl_->ttf.data();
  if (impl_->ttf.empty() || !stbtt_InitFont(&impl_->info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    error = ttfPath + ": not a TrueType font";
    return false;
  }
  // Pack into every row but the last few, which keep the white patch.
  stbtt_pack_context pack;
  // Packing clears the rows it is given, so leaving out the bottom five is also what preserves the
  // white patch the constructor wrote.
  if (!stbtt_PackBegin(&pack, pixels_.data(), kAtlasSize, kAtlasSize - kWhitePatch - 1, kAtlasSize, 1,
                       nullptr)) {
    error = ttfPath + ": cannot start the glyph atlas";
    return false;
  }
  stbtt_PackSetOversampling(&pack, 2, 2);  // sharper glyphs when scaled down from the bake size
  // STBTT_POINT_SIZE maps the em square to kBakeSize, the same mapping as the metrics' scale
  // below; the two must agree or lines would not fit their glyphs.
  const bool packed =
      stbtt_PackFontRange(&pack, data, 0, STBTT_POINT_SIZE(kBakeSize), kFirstChar, kCharCount, impl_->chars);
  stbtt_PackEnd(&pack);
  if (!packed) {
    error = ttfPath + ": the glyphs do not fit the atlas";
    return false;
  }
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &lineGap);
  impl_->ascent = static_cast<float>(ascent);
  // The font gives descent as negative below the baseline; it is stored positive so that
  // LineHeight can add it.
  impl_->descent = static_cast<float>(-descent);
  impl_->lineGap = static_cast<float>(lineGap);
  impl_->unitsPerPixelAtBake = 1.0f / stbtt_ScaleForMappingEmToPixels(&impl_->info, kBakeSize);
  loaded_ = true;
  return true;
}

float FontAtlas::Ascent(float pixelSize) const {
  // The bake size cancels out: an ascent of 1900 units in a 2048-unit em gives about 14.8 at 16
  // pixels.
  return loaded_ ? impl_->ascent / impl_->unitsPerPixelAtBake * pixelSize / kBakeSize : pixelSize * 0.8f;
}
float FontAtlas::Descent(float pixelSize) const {
  return loaded_ ? impl_->descent / impl_->unitsPerPixelAtBake * pixelSize / kBakeSize : pixelSize * 0.2f;
}
float FontAtlas::LineHeight(float pixelSize) const {
  if (!loaded_) return pixelSize * 1.2f;
  return (impl_->ascent + impl_->descent + impl_->lineGap) / impl_->unitsPerPixelAtBake * pixelSize /
         kBakeSize;
}

float FontAtlas::Advance(std::string_view utf8, float pixelSize) const {
  std::vector<GlyphQuad> ignored;
  return LayoutLine(utf8, pixelSize, ignored);
}

// Appends to `out` without clearing it, with positions relative to a baseline starting at the
// origin, and returns the pen's advance. Control characters, newlines included, come out as '?'.
float FontAtlas::LayoutLine(std::string_view utf8, float pixelSize, std::vector<GlyphQuad>& out) const {
  if (!loaded_) return 0;
  const float scale = pixelSize / kBakeSize;
  float x = 0, y = 0;  // at bake size
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c < kFirstChar || c >= kFirstChar + kCharCount) c = '?';
    stbtt_aligned_quad q;
    stbtt_GetPackedQuad(impl_->chars, kAtlasSize, kAtlasSize, static_cast<int>(c) - kFirstChar, &x, &y, &q,
                        0);
    // A space moves the pen but needs no quad.
    if (c != ' ')
      out.push_back({{q.x0 * scale, q.y0 * scale}, {q.x1 * scale, q.y1 * scale}, {q.s0, q.t0}, {q.s1, q.t1}});
  }
  return x * scale;
}

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
    // cannot start a sequence.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + extra >= text.size())) {
      out.push_back('?');
      ++i;
      continue;
    }
    // Keeps the lead's payload bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 233.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      out.push_back('?');
      // Skips only the lead byte, so a valid character right after a broken sequence survives: C3
      // 41 gives '?' and 'A'.
      ++i;
      continue;
    }
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

}  // namespace wf
