#include "backend_stand_in.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "runtime/child_process.hpp"

extern char** environ;

namespace fw::test_support {
namespace {

struct Certificate {
  TempDir dir;
  std::string cert = (dir.path() / "cert.pem").string();
  std::string key = (dir.path() / "key.pem").string();
  Certificate() {
    auto made = run_program(
        "openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
         "subjectAltName=IP:127.0.0.1"},
        StreamMode::null, StreamMode::null);
    if (!made || !exited_successfully(made->wait_status)) {
      throw std::runtime_error("openssl could not make the test certificate");
    }
  }
};

const Certificate& certificate() {
  static const Certificate made;
  return made;
}

}  // namespace

const std::string& stand_in_certificate() { return certificate().cert; }

BackendStandIn::BackendStandIn(const nlohmann::json& replies) {
  reset(replies);
  const std::string replies_path = (dir_.path() / "replies.json").string();
  const std::string log_path = (dir_.path() / "requests.log").string();
  const std::string hung_up_path = (dir_.path() / "hung_up.log").string();
  const std::string script = FERROWATCH_TEST_DATA_DIR "/backend_stand_in.py";
  std::vector<std::string> args = {"python3", script, certificate().cert, certificate().key,
                                   replies_path, log_path, hung_up_path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const int rc = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    throw std::runtime_error("python3 could not be started");
  }
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) throw std::runtime_error("the stand-in backend did not start: " + line);
}

BackendStandIn::~BackendStandIn() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

AccountBackendSettings BackendStandIn::settings() const {
  AccountBackendSettings s;
  s.origin = "https://127.0.0.1:" + std::to_string(port_);
  s.anon_key = "anon.token.value";
  s.ca_bundle = certificate().cert;
  return s;
}

void BackendStandIn::reset(const nlohmann::json& replies) {
  // Written under another name and renamed, so a request never reads half.
  dir_.write("replies.next", nlohmann::json({{"generation", ++generation_}, {"replies", replies}}).dump());
  std::filesystem::rename(dir_.path() / "replies.next", dir_.path() / "replies.json");
  std::error_code ec;
  std::filesystem::remove(dir_.path() / "requests.log", ec);
  std::filesystem::remove(dir_.path() / "hung_up.log", ec);
}

std::vector<ReceivedRequest> BackendStandIn::received() const {
  std::vector<ReceivedRequest> requests;
  std::ifstream in(dir_.path() / "requests.log");
  std::string line;
  while (std::getline(in, line)) {
    const auto record = nlohmann::json::parse(line);
    ReceivedRequest r;
    r.request_line = record.at("request_line").get<std::string>();
    for (const auto& h : record.at("headers")) r.headers.emplace_back(h.at(0), h.at(1));
    r.body = record.at("body").get<std::string>();
    requests.push_back(std::move(r));
  }
  return requests;
}

namespace {

// Complete lines only: the stand-in may be writing the next one.
std::size_t count_lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

}  // namespace

std::size_t BackendStandIn::received_count() const { return count_lines(dir_.path() / "requests.log"); }

std::size_t BackendStandIn::hung_up_count() const { return count_lines(dir_.path() / "hung_up.log"); }

std::string refused_origin() {
  // Bind a free port, then let it go: nothing listens there afterwards.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace fw::test_support
