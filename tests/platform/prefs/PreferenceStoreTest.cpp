/*
 * Exercises a SQLite-backed store of 32-bit integers, largely by writing through it, closing it
 * and opening the same path again, so that the answers come from the file. Files the store must
 * refuse are built from raw bytes or with SQLite directly, then compared byte for byte after the
 * failed open. The fixture gives a test its own folder, which the helpers read, write and list.
 * Two tests fork a child, one to open a file it may not read and one to be killed, and learn
 * through a pipe what happened there.
 */
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace wf {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wf-prefs-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the writable buffer of pattern,
    // and dir_ is set only once the final name is known.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // Owner rights are added first, since a folder without them could not be emptied. Both calls
    // take an error code, so a failed cleanup neither throws nor fails the test.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
  static int Mode(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return static_cast<int>(st.st_mode & 07777);
  }

  fs::path dir_;
};

TEST_F(PreferenceStoreTest, AbsentKeysReadZeroAndWrittenValuesReplaceEachOther) {
  auto store = PreferenceStore::InMemory();
  EXPECT_EQ(store->GetInt("Owned"), 0);
  EXPECT_FALSE(store->HasKey("Owned"));
  EXPECT_TRUE(store->inMemory());

  struct Case {
    const char* key;
    int32_t value;
  };
  const Case cases[] = {
      {"Max", std::numeric_limits<int32_t>::max()},
      {"Min", std::numeric_limits<int32_t>::min()},
      {"MinusOne", -1},
      {"Zero", 0},
      {"One", 1},
  };
  for (const Case& c : cases)
    store->SetInt(c.key, c.value);
  for (const Case& c : cases) {
    EXPECT_EQ(store->GetInt(c.key), c.value) << c.key;
    EXPECT_TRUE(store->HasKey(c.key)) << c.key;  // a stored 0 is stored, though it reads like absent
  }
  store->SetInt("Max", 5);
  EXPECT_EQ(store->GetInt("Max"), 5);
  EXPECT_EQ(store->GetInt("Min"), std::numeric_limits<int32_t>::min());
}

TEST_F(PreferenceStoreTest, KeysWithQuotesAndSqlRoundTripThroughTheFile) {
  // Values run from 100 upwards in list order, so keys that were confused would read each other's
  // number. The two keys with a NUL byte pass their lengths, 10 and 9, because a plain literal
  // would end at the NUL. If the store cut them there, the first would read 109 instead of 108,
  // and the later lookup of "nul" would not give 0.
  const std::string keys[] = {
      "it's",
      "\"double\"",
      "'; DROP TABLE preferences; --",
      "Robert'); DELETE FROM preferences WHERE ('1'='1",
      "% _ * ? [a-z] \\",
      "",
      " leading and trailing ",
      "\u00fcnic\u00f6de",  // UTF-8
      std::string("nul\0inside", 10),
      std::string("nul\0other", 9),
      "Weapon1",
      "Weapon10",
      std::string(5000, 'k'),
  };
  std::string path = PathOf("prefs.sqlite");
  {
    // The block closes this store, so the second Open has to take the values from the file.
    auto store = PreferenceStore::Open(path);
    int32_t value = 100;
    for (const std::string& key : keys)
      store->SetInt(key, value++);
  }
  auto store = PreferenceStore::Open(path);
  int32_t value = 100;
  for (const std::string& key : keys)
    EXPECT_EQ(store->GetInt(key), value++) << "key of " << key.size();
  EXPECT_EQ(store->GetInt("Weapon"), 0);
  EXPECT_EQ(store->GetInt("nul"), 0);
  EXPECT_EQ(store->GetInt("WEAPON1"), 0);  // keys are case-sensitive
}

TEST_F(PreferenceStoreTest, CreatesMissingFoldersAndFileForTheOwnerOnly) {
  std::string path = PathOf("data/wildfront/prefs.sqlite");
  // With no umask, anything not set explicitly would come out group- and world-accessible.
  mode_t previous = ::umask(0);
  // Declared outside the try block so that the store is still open when the folder is listed
  // below; its side files have to exist then for their modes to be checked.
  std::unique_ptr<PreferenceStore> store;
  try {
    store = PreferenceStore::Open(path);
    store->SetInt("TotalCoins", 1000);
  } catch (...) {
    ::umask(previous);
    // The umask belongs to the whole process, so it is put back before the exception leaves;
    // otherwise later tests would create files under a umask of 0.
    throw;
  }
  ::umask(previous);
  EXPECT_EQ(Mode(PathOf("data")), 0700);
  EXPECT_EQ(Mode(PathOf("data/wildfront")), 0700);
  EXPECT_EQ(Mode(path), 0600);
  for (const auto& entry : fs::directory_iterator(PathOf("data/wildfront")))
    EXPECT_EQ(Mode(entry.path().string()), 0600) << entry.path();  // the write-ahead log too
  EXPECT_EQ(store->path(), path);
}

