#include "platform/prefs/PreferenceStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace wf {

namespace {

constexpr const char* kMemoryPath = ":memory:";
// Marks the file as ours in the SQLite header ("WFPR"), so a database of some other program is refused
// rather than gaining a table of ours.
constexpr int32_t kApplicationId = 0x57465052;
constexpr int kSchemaVersion = 1;
constexpr const char* kCreateSchema =
    "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
    "PRAGMA application_id = 1464225874;"
    "PRAGMA user_version = 1;";
static_assert(kApplicationId == 1464225874, "the schema text repeats the id");

[[noreturn]] void Fail(const std::string& path, const std::string& cause) {
  throw PreferenceError(path, fmt::format("cannot use preference file '{}': {}", path, cause));
}

std::string Errno(int error) {
  return std::strerror(error);
}

// Longest path and file or folder name the store accepts: Linux's PATH_MAX and NAME_MAX. Checked before
// any folder is looked at, so an absurd path is refused at once instead of walked.
constexpr size_t kMaxPathBytes = 4095;
constexpr size_t kMaxNameBytes = 255;
// Missing folders created above the file, at most: a deeper chain is a typing error, not a place to save.
constexpr size_t kMaxNewFolders = 16;

void CheckPathLimits(const std::string& path) {
  if (path.size() > kMaxPathBytes)
    Fail(path.substr(0, 64) + "...", fmt::format("the path is longer than {} bytes", kMaxPathBytes));
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash - start > kMaxNameBytes)
      Fail(path, fmt::format("a name in the path is longer than {} bytes", kMaxNameBytes));
    start = slash + 1;
  }
}

// Creates the missing folders above `file`, outermost first, owner-only: the balance and ad state are
// nobody else's business. Folders that already exist keep their permissions.
void CreateParentFolders(const std::string& file) {
  std::filesystem::path parent = std::filesystem::path(file).parent_path();
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = parent; !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) Fail(file, fmt::format("'{}' is not a folder", p.string()));
      break;
    }
    missing.push_back(p);
    if (missing.size() > kMaxNewFolders)
      Fail(file, fmt::format("more than {} missing folders above the file", kMaxNewFolders));
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) == 0) {
      ::chmod(it->c_str(), 0700);  // mkdir's mode is filtered by the umask
    } else if (errno != EEXIST) {
      Fail(file, fmt::format("cannot create folder '{}': {}", it->string(), Errno(errno)));
    }
  }
}

// Creates an empty file with mode 0600 before SQLite sees it (SQLite would use 0644). Returns false
// when the file already exists.
bool CreateEmptyFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    Fail(path, fmt::format("cannot create it: {}", Errno(errno)));
  }
  ::fchmod(fd, 0600);
  ::close(fd);
  return true;
}

// An existing file must be a regular file we may read and write; saying why here beats SQLite's
// "unable to open database file".
void CheckExistingFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) Fail(path, Errno(errno));
  if (!S_ISREG(st.st_mode)) Fail(path, "not a regular file");
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Fail(path, fmt::format("cannot open it for reading and writing: {}", Errno(errno)));
  ::close(fd);
}

// The store and the journal files SQLite keeps beside it hold the balance: owner-only, even when an
// older build or another tool left them wider.
void MakeOwnerOnly(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = path + suffix;
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0077) == 0) continue;
    if (::chmod(file.c_str(), st.st_mode & 0700) != 0)
      Fail(path, fmt::format("cannot make '{}' readable by its owner only: {}", file, Errno(errno)));
  }
}

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets the statement and its bindings when a call leaves, whichever way it leaves.
struct ResetOnExit {
  sqlite3_stmt* stmt;
  ~ResetOnExit() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

}  // namespace

struct PreferenceStore::Impl {
  std::string path;
  sqlite3* db = nullptr;
  Statement get;
  Statement set;

  ~Impl() {
    get = Statement();
    set = Statement();
    sqlite3_close(db);
  }

