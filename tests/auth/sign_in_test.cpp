// login and validate_auth against a local HTTPS stand-in for the account
// backend; login's daemon restart through a real supervisor.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "backend_stand_in.hpp"
#include "commands/auth_commands.hpp"
#include "commands/auth_state.hpp"
#include "daemon_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::BackendStandIn;
using test_support::DaemonFixture;
using test_support::ScopedEnv;
using test_support::SpecialFile;
using test_support::TempDir;

std::string outcome(const Result<std::string>& r) { return r.ok() ? r.value() : "rejected: " + r.error(); }

json reply(int status, std::string body, std::string content_type = "application/json") {
  return {{"status", status}, {"body", std::move(body)}, {"content_type", std::move(content_type)}};
}

class SignIn : public ::testing::Test {
 protected:
  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().string()};
  test_support::NoProxyEnv no_proxy_;
  DaemonFixture daemon_;

  fs::path cli_json() const { return home_.path() / ".config/ferrowatch/cli.json"; }

  Result<std::string> login(const AccountBackendSettings& backend, const std::string& key) {
    return daemon_.run(fw::login(backend, daemon_.supervisor(), nullptr, key));
  }

  void store(const std::string& api_key, const std::string& email) {
    const AuthState state{api_key, "u1", email, "2025-05-01T08:09:10+00:00"};
    home_.write(".config/ferrowatch/cli.json", json({{"auth_state", auth_state_to_string(state)}}).dump());
  }
};