TEST_F(PreferenceStoreTest, UnusableFilesAreRefusedByNameAndLeftUntouched) {
  std::mt19937 rng(7);
  std::string noise(8192, '\0');
  for (char& c : noise)
    c = static_cast<char>(rng());

  // The assertions need a function returning void, and a failed one leaves only this lambda, so
  // the case would go on with whatever file exists by then.
  auto makeDatabase = [](const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };

  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* cause;  // part of the message
  };
  const std::vector<Case> cases = {
      {"random bytes", [&](const std::string& p) { WriteBytes(p, noise); }, "not a database"},
      {"text", [&](const std::string& p) { WriteBytes(p, "TotalCoins=1000\n"); }, "not a database"},
      {"another program's database",
       [&](const std::string& p) { makeDatabase(p, "CREATE TABLE scores (name TEXT, points INTEGER)"); },
       "other program"},
      {"our id, wrong columns",
       [&](const std::string& p) {
         makeDatabase(p,
                      "CREATE TABLE preferences (name TEXT, amount REAL);"
                      "PRAGMA application_id = 1464225874; PRAGMA user_version = 1;");
       },
       "wrong schema"},
      {"a later version",
       [&](const std::string& p) {
         makeDatabase(p,
                      "CREATE TABLE preferences (key TEXT PRIMARY KEY, value INTEGER);"
                      "PRAGMA application_id = 1464225874; PRAGMA user_version = 2;");
       },
       "version 2"},
      // Hand-edited values: refused at open, before the file is switched to write-ahead logging.
      {"a value past 32 bits",
       [&](const std::string& p) {
         // 2147483648 is 2^31, one more than the largest 32-bit integer. The valid row inserted
         // ahead of it makes sure the message names the offending key and not simply the first.
         makeDatabase(p,
                      "CREATE TABLE preferences (key TEXT PRIMARY KEY, value INTEGER);"
                      "PRAGMA application_id = 1464225874; PRAGMA user_version = 1;"
                      "INSERT INTO preferences VALUES ('Mode', 1), ('TotalCoins', 2147483648)");
       },
       "key 'TotalCoins' holds a value that is not a 32-bit integer"},
      {"a text value",
       [&](const std::string& p) {
         makeDatabase(p,
                      "CREATE TABLE preferences (key TEXT PRIMARY KEY, value INTEGER);"
                      "PRAGMA application_id = 1464225874; PRAGMA user_version = 1;"
                      "INSERT INTO preferences VALUES ('Mode', 'hard')");
       },
       "key 'Mode' holds a value that is not a 32-bit integer"},
      {"damaged pages",
       [&](const std::string& p) {
         {
           auto store = PreferenceStore::Open(p);
           for (int i = 0; i < 400; ++i)
             store->SetInt("key" + std::to_string(i), i);
         }
         std::string bytes = ReadBytes(p);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Bytes 4104 to 12287 are replaced. The first 4096 stay whole, so the file still starts
         // with the right header and the damage is found further in.
         for (size_t i = 4096 + 8; i < size_t{3} * 4096; ++i)
           bytes[i] = noise[i % noise.size()];
         WriteBytes(p, bytes);
       },
       "damaged"},
      // Found by fuzzing: one changed byte in a key leaves the keys out of order, which only the full
      // check sees; opened, a write landed beside the old row and read back the old value.
      {"keys out of order",
       [&](const std::string& p) {
         // WITHOUT ROWID keeps the rows in a tree ordered by the key itself, so changing a key's
         // bytes in place breaks the order of the rows.
         makeDatabase(p,
                      "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
                      "WITHOUT ROWID;"
                      "PRAGMA application_id = 1464225874; PRAGMA user_version = 1;"
                      "INSERT INTO preferences VALUES ('Mode', 2), ('TotalCoins', 120), ('Weapon1', 1)");
         std::string bytes = ReadBytes(p);
         const size_t at = bytes.find("Mode", 4096);
         ASSERT_NE(at, std::string::npos);
         bytes[at] = '\xff';  // now sorts after every other key, where it is not
         WriteBytes(p, bytes);
       },
       "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The distance from the start of the vector is the case's index, so the first file is
    // prefs-0.sqlite. This holds only while c is a reference into cases, not a copy.
    std::string path = PathOf(std::string("prefs-") + std::to_string(&c - cases.data()) + ".sqlite");
    c.make(path);
    std::string before = ReadBytes(path);
    std::set<std::string> listing = Listing();
    try {
      auto store = PreferenceStore::Open(path);
      ADD_FAILURE() << "opened";
    } catch (const PreferenceError& e) {
      EXPECT_EQ(e.path(), path);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Listing(), listing);  // no journal or log left beside it either
  }
}

