// get_config and set_config over temporary home folders.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "commands/config_commands.hpp"
#include "support/run_awaitable.hpp"
#include "support/scoped_env.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::run_awaitable;
using test_support::ScopedEnv;
using test_support::SpecialFile;
using test_support::TempDir;

// Collapses a Result into one comparable string: the value itself on success, or "rejected: "
// followed by the error text. Each expectation below is then a single string comparison.
std::string outcome(const Result<std::string>& r) { return r.ok() ? r.value() : "rejected: " + r.error(); }

// Each test gets its own home folder with HOME pointed at it. Members are built in declaration
// order, so home_ exists before env_ reads its path, and env_ restores HOME before home_ is
// destroyed.
class ConfigCommands : public ::testing::Test {
 protected:
  TempDir home_;
  ScopedEnv env_{"HOME", home_.path().string()};
  // Path of the settings file relative to the home folder, the form TempDir's write and read take.
  const std::string file_ = ".config/ferrowatch/daemon-config.json";

  // Only the folder is made, never the file, so each test decides what stands at the settings
  // path.
  void SetUp() override { fs::create_directories(home_.path() / ".config/ferrowatch"); }
  std::string get() { return outcome(run_awaitable(get_config())); }
  std::string set(const json& config) { return outcome(run_awaitable(set_config(config))); }
};

// get_config accepts the file in array form or object form and answers the object form in the
// order watch_targets, excluded_folders, idle_timeout_minutes, debug. Unknown keys such as fifth
// and colour are left out of the answer. A repeated key is a parse error even when both values
// agree. A missing file gives a read error with the system's message.
TEST_F(ConfigCommands, GetAnswersTheObjectFormOfTheFile) {
  EXPECT_EQ(get(), "rejected: Failed to read config: No such file or directory");
  // The array form gives the four fields by position, and each watch target is itself the
  // one-element array [enabled].
  home_.write(file_, R"( [{"claude-code":[true]},[],15,false] )");
  EXPECT_EQ(get(),
            R"({"watch_targets":{"claude-code":{"enabled":true}},"excluded_folders":[],"idle_timeout_minutes":15,"debug":false})");
  home_.write(file_, R"({"fifth":1,"debug":true,"idle_timeout_minutes":0,"excluded_folders":["a","b"],
                         "watch_targets":{"x":{"enabled":false,"colour":"red"}}})");
  EXPECT_EQ(get(),
            R"({"watch_targets":{"x":{"enabled":false}},"excluded_folders":["a","b"],"idle_timeout_minutes":0,"debug":true})");
  home_.write(file_, R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1,"debug":true,"debug":true})");
  EXPECT_EQ(get(), "rejected: Failed to parse config: duplicate field `debug`");
}

// set_config answers JSON null on success and writes the file with two-space indentation and no
// final newline. Only the four known fields are kept, at top level and inside each target. The
// fifth key already in the file is gone afterwards, because the whole file is replaced rather than
// merged.
TEST_F(ConfigCommands, SetWritesTheIndentedFileAndDropsUnknownKeys) {
  home_.write(file_, R"({"fifth":1})");
  const json config = json::parse(R"({"watch_targets":{"codex-cli":{"enabled":true,"extra":1}},
      "excluded_folders":["node_modules"],"idle_timeout_minutes":15,"debug":false,"fifth":2})");
  EXPECT_EQ(set(config), "null");
  EXPECT_EQ(home_.read(file_),
            "{\n  \"watch_targets\": {\n    \"codex-cli\": {\n      \"enabled\": true\n    }\n  },\n"
            "  \"excluded_folders\": [\n    \"node_modules\"\n  ],\n  \"idle_timeout_minutes\": 15,\n"
            "  \"debug\": false\n}");
  // An empty map and an empty list are written as {} and [] on the key's own line instead of being
  // opened over several lines.
  EXPECT_EQ(set(json::parse(R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":0,"debug":true})")),
            "null");
  EXPECT_EQ(home_.read(file_),
            "{\n  \"watch_targets\": {},\n  \"excluded_folders\": [],\n  \"idle_timeout_minutes\": 0,\n"
            "  \"debug\": true\n}");
}

