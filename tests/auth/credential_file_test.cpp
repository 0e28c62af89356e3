// The credential file and the home folder lookup, over temporary home
// folders.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/auth_state.hpp"
#include "commands/cli_json.hpp"
#include "files/home_dir.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempDir;

std::string outcome(const Result<AuthState>& r) { return r.ok() ? "ok" : r.error(); }

mode_t file_mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HomeDir, HomeVariableFirstThenTheUserDatabase) {
  const std::string from_database = ::getpwuid(::getuid())->pw_dir;
  {
    ScopedEnv home("HOME", "/nowhere/at/all");
    EXPECT_EQ(home_dir().value(), fs::path("/nowhere/at/all"));
    EXPECT_EQ(cli_json_path().value(), fs::path("/nowhere/at/all/.config/ferrowatch/cli.json"));
  }
  {
    ScopedEnv home("HOME", "");
    EXPECT_EQ(home_dir().value(), fs::path(from_database));
  }
  {
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(home_dir().value(), fs::path(from_database));
  }
}

TEST(AuthState, StrictReading) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"( {"apiKey":"k","userId":"u","email":"","authenticatedAt":"t","more":[1]} )", "ok"},
      {R"(["k","u","","t"])", "ok"},
      {R"({"apiKey":"k","email":"e","authenticatedAt":"t"})", "missing field `userId`"},
      {R"({"apiKey":"k","userId":"u","email":null,"authenticatedAt":"t"})",
       "invalid type: null, expected a string"},
      {R"({"apiKey":"k","userId":"u","email":"e","authenticatedAt":"t"} x)", "trailing characters"},
      {R"({"apiKey":"k","userId":"u","email":"e","authenticatedAt":"t","apiKey":"k2"})",
       "duplicate field `apiKey`"},
      {R"(["k","u","e"])", "invalid length 3, expected struct AuthState with 4 elements"},
      {R"(["k","u","e","t","x"])", "invalid length 5, expected fewer elements in array"},
      {"7", "invalid type: integer `7`, expected struct AuthState"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(auth_state_from_str(c.text)), c.expected);
  }
}

TEST(AuthState, CompactTextInDeclaredOrderRoundTrips) {
  const AuthState state{"fwt_\"x\"", "u1", "a@b.c", "2025-05-01T08:09:10.250+00:00"};
  const std::string text = auth_state_to_string(state);
  EXPECT_EQ(text,
            R"({"apiKey":"fwt_\"x\"","userId":"u1","email":"a@b.c","authenticatedAt":"2025-05-01T08:09:10.250+00:00"})");
  EXPECT_EQ(auth_state_from_str(text).value(), state);
}

class CredentialFile : public ::testing::Test {
 protected:
  TempDir home_;
  ScopedEnv env_{"HOME", home_.path().string()};
  fs::path path_ = home_.path() / ".config/ferrowatch/cli.json";

  void put(const std::string& text) { home_.write(".config/ferrowatch/cli.json", text); }
  std::string read() const { return home_.read(".config/ferrowatch/cli.json"); }
  static std::string stored(const std::string& state_json) {
    return nlohmann::json({{"auth_state", state_json}}).dump();
  }
};