TEST_F(SignIn, LoginSendsExactlyTheKeyCheckStoresTheSignInAndWaitsForTheRestart) {
  BackendStandIn backend(json::array({reply(200, R"({"ok":true,"email":"me@x.y","user_id":"u1"})")}));
  home_.write(".config/ferrowatch/cli.json", R"({"other": {"b": 1, "a": 2}})");

  EXPECT_EQ(outcome(login(backend.settings(), "fwt_a\"b")), R"({"ok":true,"email":"me@x.y"})");
  // The daemon was restarted before the answer came.
  EXPECT_EQ(daemon_.spawned(), 1u);
  EXPECT_TRUE(daemon_.snapshot().running);

  const auto requests = backend.received();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line, "POST /functions/v1/verify-api-key HTTP/1.1");
  const std::string host = backend.settings().origin.substr(std::string("https://").size());
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Host", host},
      {"Content-Type", "application/json"},
      {"apikey", "anon.token.value"},
      {"Content-Length", "18"},
  };
  EXPECT_EQ(requests[0].headers, headers);
  EXPECT_EQ(requests[0].body, R"({"key":"fwt_a\"b"})");

  const auto file = json::parse(home_.read(".config/ferrowatch/cli.json"));
  EXPECT_EQ(file.at("other"), json::parse(R"({"a":2,"b":1})"));
  const auto state = auth_state_from_str(file.at("auth_state").get<std::string>());
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ(state->api_key, "fwt_a\"b");
  EXPECT_EQ(state->user_id, "u1");
  EXPECT_EQ(state->email, "me@x.y");
  EXPECT_TRUE(std::regex_match(state->authenticated_at,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << state->authenticated_at;
  struct stat st {};
  ASSERT_EQ(::stat(cli_json().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SignIn, LoginAnswersForEachKindOfReply) {
  struct Case {
    const char* name;
    json reply;
    std::string expected;  // the answer, or "rejected: " and the text
  };
  const std::vector<Case> cases = {
      {"email null", reply(200, R"({"ok":true,"email":null,"user_id":"u1"})"), R"({"ok":true,"email":""})"},
      {"array form", reply(201, R"( [true,null,"u1",null] )"), R"({"ok":true,"email":""})"},
      {"empty user id", reply(200, R"({"ok":true,"user_id":"","extra":[1]})"), R"({"ok":true,"email":""})"},
      {"no user id", reply(200, R"({"ok":true,"email":"a@b"})"), "rejected: Missing user_id in response"},
      {"ok false", reply(200, R"({"ok":false,"user_id":"u1"})"), "rejected: Invalid API key"},
      {"ok false, empty error", reply(200, R"({"ok":false,"error":""})"), "rejected: "},
      {"ok false, error", reply(200, R"({"ok":false,"error":"Key revoked"})"), "rejected: Key revoked"},
      {"repeated key", reply(200, R"({"ok":true,"email":"a","email":"b","user_id":"u"})"),
       "rejected: Invalid response: duplicate field `email`"},
      {"ok a string", reply(200, R"({"ok":"yes"})"),
       "rejected: Invalid response: invalid type: string \"yes\", expected a boolean"},
      {"no ok", reply(200, R"({"user_id":"u"})"), "rejected: Invalid response: missing field `ok`"},
      {"short array", reply(200, R"([true,null,"u1"])"),
       "rejected: Invalid response: invalid length 3, expected struct VerifyApiKeyResponse with 4 elements"},
      {"401 plain text", reply(401, "no such key", "text/plain"),
       "rejected: API key validation failed (401 Unauthorized): no such key"},
      {"404", reply(404, "", "text/html"), "rejected: API key validation failed (404 Not Found): "},
      {"503", reply(503, R"({"ok":true,"user_id":"u"})"),
       R"(rejected: API key validation failed (503 Service Unavailable): {"ok":true,"user_id":"u"})"},
      {"unregistered status", reply(599, "x", "text/plain"),
       "rejected: API key validation failed (599 <unknown status code>): x"},
      {"latin-1 body", json{{"status", 403}, {"body_latin1", "d\u00e9j\u00e0"}, {"content_type", "text/plain; charset=ISO-8859-1"}},
       "rejected: API key validation failed (403 Forbidden): d\u00e9j\u00e0"},
      {"not UTF-8 without a charset", json{{"status", 400}, {"body_latin1", "\u00e9"}, {"content_type", "text/plain"}},
       "rejected: API key validation failed (400 Bad Request): \uFFFD"},
      // The key never shows in a rejection, even when the backend quotes it.
      {"key quoted back", reply(200, R"({"ok":false,"error":"fwt_secret is revoked"})"),
       "rejected: [redacted] is revoked"},
  };
  BackendStandIn backend(json::array());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(cli_json(), ec);
    backend.reset(json::array({c.reply}));
    EXPECT_EQ(outcome(login(backend.settings(), "fwt_secret")), c.expected);
    EXPECT_EQ(backend.received().size(), 1u);
    // A rejected sign-in writes nothing.
    EXPECT_EQ(fs::exists(cli_json()), !c.expected.starts_with("rejected: "));
  }
}

TEST_F(SignIn, InvalidJsonReplyIsAnInvalidResponse) {
  BackendStandIn backend(json::array({reply(200, R"({"ok":tru)")}));
  auto r = login(backend.settings(), "fwt_k");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Invalid response: ") && r.error().size() > 18) << r.error();
}

TEST_F(SignIn, LoginChecksThePrefixBeforeSendingAnything) {
  BackendStandIn backend(json::array({reply(200, R"({"ok":true,"user_id":"u"})")}));
  for (const char* key : {"FWT_abc", " fwt_abc", "fwt", "", "fw_t"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(outcome(login(backend.settings(), key)),
              "rejected: Invalid API key format. Must start with \"fwt_\"");
  }
  EXPECT_TRUE(backend.received().empty());
  EXPECT_EQ(daemon_.spawned(), 0u);
  EXPECT_EQ(outcome(login(backend.settings(), "fwt_")), R"({"ok":true,"email":""})");
  ASSERT_EQ(backend.received().size(), 1u);
  EXPECT_EQ(backend.received()[0].body, R"({"key":"fwt_"})");
}

TEST_F(SignIn, LoginWithoutABackendIsANetworkError) {
  AccountBackendSettings unreachable;
  unreachable.origin = test_support::refused_origin();
  auto r = login(unreachable, "fwt_k");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Network error: ") && r.error().size() > 15) << r.error();
  EXPECT_FALSE(fs::exists(cli_json()));
  EXPECT_EQ(daemon_.spawned(), 0u);
}

TEST_F(SignIn, LoginDoesNotTrustAnUnknownCertificate) {
  BackendStandIn backend(json::array({reply(200, R"({"ok":true,"user_id":"u"})")}));
  auto settings = backend.settings();
  settings.ca_bundle = home_.write("other-ca.pem", "").string();  // trusts nothing
  auto r = login(settings, "fwt_k");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Network error: ")) << r.error();
  EXPECT_FALSE(fs::exists(cli_json()));
}

TEST_F(SignIn, LoginReplacesABrokenCredentialFile) {
  home_.write(".config/ferrowatch/cli.json", "{not json");
  BackendStandIn backend(json::array({reply(200, R"({"ok":true,"email":"e","user_id":"u"})")}));
  ASSERT_EQ(outcome(login(backend.settings(), "fwt_k")), R"({"ok":true,"email":"e"})");
  const auto file = json::parse(home_.read(".config/ferrowatch/cli.json"));
  EXPECT_EQ(file.size(), 1u);
  EXPECT_EQ(auth_state_from_str(file.at("auth_state").get<std::string>())->api_key, "fwt_k");
}

class SpecialCredentialFile : public SignIn, public ::testing::WithParamInterface<SpecialFile> {};

TEST_P(SpecialCredentialFile, CheckAuthAndASignInEndAtOnceAndReplaceNothing) {
  fs::create_directories(cli_json().parent_path());
  if (auto cannot = test_support::make_special_file(GetParam(), cli_json())) GTEST_SKIP() << *cannot;
  const auto before = test_support::file_identity(cli_json());
  BackendStandIn backend(json::array({reply(200, R"({"ok":true,"email":"e","user_id":"u"})")}));
  test_support::HangGuard guard("check_auth and login with a " + test_support::special_file_name(GetParam()) +
                                " at cli.json");

  const std::string cause = cli_json().string() + " is not a regular file";
  EXPECT_EQ(outcome(daemon_.run(check_auth())), "rejected: Failed to read cli.json: " + cause);
  EXPECT_EQ(outcome(login(backend.settings(), "fwt_k")), "rejected: Failed to write cli.json: " + cause);
  EXPECT_EQ(daemon_.spawned(), 0u);
  EXPECT_EQ(test_support::file_identity(cli_json()), before);
  for (const auto& entry : fs::directory_iterator(cli_json().parent_path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialCredentialFile, ::testing::ValuesIn(test_support::all_special_files()),
                         test_support::special_file_row_name);

TEST(SignInRestart, AFailedRestartIsLoggedAndLoginStillResolves) {
  TempDir home;
  ScopedEnv env("HOME", home.path().string());
  DaemonFixture no_daemon(false);
  BackendStandIn backend(json::array({reply(200, R"({"ok":true,"email":"e","user_id":"u"})")}));
  auto r = no_daemon.run(login(backend.settings(), no_daemon.supervisor(), nullptr, "fwt_k"));
  EXPECT_EQ(outcome(r), R"({"ok":true,"email":"e"})");
  const auto failed = no_daemon.log.matching("[ferrowatch] Failed to restart sidecar after login: ");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("Could not find a runnable sidecar"), std::string::npos) << failed[0];
}

// validate_auth: the waits are recorded instead of slept.
class Validate : public SignIn {
 protected:
  std::vector<long> waits_;

  Result<std::string> validate(AccountBackendSettings backend) {
    backend.retry_wait = [this](std::chrono::milliseconds wait) -> asio::awaitable<void> {
      waits_.push_back(static_cast<long>(wait.count()));
      co_return;
    };
    return daemon_.run(validate_auth(std::move(backend)));
  }
  std::vector<std::string> lines() const { return daemon_.log.matching("validate_auth"); }
};

TEST_F(Validate, NothingIsSentWithoutAUsableStoredKey) {
  BackendStandIn backend(json::array({reply(200, R"({"ok":true})")}));
  EXPECT_EQ(outcome(validate(backend.settings())), R"({"valid":false,"email":null})");
  store("", "e@x");
  EXPECT_EQ(outcome(validate(backend.settings())), R"({"valid":false,"email":null})");
  home_.write(".config/ferrowatch/cli.json", "[]");
  EXPECT_EQ(outcome(validate(backend.settings())),
            "rejected: Failed to parse cli.json: invalid type: sequence, expected a map");
  EXPECT_TRUE(backend.received().empty());
}

TEST_F(Validate, ThreeServerErrorsKeepTheUserSignedIn) {
  store("fwt_k", "stored@x");
  BackendStandIn backend(json::array({reply(503, "down")}));
  EXPECT_EQ(outcome(validate(backend.settings())), R"({"valid":true,"email":"stored@x"})");
  EXPECT_EQ(waits_, (std::vector<long>{1000, 2000}));
  EXPECT_EQ(backend.received().size(), 3u);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[ferrowatch] validate_auth attempt 1: server error 503 Service Unavailable",
                         "[ferrowatch] validate_auth attempt 2: server error 503 Service Unavailable",
                         "[ferrowatch] validate_auth attempt 3: server error 503 Service Unavailable",
                         "[ferrowatch] validate_auth: all retries failed (Server error: 503 Service "
                         "Unavailable), keeping user logged in",
                     }));
}

TEST_F(Validate, ATimedOutAttemptIsRetried) {
  store("fwt_k", "stored@x");
  BackendStandIn backend(json::array({
      json{{"status", 200}, {"body", R"({"ok":true})"}, {"delay", 30}},
      reply(200, R"({"ok":false,"email":"reply@x"})"),
  }));
  auto settings = backend.settings();
  settings.validate_timeout = std::chrono::milliseconds(2000);  // ample for a loaded machine
  EXPECT_EQ(outcome(validate(settings)), R"({"valid":false,"email":"reply@x"})");
  EXPECT_EQ(waits_, (std::vector<long>{1000}));
  const auto logged = lines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("[ferrowatch] validate_auth attempt 1: ")) << logged[0];
  EXPECT_EQ(logged[0].find("Network error"), std::string::npos);
  // Both requests carried the stored key.
  ASSERT_EQ(backend.received().size(), 2u);
  EXPECT_EQ(backend.received()[1].body, R"({"key":"fwt_k"})");
}