// Each unfit argument is refused with the argument and command named before the reason. The file
// holding "before" (not even valid JSON) is left as it was. The folder still has exactly one
// entry, so no extra file is left behind.
TEST_F(ConfigCommands, AnArgumentThatDoesNotFitIsRefusedAndNothingIsWritten) {
  home_.write(file_, "before");
  const std::string prefix = "rejected: invalid args `config` for command `set_config`: ";
  struct Case {
    std::string idle;  // the value of idle_timeout_minutes, as JSON text
    std::string reason;
  };
  // idle_timeout_minutes must be a whole number from 0 to 4294967295. A float is refused even with
  // no fractional part (15.0), 4294967296 is one past the top, and null is refused rather than
  // taken as a default.
  const std::vector<Case> cases = {
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"15.5", "invalid type: floating point `15.5`, expected u32"},
      {"15.0", "invalid type: floating point `15.0`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"null", "invalid type: null, expected u32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idle);
    auto config = json::parse(R"({"watch_targets":{},"excluded_folders":[],"debug":false,"idle_timeout_minutes":)" +
                              c.idle + "}");
    EXPECT_EQ(set(config), prefix + c.reason);
  }
  EXPECT_EQ(set(json::parse(R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1})")),
            prefix + "missing field `debug`");
  // A bare string is refused before any field is looked at.
  EXPECT_EQ(set(json("text")), prefix + "invalid type: string \"text\", expected struct DaemonConfig");
  EXPECT_EQ(home_.read(file_), "before");
  // One entry in the folder means only the settings file is there.
  EXPECT_EQ(std::distance(fs::directory_iterator(home_.path() / ".config/ferrowatch"), fs::directory_iterator()), 1);
}

// A rewrite keeps the permission bits of the existing file, and a new file gets 0666 less the
// umask. When the path is a symbolic link, the text goes to the file the link finally resolves to,
// and the link itself, with its exact target text, stays at the path.
TEST_F(ConfigCommands, SetKeepsTheModeOfTheFileAndTheLinkThatPointsToIt) {
  const fs::path home = home_.path();
  const fs::path path = home / file_;
  const fs::path dotfiles = home / "dotfiles";
  // fs::permissions is not masked by the umask, so the file ends with exactly the mode given.
  const auto put = [](const fs::path& at, mode_t mode) {
    std::ofstream(at) << "old";
    fs::permissions(at, fs::perms(mode));
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;  // what stands at the path before
    fs::path written;               // the file that must hold the new text
    mode_t mode;                    // its mode afterwards
    std::optional<fs::path> link;   // the link that must still be at the path
  };
  // With the mask set to 022 below, a new file gets 0666 & ~022 = 0644. The dangling-link case
  // shows the missing target is created, with that same 0644, instead of the link being replaced.
  const std::vector<Case> cases = {
      {"no file yet: 0666 less the mask", [] {}, path, 0644, std::nullopt},
      {"a 0600 file", [&] { put(path, 0600); }, path, 0600, std::nullopt},
      {"a 0640 file", [&] { put(path, 0640); }, path, 0640, std::nullopt},
      {"a relative link into a dotfiles folder",
       [&] {
         put(dotfiles / "ferrowatch.json", 0600);
         // The link text is resolved from the link's folder: two levels up from .config/ferrowatch
         // is the home folder, then dotfiles.
         fs::create_symlink("../../dotfiles/ferrowatch.json", path);
       },
       dotfiles / "ferrowatch.json", 0600, fs::path("../../dotfiles/ferrowatch.json")},
      {"a chain of links, the last one absolute",
       [&] {
         put(dotfiles / "settings.json", 0644);
         fs::create_symlink(dotfiles / "settings.json", path.parent_path() / "chain");
         // The path links to "chain" in the same folder, which links by absolute path to
         // settings.json. The text must land at the end of the chain while the path still reads
         // "chain".
         fs::create_symlink("chain", path);
       },
       dotfiles / "settings.json", 0644, fs::path("chain")},
      {"a link to a file not made yet",
       [&] { fs::create_symlink("../../dotfiles/new.json", path); }, dotfiles / "new.json", 0644,
       fs::path("../../dotfiles/new.json")},
  };
  // The umask is process-wide; fixing it at 022 makes the new-file mode predictable, and it is put
  // back after the loop.
  const mode_t old_mask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both folders are emptied and remade each round, so a link or file from one case cannot
    // affect the next.
    fs::remove_all(path.parent_path());
    fs::remove_all(dotfiles);
    fs::create_directories(path.parent_path());
    fs::create_directories(dotfiles);
    c.arrange();
    // The argument is in the array form, and every case must produce the same indented text.
    EXPECT_EQ(set(json::parse(R"([{},[],7,true])")), "null");
    std::ifstream in(c.written);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "{\n  \"watch_targets\": {},\n  \"excluded_folders\": [],\n  \"idle_timeout_minutes\": 7,\n"
              "  \"debug\": true\n}");
    EXPECT_EQ(fs::status(c.written).permissions(), fs::perms(c.mode));
    if (c.link) {
      ASSERT_TRUE(fs::is_symlink(path));
      EXPECT_EQ(fs::read_symlink(path), *c.link);
    } else {
      EXPECT_FALSE(fs::is_symlink(path));
    }
    // No temporary file stays in either folder.
    for (const fs::path& folder : {path.parent_path(), dotfiles}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        // Any entry whose name starts with a dot counts as left over; none of the files or links
        // made by these cases has such a name.
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
      }
    }
  }
  ::umask(old_mask);
}