  [[noreturn]] void FailSql(const std::string& what) const {
    Fail(path, fmt::format("{}: {}", what, db ? sqlite3_errmsg(db) : "out of memory"));
  }

  void Exec(const char* sql, const char* what) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) FailSql(what);
  }

  // One integer from a pragma or query; fails with `what` when the file cannot be read.
  int64_t QueryInt(const char* sql, const char* what) {
    Statement s(db, sql);
    if (!s) FailSql(what);
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int64(s.get(), 0);
    if (rc == SQLITE_DONE) return 0;
    FailSql(what);
  }

  // Reads only: a file that turns out not to be ours is left exactly as it was.
  void CheckOrCreateSchema() {
    {
      // The full check, not quick_check: keys out of order (a damaged page can leave them so) pass
      // the quick one, and then a write lands beside the old row instead of over it. The store is a
      // few pages, so the full check costs nothing noticeable.
      Statement check(db, "PRAGMA integrity_check(1)");
      if (!check) FailSql("not a readable SQLite database");
      int rc = sqlite3_step(check.get());
      if (rc != SQLITE_ROW) FailSql("not a readable SQLite database");
      const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
      if (!verdict || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0)
        Fail(path, fmt::format("the database is damaged ({})",
                               verdict ? reinterpret_cast<const char*>(verdict) : "no verdict"));
    }
    int64_t applicationId = QueryInt("PRAGMA application_id", "cannot read the database header");
    int64_t tables = QueryInt("SELECT count(*) FROM sqlite_schema", "cannot read the database schema");
    if (applicationId == 0 && tables == 0) {
      // An empty database (a zero-length file is one): nothing to lose, make it ours.
      Exec("BEGIN IMMEDIATE", "cannot write the schema");
      Exec(kCreateSchema, "cannot write the schema");
      Exec("COMMIT", "cannot write the schema");
      return;
    }
    if (applicationId != kApplicationId)
      Fail(path, "a SQLite database of some other program (wrong application id), not a preference file");
    int64_t version = QueryInt("PRAGMA user_version", "cannot read the database header");
    if (version != kSchemaVersion)
      Fail(path, fmt::format("preference file version {} is not the version {} this build reads", version,
                             kSchemaVersion));
    Statement columns(db, "SELECT name FROM pragma_table_info('preferences') ORDER BY cid");
    if (!columns) FailSql("cannot read the database schema");
    std::vector<std::string> names;
    int rc;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0)));
    if (rc != SQLITE_DONE) FailSql("cannot read the database schema");
    if (names != std::vector<std::string>{"key", "value"})
      Fail(path, "wrong schema: expected a table 'preferences' with columns 'key' and 'value'");
    // Only SetInt writes values, so anything else was edited by hand: refuse the file now, before
    // anything is written to it, rather than in the middle of a game.
    Statement values(db,
                     "SELECT key FROM preferences WHERE typeof(value) <> 'integer' OR "
                     "value < -2147483648 OR value > 2147483647 LIMIT 1");
    if (!values) FailSql("cannot read the values");
    rc = sqlite3_step(values.get());
    if (rc == SQLITE_ROW) {
      const unsigned char* key = sqlite3_column_text(values.get(), 0);
      Fail(path, fmt::format("key '{}' holds a value that is not a 32-bit integer",
                             key ? reinterpret_cast<const char*>(key) : ""));
    }
    if (rc != SQLITE_DONE) FailSql("cannot read the values");
  }

  void Prepare() {
    get = Statement(db, "SELECT value FROM preferences WHERE key = ?1");
    if (!get) FailSql("cannot prepare a read");
    set = Statement(db,
                    "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                    "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    if (!set) FailSql("cannot prepare a write");
  }

  void BindKey(sqlite3_stmt* stmt, std::string_view key) const {
    if (key.size() > static_cast<size_t>(std::numeric_limits<int>::max())) Fail(path, "key too long");
    // SQLITE_TRANSIENT: the caller's view may not outlive the call's bindings.
    if (sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      FailSql("cannot bind a key");
  }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PreferenceStore::~PreferenceStore() = default;

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path) {
  if (path.empty()) Fail(path, "no file name given");
  if (path == kMemoryPath) return InMemory();
  CheckPathLimits(path);

  CreateParentFolders(path);
  bool created = CreateEmptyFile(path);
  if (!created) CheckExistingFile(path);

  auto impl = std::make_unique<Impl>();
  impl->path = path;
  // No SQLITE_OPEN_CREATE: the file exists by now, and SQLite must not make one with its own mode.
  int rc = sqlite3_open_v2(path.c_str(), &impl->db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) impl->FailSql("cannot open it");
  if (sqlite3_db_readonly(impl->db, "main") == 1) Fail(path, "the file is read-only");
  sqlite3_extended_result_codes(impl->db, 1);
  // Another copy of the game holding the file: wait for it a little rather than fail a write.
  sqlite3_busy_timeout(impl->db, 2000);

  impl->CheckOrCreateSchema();
  MakeOwnerOnly(path);
  // WAL with FULL syncing: each commit is fsynced to the log before the write returns, and an
  // interrupted commit is simply not in the log.
  {
    Statement mode(impl->db, "PRAGMA journal_mode = WAL");
    if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW)
      impl->FailSql("cannot switch to write-ahead logging");
  }
  impl->Exec("PRAGMA synchronous = FULL", "cannot set full syncing");
  impl->Prepare();
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
}

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
  auto impl = std::make_unique<Impl>();
  impl->path = kMemoryPath;
  if (sqlite3_open_v2(kMemoryPath, &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    impl->FailSql("cannot open an in-memory database");
  impl->Exec(kCreateSchema, "cannot write the schema");
  impl->Prepare();
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(impl)));
}