TEST_F(Validate, OutcomesByReply) {
  struct Case {
    const char* name;
    json replies;
    std::string expected;
    std::size_t requests;
    std::vector<long> waits;
    std::vector<std::string> log;  // the lines naming validate_auth; "..." ends a prefix
  };
  const std::string kept = "[ferrowatch] validate_auth: all retries failed (";
  const std::vector<Case> cases = {
      {"404", json::array({reply(404, "")}), R"({"valid":false,"email":"stored@x"})", 1, {}, {}},
      {"401", json::array({reply(401, "no")}), R"({"valid":false,"email":"stored@x"})", 1, {}, {}},
      {"ok true, no email", json::array({reply(200, R"({"ok":true,"email":null})")}),
       R"({"valid":true,"email":"stored@x"})", 1, {}, {}},
      {"array form", json::array({reply(200, R"([false,"r@x",null,"gone"])")}),
       R"({"valid":false,"email":"r@x"})", 1, {}, {}},
      {"500 then 200", json::array({reply(500, ""), reply(200, R"({"ok":true,"email":"r@x"})")}),
       R"({"valid":true,"email":"r@x"})", 2, {1000},
       {"[ferrowatch] validate_auth attempt 1: server error 500 Internal Server Error"}},
      {"invalid JSON three times", json::array({reply(200, "{")}), R"({"valid":true,"email":"stored@x"})", 3,
       {1000, 2000}, {kept + "Invalid response: ..."}},
      {"repeated key three times", json::array({reply(200, R"({"ok":true,"ok":true})")}),
       R"({"valid":true,"email":"stored@x"})", 3, {1000, 2000},
       {kept + "Invalid response: duplicate field `ok`), keeping user logged in"}},
  };
  store("fwt_k", "stored@x");
  BackendStandIn backend(json::array());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    waits_.clear();
    const std::size_t lines_before = lines().size();
    backend.reset(c.replies);
    EXPECT_EQ(outcome(validate(backend.settings())), c.expected);
    EXPECT_EQ(backend.received().size(), c.requests);
    EXPECT_EQ(waits_, c.waits);
    auto logged = lines();
    logged.erase(logged.begin(), logged.begin() + static_cast<long>(lines_before));
    ASSERT_EQ(logged.size(), c.log.size());
    for (std::size_t i = 0; i < logged.size(); ++i) {
      const std::string& want = c.log[i];
      if (want.ends_with("...")) {
        EXPECT_TRUE(logged[i].starts_with(want.substr(0, want.size() - 3))) << logged[i];
      } else {
        EXPECT_EQ(logged[i], want);
      }
    }
  }
}