// get_config checks the size before reading. A file of exactly 1 MiB (1048576 bytes) is parsed,
// and one byte more is refused with the path in the message. A 100 MB file that is mostly a hole
// is refused the same way.
TEST_F(ConfigCommands, AFileAboveOneMebibyteIsRefusedUnread) {
  const fs::path path = home_.path() / file_;
  const std::string config = R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":3,"debug":false})";
  const std::string answer = R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":3,"debug":false})";
  const std::string too_large = "rejected: Failed to read config: " + path.string() + " is larger than 1 MiB";
  struct Case {
    const char* name;
    std::uintmax_t size;  // the config, then spaces; past what is written, a hole of zeros
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"exactly 1 MiB", 1 << 20, answer},
      {"one byte more", (1 << 20) + 1, too_large},
      {"100 MB, mostly a hole", 100'000'000, too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At most 2 MiB is written: the config followed by spaces up to the case size, which JSON
    // treats as whitespace. For 100'000'000 the text is 2 << 20 = 2097152 bytes, and resize_file
    // then extends it with zeros. For the two smaller cases the resize does nothing.
    const std::string text = config + std::string(std::min<std::uintmax_t>(c.size, 2 << 20) - config.size(), ' ');
    home_.write(file_, text);
    // The zero bytes past the text are not valid JSON, so the expected size message shows the size
    // was checked first.
    fs::resize_file(path, c.size);
    EXPECT_EQ(get(), c.expected);
  }
}

// Each instance puts one kind of special file at the settings path.
class SpecialSettingsFile : public ConfigCommands, public ::testing::WithParamInterface<SpecialFile> {};