std::string PreferenceStore::DefaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/wildfront/prefs.sqlite";
  std::string home;
  if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty())
    throw PreferenceError("", "cannot find the preference file: neither XDG_DATA_HOME nor HOME is set");
  return home + "/.local/share/wildfront/prefs.sqlite";
}

int32_t PreferenceStore::GetInt(std::string_view key) const {
  sqlite3_stmt* stmt = impl_->get.get();
  ResetOnExit reset{stmt};
  impl_->BindKey(stmt, key);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return 0;
  if (rc != SQLITE_ROW) impl_->FailSql(fmt::format("cannot read key '{}'", key));
  int64_t value = sqlite3_column_int64(stmt, 0);
  // Only SetInt writes here, so anything else means the file was edited by hand.
  if (sqlite3_column_type(stmt, 0) != SQLITE_INTEGER || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    Fail(impl_->path, fmt::format("key '{}' holds a value that is not a 32-bit integer", key));
  return static_cast<int32_t>(value);
}

void PreferenceStore::SetInt(std::string_view key, int32_t value) {
  sqlite3_stmt* stmt = impl_->set.get();
  ResetOnExit reset{stmt};
  impl_->BindKey(stmt, key);
  sqlite3_bind_int64(stmt, 2, value);
  // One statement outside any transaction commits by itself before step returns.
  if (sqlite3_step(stmt) != SQLITE_DONE) impl_->FailSql(fmt::format("cannot write key '{}'", key));
}

bool PreferenceStore::HasKey(std::string_view key) const {
  sqlite3_stmt* stmt = impl_->get.get();
  ResetOnExit reset{stmt};
  impl_->BindKey(stmt, key);
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) impl_->FailSql(fmt::format("cannot read key '{}'", key));
  return rc == SQLITE_ROW;
}

const std::string& PreferenceStore::path() const {
  return impl_->path;
}
bool PreferenceStore::inMemory() const {
  return impl_->path == kMemoryPath;
}

}  // namespace wf