TEST_F(PreferenceStoreTest, AnEmptyFileBecomesAStore) {
  std::string path = PathOf("prefs.sqlite");
  WriteBytes(path, "");
  auto store = PreferenceStore::Open(path);
  store->SetInt("Mode", 2);
  EXPECT_EQ(store->GetInt("Mode"), 2);
}

TEST_F(PreferenceStoreTest, AFolderOrAFileWeMayNotOpenIsRefusedByName) {
  std::string folder = PathOf("prefs.sqlite");
  fs::create_directory(folder);
  EXPECT_THROW(PreferenceStore::Open(folder), PreferenceError);

  std::string path = PathOf("locked.sqlite");
  PreferenceStore::Open(path)->SetInt("TotalCoins", 1234);
  std::string before = ReadBytes(path);

  // Root ignores permissions, so the attempt runs as an ordinary user in a child process.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child ends with _exit, so the fixture's cleanup does not also run in the copied process.
  // Exit code 4 means it could not become another user, 5 that the message did not go out whole.
  if (child == 0) {
    ::close(pipeFds[0]);
    if (::geteuid() == 0) {
      passwd* nobody = ::getpwnam("nobody");
      // The group has to change first, because a process that has given up root may no longer set
      // it.
      if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(4);
      // The folder must be reachable for the file's own permissions to be what refuses it.
      ::chmod(dir_.c_str(), 0711);
    } else {
      ::chmod(path.c_str(), 0);
    }
    std::string message = "opened";
    try {
      auto store = PreferenceStore::Open(path);
    } catch (const PreferenceError& e) {
      message = e.what();
    }
    ssize_t written = ::write(pipeFds[1], message.data(), message.size());
    ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 5);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buffer[512];
  ssize_t n;
  // read returns 0 once no write end is open: the parent has just closed its copy and the child's
  // goes when it exits. Without that close the loop would wait forever.
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    message.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(PreferenceStore::Open(path)->GetInt("TotalCoins"), 1234);
}