TEST_P(SpecialSettingsFile, GetAndSetEndAtOnceAndReplaceNothing) {
  const fs::path path = home_.path() / file_;
  // When make_special_file returns a reason, that kind cannot be made here and the case is skipped
  // with that reason.
  if (auto cannot = test_support::make_special_file(GetParam(), path)) GTEST_SKIP() << *cannot;
  // Taken before both calls and compared after them, to show the entry at the path was neither
  // replaced nor removed.
  const auto before = test_support::file_identity(path);
  test_support::HangGuard guard("get_config and set_config with a " + test_support::special_file_name(GetParam()) +
                                " at daemon-config.json");

  // Both commands give the same cause; only the read or write prefix differs.
  const std::string cause = path.string() + " is not a regular file";
  EXPECT_EQ(get(), "rejected: Failed to read config: " + cause);
  EXPECT_EQ(set(json::parse(R"([{},[],7,true])")), "rejected: Failed to write config: " + cause);
  EXPECT_EQ(test_support::file_identity(path), before);
  // As in the link test, any dot-named entry here counts as left over.
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// One instance for each kind from all_special_files, named by special_file_row_name.
INSTANTIATE_TEST_SUITE_P(Kinds, SpecialSettingsFile, ::testing::ValuesIn(test_support::all_special_files()),
                         test_support::special_file_row_name);

// A read-only file, or a link to one, makes set_config fail with the system's permission message.
// The content, mode and link are kept, and no extra entry appears in the settings folder.
TEST_F(ConfigCommands, AFileItsOwnerMadeReadOnlyStays) {
  // As root the kernel would let any write through: the owner's write bit
  // decides there, so the case means the same for every user.
  const fs::path path = home_.path() / file_;
  const fs::path elsewhere = home_.path() / "dotfiles/ferrowatch.json";
  struct Case {
    const char* name;
    fs::path file;  // the read-only file
    mode_t mode;
    bool linked;  // daemon-config.json is a link to it
  };
  for (const Case& c : {Case{"a 0444 file", path, 0444, false}, Case{"a 0400 file", path, 0400, false},
                        Case{"a link to a 0444 file", elsewhere, 0444, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(elsewhere.parent_path());
    fs::remove(path);
    // TempDir takes home-relative paths, so the absolute file is made relative first. The text is
    // written before the mode is lowered, since the lowered mode would block this write.
    home_.write(fs::relative(c.file, home_.path()).string(), "old");
    if (c.linked) fs::create_symlink(c.file, path);
    fs::permissions(c.file, fs::perms(c.mode));

    EXPECT_EQ(set(json::parse(R"([{},[],7,true])")), "rejected: Failed to write config: Permission denied");
    EXPECT_EQ(home_.read(fs::relative(c.file, home_.path()).string()), "old");
    EXPECT_EQ(fs::status(c.file).permissions(), fs::perms(c.mode));
    EXPECT_EQ(fs::is_symlink(path), c.linked);
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
  }
}

TEST_F(ConfigCommands, SetOnAFreshHomeMakesTheFolderAsTheSignInDoes) {
  fs::remove_all(home_.path() / ".config");
  const mode_t old_mask = ::umask(0);  // even a permissive mask gives private folders
  EXPECT_EQ(set(json::parse(R"([{},[],1,false])")), "null");
  ::umask(old_mask);
  EXPECT_EQ(get(), R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false})");
  for (const char* folder : {".config", ".config/ferrowatch"}) {
    EXPECT_EQ(fs::status(home_.path() / folder).permissions(), fs::perms(0700)) << folder;
  }

  // A file where the folder belongs is not replaced.
  fs::remove_all(home_.path() / ".config");
  home_.write(".config", "not a folder");
  EXPECT_EQ(set(json::parse(R"([{},[],1,false])")), "rejected: Failed to write config: Not a directory");
  EXPECT_EQ(home_.read(".config"), "not a folder");
}

// The write limit matches the read limit. Settings whose indented text is 1 MiB - 1 or exactly 1
// MiB bytes are written and read back unchanged. One byte over is refused, with the file and
// folder untouched.
TEST_F(ConfigCommands, SetNeverWritesAFileLargerThanGetReads) {
  const fs::path path = home_.path() / file_;
  const std::string before = R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":3,"debug":false})";
  // One excluded folder whose name sets the written size to the byte.
  auto config_of_size = [](std::size_t size) {
    DaemonConfig config{{}, {""}, 9, true};
    config.excluded_folders[0].assign(size - daemon_config_to_string(config).size(), 'x');
    return config;
  };
  struct Case {
    const char* name;
    std::size_t size;
    bool written;
  };
  for (const Case& c : {Case{"1 MiB - 1", (1u << 20) - 1, true}, Case{"exactly 1 MiB", 1u << 20, true},
                        Case{"1 MiB + 1", (1u << 20) + 1, false}}) {
    SCOPED_TRACE(c.name);
    home_.write(file_, before);
    const DaemonConfig config = config_of_size(c.size);
    ASSERT_EQ(daemon_config_to_string(config).size(), c.size);
    std::string argument;
    // The argument is the same record in write_json's form, and a successful set must be read back
    // by get_config as exactly that text. The comparisons use EXPECT_TRUE and substr(0, 200) so a
    // failure does not print megabyte strings.
    write_json(argument, config);
    const std::string answer = set(json::parse(argument));
    if (c.written) {
      EXPECT_EQ(answer, "null");
      EXPECT_TRUE(get() == argument) << "get_config does not answer what was set";
    } else {
      EXPECT_EQ(answer.substr(0, 200),
                "rejected: Failed to write config: " + path.string() + " would be larger than 1 MiB");
      EXPECT_TRUE(home_.read(file_) == before) << "the file changed";
      EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
    }
  }
}

// 32 set_config calls run at once on eight threads. Each call has its own target t<i> and timeout
// i, plus a 4096-byte folder name so each write is not tiny. Every call must succeed, and the file
// must end as one whole record from a single call, with one entry in the folder.
TEST_F(ConfigCommands, ConcurrentWritesLeaveOneWholeFile) {
  asio::thread_pool pool(8);
  std::vector<std::future<std::optional<Result<std::string>>>> calls;
  for (std::uint32_t i = 0; i < 32; ++i) {
    json config = {{"watch_targets", {{"t" + std::to_string(i), {{"enabled", true}}}}},
                   {"excluded_folders", json::array({std::string(4096, 'x')})},
                   {"idle_timeout_minutes", i},
                   {"debug", false}};
    calls.push_back(asio::co_spawn(
        pool, test_support::detail::as_optional(set_config(std::move(config))), asio::use_future));
  }
  // get blocks until that call's coroutine has finished on the pool.
  for (auto& call : calls) EXPECT_EQ(outcome(*call.get()), "null");
  const auto written = daemon_config_from_str(home_.read(file_));
  ASSERT_TRUE(written.ok()) << written.error();
  // A file mixing two writes could pair, say, target t5 with timeout 7; a matching pair shows one
  // call's record.
  EXPECT_TRUE(written->watch_targets.contains("t" + std::to_string(written->idle_timeout_minutes)));
  EXPECT_EQ(std::distance(fs::directory_iterator(home_.path() / ".config/ferrowatch"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace fw
