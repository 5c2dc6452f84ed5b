// The navigation mesh kept on disk between loads: a second load reads it and plays the same, a damaged
// or foreign file is ignored and rewritten, and other content builds its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSystem.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// A ground box with a wall across it and a walker that has to go round; `wallX` moves the wall.
std::string FieldScene(float wallX) {
  // The ground's centre at y -0.5 and height of 1 put its top at y 0, where the walker stands. The
  // wall is 16 wide, so `wallX` 0 covers x -8..8 and `wallX` 3 covers x -5..11, across the
  // walker's straight line from z -8 to z 8 either way.
  return R"({"kind": "scene", "name": "CacheField", "settings": {"navigation": {"cellSize": 0.25}},
  "objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
    {"name": "Wall", "position": [)" +
         std::to_string(wallX) + R"(, 1.5, 0], "components": [{"type": "BoxCollider", "size": [16, 3, 1]}]},
    {"name": "Walker", "position": [0, 0, -8], "components": [{"type": "NavAgent", "speed": 5}]}
  ]})";
}

// Keeps the scene file and the mesh cache side by side under one temporary root, so a test can
// change the level or tamper with the cache between loads.
class NavMeshCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once apart. Tests within one process share
    // the name, so the folder is emptied before use as well as after.
    root_ = fs::temp_directory_path() / ("wf_nav_cache_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "scenes");
    WriteScene(0);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The stream is a temporary, closed at the end of the statement, so the whole file is on disk
  // before a load reads it.
  void WriteScene(float wallX) { std::ofstream(root_ / "scenes" / "CacheField.json") << FieldScene(wallX); }
  fs::path cacheDir() const { return root_ / "cache" / "wildfront"; }
  std::vector<fs::path> CacheFiles() const {
    std::vector<fs::path> files;
    // Iterating over a folder that does not exist would throw, and a run without caching may never
    // create it. The listing has no set order, so callers check that there is one file before they
    // use the first.
    if (fs::exists(cacheDir()))
      for (const auto& entry : fs::directory_iterator(cacheDir()))
        files.push_back(entry.path());
    return files;
  }

  // One run of the game: a fresh world loads the scene and walks the agent round the wall; returns the
  // agent's positions frame by frame.
  struct Run {
    bool fromCache = false;
    std::vector<unsigned char> mesh;
    std::vector<Vec3> walk;
    std::vector<std::string> log;
  };
  // Each call makes its own World, so nothing but the files on disk can pass from one run to the
  // next.
  Run Load(const std::string& cacheDirectory) {
    Run run;
    World world;
    world.assets().SetRoot(root_ / "scenes");
    NavMeshSystem& nav = world.GetSystem<NavMeshSystem>();
    // Set before the load, because the mesh is built or read during LoadNow.
    nav.SetCacheDirectory(cacheDirectory);
    Diagnostics diagnostics;
    EXPECT_TRUE(world.scenes().LoadNow("CacheField.json", diagnostics)) << diagnostics.ToString();
    EXPECT_TRUE(nav.hasNavMesh());
    run.fromCache = nav.lastBuildFromCache();
    run.mesh = nav.SerializedMesh();
    // Copied before the walk, so the log holds what the load reported and nothing from the frames
    // after it.
    for (const auto& line : world.log().lines())
      run.log.push_back(line.text);
    NavAgent* agent = world.Find("Walker")->GetComponent<NavAgent>();
    if (!agent || !agent->SetDestination(Vec3(0, 0, 8))) {
      // The ASSERT macros need a void function, so the failure is recorded by hand and the partly
      // filled run returned.
      ADD_FAILURE() << "the walker has no path";
      return run;
    }
    // 120 frames of 0.05 s are 6 s, or up to 30 units at speed 5. The way round the wall's end is
    // a little over 2 * hypot(8, 8), about 22.6.
    for (int i = 0; i < 120; ++i) {
      world.Step(0.05f);
      run.walk.push_back(agent->transform().position());
    }
    return run;
  }

  fs::path root_;
};