TEST_F(Validate, ABodyCutOffByTheTimeOutIsAnInvalidResponse) {
  store("fwt_k", "stored@x");
  BackendStandIn backend(json::array({json{{"status", 200}, {"body", R"({"ok":false,"email":"r"})"},
                                           {"stall_body", 30}}}));
  auto settings = backend.settings();
  settings.validate_timeout = std::chrono::milliseconds(2000);  // ample for a loaded machine
  EXPECT_EQ(outcome(validate(settings)), R"({"valid":true,"email":"stored@x"})");
  const auto logged = lines();
  ASSERT_EQ(logged.size(), 1u);  // no attempt lines: the status had arrived
  EXPECT_TRUE(logged[0].starts_with(
      "[ferrowatch] validate_auth: all retries failed (Invalid response: "))
      << logged[0];
}

TEST_F(Validate, RefusedConnectionsAreLoggedPerAttempt) {
  store("no-prefix-key", "stored@x");
  AccountBackendSettings unreachable;
  unreachable.origin = test_support::refused_origin();
  EXPECT_EQ(outcome(validate(unreachable)), R"({"valid":true,"email":"stored@x"})");
  const auto logged = lines();
  ASSERT_EQ(logged.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(logged[static_cast<std::size_t>(i)].starts_with(
        "[ferrowatch] validate_auth attempt " + std::to_string(i + 1) + ": Failed to connect"))
        << logged[static_cast<std::size_t>(i)];
  }
  EXPECT_TRUE(logged[3].starts_with(
      "[ferrowatch] validate_auth: all retries failed (Network error: Failed to connect"))
      << logged[3];
  for (const auto& line : daemon_.log.lines()) EXPECT_EQ(line.find("no-prefix-key"), std::string::npos);
}

TEST(ValidateSchedule, WaitsDoubleFromOneSecond) {
  EXPECT_EQ(validate_auth_retry_wait(2), std::chrono::milliseconds(1000));
  EXPECT_EQ(validate_auth_retry_wait(3), std::chrono::milliseconds(2000));
  EXPECT_EQ(AccountBackendSettings{}.validate_timeout, std::chrono::milliseconds(10000));
}

}  // namespace
}  // namespace fw
