// The collision tree of a large triangle mesh read back from the cache: the same bytes as Bullet's
// own build, and any file that is damaged, cut short or doctored is refused and built over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/detail/CacheFile.h"
#include "platform/physics/detail/BulletBridge.h"
#include "platform/physics/detail/TriangleBvhCache.h"

namespace wf::detail {
namespace {

namespace fs = std::filesystem;

// A rolling grid of 48 x 48 cells: 4,608 triangles, enough to be cached.
void Grid(std::vector<Vec3>& vertices, std::vector<int>& indices) {
  constexpr int n = 49;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x)
      vertices.emplace_back(2.0f * x, std::sin(0.3f * x) * std::cos(0.2f * z) * 3.0f, 2.0f * z);
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      const int a = z * n + x, b = a + 1, c = a + n, d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
}

class TriangleBvhCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wf-bvh-cache-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    const char* old = std::getenv("WILDFRONT_CACHE_DIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    ::setenv("WILDFRONT_CACHE_DIR", dir_.c_str(), 1);
    Grid(vertices_, indices_);
  }
  void TearDown() override {
    if (hadOld_)
      ::setenv("WILDFRONT_CACHE_DIR", old_.c_str(), 1);
    else
      ::unsetenv("WILDFRONT_CACHE_DIR");
    fs::remove_all(dir_);
  }

  ShapeBuild Build() const {
    ShapeBuild out;
    BuildTriangleMesh(vertices_, indices_, Vec3(1), out);
    return out;
  }
  static std::vector<unsigned char> Bytes(const ShapeBuild& b) {
    auto* shape = static_cast<btBvhTriangleMeshShape*>(b.shape.get());
    return static_cast<const TriangleBvh&>(*b.tree).Save(0, shape->getLocalAabbMin(),
                                                         shape->getLocalAabbMax());
  }
  fs::path File() const {
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().rfind("collision-", 0) == 0) return entry.path();
    return {};
  }
  std::vector<unsigned char> ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteFile(const std::vector<unsigned char>& bytes) const {
    std::ofstream(File(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  bool hadOld_ = false;
  std::string old_;
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

TEST_F(TriangleBvhCacheTest, ASecondBuildReadsTheTreeTheFirstWroteAndItIsTheSameTree) {
  const ShapeBuild first = Build();
  ASSERT_TRUE(first.shape && first.tree);
  EXPECT_FALSE(first.treeFromCache);
  ASSERT_FALSE(File().empty()) << "the built tree is kept";
  const ShapeBuild second = Build();
  EXPECT_TRUE(second.treeFromCache);
  EXPECT_EQ(Bytes(second), Bytes(first));
  btVector3 a0, a1, b0, b1;
  first.shape->getAabb(btTransform::getIdentity(), a0, a1);
  second.shape->getAabb(btTransform::getIdentity(), b0, b1);
  EXPECT_TRUE(a0 == b0 && a1 == b1);
}

TEST_F(TriangleBvhCacheTest, ADamagedOrDoctoredFileIsRefusedAndBuiltOver) {
  const std::vector<unsigned char> good = [&] {
    (void)Build();
    return ReadFile();
  }();
  const std::vector<unsigned char> reference = Bytes(Build());
  // Rewrites the payload's checksum, as someone editing the file by hand could.
  auto resealed = [](std::vector<unsigned char> bytes) {
    CacheHasher h;
    h.Add(bytes.data() + 48, bytes.size() - 48);
    const std::uint64_t sum = h.value();
    std::memcpy(bytes.data() + 40, &sum, sizeof(sum));
    return bytes;
  };
  // The payload: a fixed part of 96 bytes, then the nodes of 16 bytes each.
  constexpr size_t kNodes = 48 + 96;
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", std::vector<unsigned char>(good.begin(), good.end() - 20)});
  {
    auto b = good;
    b[kNodes + 5] ^= 1;
    cases.push_back({"a flipped bit", b});
  }
  {
    auto b = good;
    b[kNodes + 16 * (2 * 4608 - 2)] ^= 1;  // the last node is a leaf: its box one step off
    cases.push_back({"a leaf's box moved", resealed(b)});
  }
  {
    auto b = good;
    b[kNodes + 2] = b[kNodes + 3] = 0xff;  // the root's box no longer holds its children
    cases.push_back({"the root's box shrunk", resealed(b)});
  }
  {
    auto b = good;
    std::int32_t index;
    std::memcpy(&index, &b[kNodes + 16 * 200 + 12], sizeof(index));
    index = index >= 0 ? index ^ 1 : index - 1;  // a leaf's triangle or an inner node's extent
    std::memcpy(&b[kNodes + 16 * 200 + 12], &index, sizeof(index));
    cases.push_back({"a link changed", resealed(b)});
  }
  {
    auto b = good;
    b[0] = 'X';
    cases.push_back({"another kind of file", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.bytes);
    const ShapeBuild refused = Build();
    EXPECT_FALSE(refused.treeFromCache);
    EXPECT_EQ(Bytes(refused), reference) << "built as if there were no file";
    EXPECT_EQ(ReadFile(), good) << "and written over";
  }
}

}  // namespace
}  // namespace wf::detail