TEST_F(PreferenceStoreTest, AValueEditedOutsideTheGameIsRefusedAtOpenByName) {
  std::string path = PathOf("prefs.sqlite");
  PreferenceStore::Open(path)->SetInt("TotalCoins", 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The value is -2^40, whose low 32 bits are all zero. Cut down to 32 bits it would read as 0,
  // the same as an absent key, so the edit would pass unnoticed.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE preferences SET value = -1099511627776 WHERE key = 'TotalCoins'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::string before = ReadBytes(path);
  try {
    PreferenceStore::Open(path);
    ADD_FAILURE() << "opened";
  } catch (const PreferenceError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("'TotalCoins'"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(PreferenceStoreTest, AnExistingStoreAndItsJournalFilesBecomeOwnerOnly) {
  std::string path = PathOf("prefs.sqlite");
  PreferenceStore::Open(path)->SetInt("TotalCoins", 5);
  // A second connection holds the write-ahead log and its index open, so both files exist.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; UPDATE preferences SET value = 6", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  const std::vector<std::string> files = {path, path + "-wal", path + "-shm"};
  for (const std::string& file : files)
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0) << file;
  auto store = PreferenceStore::Open(path);
  for (const std::string& file : files)
    EXPECT_EQ(Mode(file), 0600) << file;
  EXPECT_EQ(store->GetInt("TotalCoins"), 6);
  sqlite3_close(db);
}

TEST_F(PreferenceStoreTest, PathsPastTheLimitsAreRefusedAtOnceAndCreateNothing) {
  // Each "d/" adds 2 bytes, so chain is 4000 bytes. Used twice it breaks the 4095 limit; used once
  // it stays below, provided the temporary folder's path is short, so the count of missing folders
  // is what refuses it.
  std::string chain;  // 2,000 folders deep, within the path length
  for (int i = 0; i < 2000; ++i)
    chain += "d/";
  struct Case {
    const char* name;
    std::string path;
    const char* cause;
  };
  const std::vector<Case> cases = {
      {"a path past 4095 bytes", PathOf(chain + chain + "prefs.sqlite"), "longer than 4095 bytes"},
      {"a name past 255 bytes", PathOf(std::string(256, 'n') + ".sqlite"), "longer than 255 bytes"},
      {"a deep chain of missing folders", PathOf(chain + "prefs.sqlite"), "more than 16 missing folders"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      PreferenceStore::Open(c.path);
      ADD_FAILURE() << "opened";
    } catch (const PreferenceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Listing().empty());
  }
}

// A child writes in a loop and reports each write after SetInt returned; it is killed at some point.
// Every reported write must read back; the one in flight holds either its old or its new value.
TEST_F(PreferenceStoreTest, EveryReportedWriteSurvivesAKillMidWrites) {
  constexpr int kKeys = 37;  // writes cycle over these keys, so most writes replace an older value
  // Writes 1, 38 and 75 all go to Weapon1, so the value stored under a key tells which write was
  // the last to reach it.
  auto keyOf = [](int i) { return "Weapon" + std::to_string(i % kKeys); };

  for (int killAfter : {1, 60, 333}) {
    SCOPED_TRACE(killAfter);
    std::string path = PathOf("killed-" + std::to_string(killAfter) + ".sqlite");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      try {
        auto store = PreferenceStore::Open(path);
        // The loop has no end of its own: the kill stops it, while exit codes 3 and 2 mark a
        // failed report and an exception. The number goes out only after SetInt has returned, so a
        // report stands for a finished write.
        for (int32_t i = 1;; ++i) {
          store->SetInt(keyOf(i), i);
          if (::write(pipeFds[1], &i, sizeof i) != sizeof i) ::_exit(3);
        }
      } catch (...) {
        ::_exit(2);
      }
    }
    ::close(pipeFds[1]);
    int32_t lastReported = 0;
    int32_t received = 0;
    // After the kill the loop keeps draining reports already in the pipe, so lastReported can end
    // above killAfter. It finishes at end of file, once the child is dead and the parent's write
    // end closed.
    while (::read(pipeFds[0], &received, sizeof received) == sizeof received) {
      EXPECT_EQ(received, lastReported + 1);
      lastReported = received;
      if (lastReported == killAfter) ::kill(child, SIGKILL);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_GE(lastReported, killAfter);

    auto store = PreferenceStore::Open(path);
    // The child may have been killed inside this write, or after SetInt returned but before the
    // report, so both outcomes are allowed.
    int32_t inFlight = lastReported + 1;
    // The newest report for key k is found by stepping back from lastReported by their distance
    // modulo 37. With lastReported 60, k 23 gives 60, k 24 steps back 36 to 24, and k 0 steps back
    // 23 to 37. Adding kKeys before the second modulo keeps the remainder from being negative when
    // k is larger than lastReported.
    for (int k = 0; k < kKeys; ++k) {
      // The last reported write of key k.
      int32_t expected = lastReported - ((lastReported - k) % kKeys + kKeys) % kKeys;
      // Keys not yet written come out at 0 or below: with lastReported 1, k 5 gives 1 - 33 = -32.
      // They must read as 0, like an absent key.
      if (expected <= 0) expected = 0;
      int32_t actual = store->GetInt(keyOf(k));
      if (inFlight % kKeys == k)
        EXPECT_TRUE(actual == expected || actual == inFlight) << keyOf(k) << " = " << actual;
      else
        EXPECT_EQ(actual, expected) << keyOf(k);
    }
  }
}

TEST(PreferenceStoreDefaultPath, FollowsXdgDataHomeThenHome) {
  // The environment is shared by the whole process, so both variables are noted here and restored
  // at the end. An empty optional means unset, which differs from set to an empty string.
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    const char* expected;
  };
  // An XDG_DATA_HOME that is unset, empty or relative falls back to .local/share under HOME; only
  // an absolute one is used.
  const Case cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/wildfront/prefs.sqlite"},
      {nullptr, "/home/p", "/home/p/.local/share/wildfront/prefs.sqlite"},
      {"", "/home/p", "/home/p/.local/share/wildfront/prefs.sqlite"},
      {"relative/xdg", "/home/p", "/home/p/.local/share/wildfront/prefs.sqlite"},
  };
  for (const Case& c : cases) {
    if (c.xdg)
      ::setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(PreferenceStore::DefaultPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  for (const Saved& s : saved) {
    if (s.value)
      ::setenv(s.name.c_str(), s.value->c_str(), 1);
    else
      ::unsetenv(s.name.c_str());
  }
}

}  // namespace
}  // namespace wf