TEST_F(CredentialFile, WhatCountsAsAStoredSignIn) {
  const std::string valid = R"({"apiKey":"sk","userId":"u","email":"me@x.y","authenticatedAt":"t"})";
  struct Case {
    std::optional<std::string> file;  // none: no file at all
    std::string expected;             // "none", the e-mail address, or the failure text
  };
  const std::vector<Case> cases = {
      {std::nullopt, "none"},
      {"{}", "none"},
      {R"({"auth_state":{"apiKey":"sk"}})", "none"},
      {stored(R"({"apiKey":"sk","email":"e","authenticatedAt":"t"})"), "none"},
      {stored(R"({"apiKey":"sk","userId":"u","email":null,"authenticatedAt":"t"})"), "none"},
      {stored(valid + " extra"), "none"},
      {stored(R"({"apiKey":"","userId":"u","email":"e","authenticatedAt":"t"})"), "none"},
      {stored(valid), "me@x.y"},
      {stored(R"(["no-prefix","u","","t"])"), ""},
      // The later of two top-level keys wins.
      {R"({"auth_state":"x","auth_state":)" + nlohmann::json(valid).dump() + "}", "me@x.y"},
      {"[]", "Failed to parse cli.json: invalid type: sequence, expected a map"},
      {"", "Failed to parse cli.json: "},
      {"{\"auth_state\":", "Failed to parse cli.json: "},
      {"{} {}", "Failed to parse cli.json: trailing characters"},
      {"{\"a\":\"\xff\"}", "Failed to read cli.json: stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("<no file>"));
    std::error_code ec;
    fs::remove(path_, ec);
    if (c.file) put(*c.file);
    auto r = read_stored_auth_state(path_);
    std::string got = !r ? r.error() : (*r ? (*r)->email : "none");
    if (c.expected.ends_with(": ")) {
      EXPECT_TRUE(got.starts_with(c.expected) && got.size() > c.expected.size()) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST_F(CredentialFile, FolderInThePlaceOfTheFileCannotBeRead) {
  fs::create_directories(path_);
  EXPECT_EQ(read_stored_auth_state(path_).error(),
            "Failed to read cli.json: " + path_.string() + " is not a regular file");
}

TEST_F(CredentialFile, AFileAboveOneMebibyteIsRefusedUnread) {
  put("{}");
  fs::resize_file(path_, 100'000'000);  // sparse: 100 MB without writing them
  EXPECT_EQ(read_stored_auth_state(path_).error(),
            "Failed to read cli.json: " + path_.string() + " is larger than 1 MiB");
}

TEST_F(CredentialFile, StoreCreatesFoldersAndWritesThreeLinesForOwnerOnly) {
  const mode_t old_mask = ::umask(0);  // even a permissive mask gives 0600 and 0700
  ASSERT_TRUE(store_auth_state(R"({"apiKey":"k"})").ok());
  ::umask(old_mask);
  EXPECT_EQ(read(), "{\n  \"auth_state\": \"{\\\"apiKey\\\":\\\"k\\\"}\"\n}");
  EXPECT_EQ(file_mode(path_), 0600u);
  EXPECT_EQ(folder_names(path_.parent_path()), std::vector<std::string>{"cli.json"});
  // The folders made on the way hold the key: private.
  EXPECT_EQ(file_mode(path_.parent_path()), 0700u);
  EXPECT_EQ(file_mode(home_.path() / ".config"), 0700u);
}

TEST_F(CredentialFile, StoreLeavesTheModeOfAFolderThatExists) {
  fs::create_directories(path_.parent_path());
  fs::permissions(path_.parent_path(), fs::perms(0750));
  ASSERT_TRUE(store_auth_state("S").ok());
  EXPECT_EQ(file_mode(path_.parent_path()), 0750u);
}

TEST_F(CredentialFile, LeftoversOfAKilledSaveAreRemovedAndNothingElse) {
  // What a save killed between writing and renaming leaves: the key in a
  // file of the save's own pattern.
  const std::vector<std::string> leftovers = {".cli.json.4242.3735928559.tmp", ".cli.json.1.0.tmp"};
  const std::vector<std::string> others = {
      "cli.json", ".cli.json.tmp", ".cli.json.4242.tmp", ".cli.json.42x.1.tmp", ".cli.json.4242.1.tmp.keep",
      "x.cli.json.4242.1.tmp", ".daemon-config.json.4242.1.tmp", "notes.txt"};
  for (const auto& name : leftovers) home_.write(".config/ferrowatch/" + name, R"({"auth_state":"key"})");
  for (const auto& name : others) home_.write(".config/ferrowatch/" + name, "kept");
  remove_leftover_credential_files();
  std::vector<std::string> expected = others;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_names(path_.parent_path()), expected);

  // Without a folder there is nothing to do.
  fs::remove_all(path_.parent_path());
  remove_leftover_credential_files();
  EXPECT_FALSE(fs::exists(path_.parent_path()));
}

TEST_F(CredentialFile, StoreKeepsOtherKeysAndReplacesAnOlderFileWithOwnerOnlyMode) {
  put(R"({"other": {"b": 1, "a": 2}, "list": [1, 2.50, "x"], "auth_state": {"was": "object"}})");
  fs::permissions(path_, fs::perms(0644));
  ASSERT_TRUE(store_auth_state("S").ok());
  const auto text = read();
  EXPECT_EQ(file_mode(path_), 0600u);
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(nlohmann::json::parse(text),
            nlohmann::json::parse(R"({"other":{"a":2,"b":1},"list":[1,2.5,"x"],"auth_state":"S"})"));
  EXPECT_NE(text.find("  \"other\": {\n    \"a\": 2,\n    \"b\": 1\n  }"), std::string::npos) << text;
  EXPECT_EQ(folder_names(path_.parent_path()), std::vector<std::string>{"cli.json"});
}

TEST_F(CredentialFile, StoreReplacesABrokenFile) {
  for (const std::string broken : {"[]", "{\"other\":", "", "{\"x\":\"\xff\"}"}) {
    SCOPED_TRACE(broken);
    put(broken);
    ASSERT_TRUE(store_auth_state("S").ok());
    EXPECT_EQ(read(), "{\n  \"auth_state\": \"S\"\n}");
  }
}

TEST_F(CredentialFile, StoreFailuresLeaveTheFileAsItWas) {
  {
    // ~/.config is a plain file: the folder cannot be made.
    TempDir other;
    ScopedEnv home("HOME", other.path().string());
    other.write(".config", "not a folder");
    auto r = store_auth_state("S");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("Failed to create config dir: ")) << r.error();
    EXPECT_EQ(other.read(".config"), "not a folder");
  }
  // A folder in the place of the file is not replaced, and no temporary
  // file is left behind.
  fs::create_directories(path_);
  auto r = store_auth_state("S");
  EXPECT_EQ(r.error(), "Failed to write cli.json: " + path_.string() + " is not a regular file");
  EXPECT_EQ(folder_names(path_.parent_path()), std::vector<std::string>{"cli.json"});
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(CredentialFile, StoreNeverWritesAFileLargerThanTheReaderTakes) {
  // The sign-in written over a file whose other member, "other", pads the
  // written text to the byte.
  const std::string state = R"({"apiKey":"k","userId":"u","email":"e","authenticatedAt":"t"})";
  put(R"({"other":""})");
  ASSERT_TRUE(store_auth_state(state).ok());
  const std::size_t unpadded = read().size();
  const std::string too_large_to_write = "Failed to write cli.json: " + path_.string() + " would be larger than 1 MiB";
  const std::string too_large_to_read = "Failed to read cli.json: " + path_.string() + " is larger than 1 MiB";
  struct Case {
    const char* name;
    std::string before;
    std::string expected;  // "ok" or the failure
  };
  auto padded_to = [&](std::size_t written) {
    return nlohmann::json({{"other", std::string(written - unpadded, 'x')}}).dump();
  };
  // Another program's file above the limit, which may hold anything: not
  // replaced by one holding only the sign-in.
  std::string huge = R"({"other":"kept"})";
  huge.resize((1u << 20) + 1, ' ');
  const std::vector<Case> cases = {
      {"written 1 MiB - 1", padded_to((1u << 20) - 1), "ok"},
      {"written exactly 1 MiB", padded_to(1u << 20), "ok"},
      {"written 1 MiB + 1", padded_to((1u << 20) + 1), too_large_to_write},
      {"a file of 1 MiB + 1 before", huge, too_large_to_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.before);
    auto stored = store_auth_state(state);
    EXPECT_EQ(stored.ok() ? "ok" : stored.error(), c.expected);
    if (c.expected == "ok") {
      auto back = read_stored_auth_state(path_);
      ASSERT_TRUE(back.ok()) << back.error();
      EXPECT_TRUE(back->has_value());
      EXPECT_EQ(nlohmann::json::parse(read()).at("other"), nlohmann::json::parse(c.before).at("other"));
    } else {
      const std::string after = read();
      EXPECT_TRUE(after == c.before) << "the file changed: " << after.size() << " bytes";
    }
    EXPECT_EQ(folder_names(path_.parent_path()), std::vector<std::string>{"cli.json"});
  }
}

TEST_F(CredentialFile, AFileItsOwnerMadeReadOnlyStays) {
  // As root the kernel would let any write through: the owner's write bit
  // decides there, so the case means the same for every user.
  const std::string before = stored(R"({"apiKey":"old","userId":"u","email":"e","authenticatedAt":"t"})");
  const fs::path elsewhere = home_.path() / "dotfiles/cli.json";
  struct Case {
    const char* name;
    fs::path file;  // the read-only file
    mode_t mode;
    bool linked;  // cli.json is a link to it
  };
  for (const Case& c :
       {Case{"a 0444 file", path_, 0444, false}, Case{"a link to a 0400 file", elsewhere, 0400, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path_.parent_path());
    fs::remove_all(elsewhere.parent_path());
    fs::create_directories(path_.parent_path());
    home_.write(fs::relative(c.file, home_.path()).string(), before);
    if (c.linked) fs::create_symlink(c.file, path_);
    fs::permissions(c.file, fs::perms(c.mode));

    EXPECT_EQ(store_auth_state("S").error(), "Failed to write cli.json: Permission denied");
    EXPECT_EQ(home_.read(fs::relative(c.file, home_.path()).string()), before);
    EXPECT_EQ(file_mode(c.file), c.mode);
    EXPECT_EQ(fs::is_symlink(path_), c.linked);
    EXPECT_EQ(folder_names(path_.parent_path()), std::vector<std::string>{"cli.json"});
  }
}

}  // namespace
}  // namespace fw