// Three runs of one scene: without a cache, with an empty one that gets filled, and with the
// filled one. Mesh bytes and walks must agree across all three, so caching cannot change how the
// game plays.
TEST_F(NavMeshCache, ASecondLoadReadsTheSameMeshAndWalksTheSameWay) {
  const Run uncached = Load("");
  EXPECT_FALSE(uncached.fromCache);
  EXPECT_TRUE(CacheFiles().empty()) << "no folder, no file";

  const Run first = Load(cacheDir().string());
  EXPECT_FALSE(first.fromCache);
  const std::vector<fs::path> files = CacheFiles();
  ASSERT_EQ(files.size(), 1u);
  struct stat st;
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file is the player's own";
  ASSERT_EQ(::stat(cacheDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const Run second = Load(cacheDir().string());
  EXPECT_TRUE(second.fromCache);
  ASSERT_FALSE(first.mesh.empty());
  EXPECT_TRUE(second.mesh == first.mesh) << "the loaded mesh differs from the built one";
  EXPECT_TRUE(uncached.mesh == first.mesh);
  ASSERT_EQ(second.walk.size(), uncached.walk.size());
  for (size_t i = 0; i < uncached.walk.size(); ++i) {
    // Compared exactly, with no tolerance: the same mesh stepped by the same fixed frames has to
    // give the same floats.
    ASSERT_EQ(second.walk[i], uncached.walk[i]) << "frame " << i;
    ASSERT_EQ(first.walk[i], uncached.walk[i]) << "frame " << i;
  }
  EXPECT_GT(std::fabs(uncached.walk.back().x), 0.0f) << "the walk went somewhere";
  EXPECT_TRUE(second.log.empty());
}

TEST_F(NavMeshCache, ABadFileIsIgnoredAndRewritten) {
  // A file for other content, to drop under this content's name.
  WriteScene(3);
  Load(cacheDir().string());
  const std::vector<fs::path> others = CacheFiles();
  ASSERT_EQ(others.size(), 1u);
  const fs::path foreign = root_ / "foreign.bin";
  // Moved out of the cache folder, so the next load leaves one file there and `files[0]` is sure
  // to be the one for the wall at 0.
  fs::rename(others[0], foreign);
  WriteScene(0);
  const Run good = Load(cacheDir().string());
  const std::vector<fs::path> files = CacheFiles();
  ASSERT_EQ(files.size(), 1u);
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<char> valid = read(files[0]);
  ASSERT_GT(valid.size(), 1000u);

  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* reason;
  };
  std::vector<char> flipped = valid;
  // Flips a single bit and leaves the length alone, so the size check passes and the checksum has
  // to notice.
  flipped[valid.size() / 2] ^= 0x10;
  std::vector<char> badMagic = valid;
  badMagic[0] = 'X';
  std::vector<char> longer = valid;
  longer.push_back(0);
  const Case cases[] = {
      {"empty", {}, "shorter than its header"},
      {"truncated",
       std::vector<char>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2)),
       "size does not match"},
      {"one byte longer", longer, "size does not match"},
      {"a flipped bit in a tile", flipped, "checksum does not match"},
      {"another kind of file", badMagic, "not a navigation mesh file"},
      {"built from other content", read(foreign), "built from other content"},
  };
  // Each case damages the file, loads once to see it refused and replaced, then loads again to see
  // the replacement accepted. That also leaves a good file for the next case to overwrite.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(files[0], std::ios::binary | std::ios::trunc)
        .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    const Run run = Load(cacheDir().string());
    EXPECT_FALSE(run.fromCache);
    EXPECT_TRUE(run.mesh == good.mesh);
    // Asserted rather than expected, since the checks below index the first line.
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_NE(run.log[0].find("ignored the cached mesh"), std::string::npos) << run.log[0];
    EXPECT_NE(run.log[0].find(c.reason), std::string::npos) << run.log[0];
    // Byte equality means the file may hold nothing that varies between runs, such as a time of
    // writing.
    EXPECT_TRUE(read(files[0]) == valid) << "the file is written again";
    EXPECT_TRUE(Load(cacheDir().string()).fromCache);
    EXPECT_EQ(CacheFiles().size(), 1u) << "no temporary file is left behind";
  }
}

// Moving the wall must add a second file beside the first, not replace it, so going back to the
// earlier level still finds its mesh.
TEST_F(NavMeshCache, OtherContentBuildsItsOwnMesh) {
  const Run before = Load(cacheDir().string());
  WriteScene(2);
  const Run moved = Load(cacheDir().string());
  EXPECT_FALSE(moved.fromCache);
  EXPECT_FALSE(moved.mesh == before.mesh);
  EXPECT_EQ(CacheFiles().size(), 2u);
  WriteScene(0);
  EXPECT_TRUE(Load(cacheDir().string()).fromCache) << "the first content's file is still there";
}

}  // namespace
}  // namespace wf
