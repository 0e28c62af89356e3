#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "files/home_dir.hpp"
#include "files/text_file.hpp"
#include "util/system_error.hpp"
#include "util/unique_fd.hpp"
#include "util/write_all.hpp"

namespace fw::gtk {
namespace {

constexpr const char* lock_name = "instance.lock";
constexpr const char* socket_name = "instance.sock";
constexpr std::size_t max_message = 4096;
constexpr std::chrono::seconds answer_wait{5};
constexpr const char* no_answer_text = "The running instance does not answer within 5 s";
// What the instance answers, with its soft limit, on a connection it has
// no descriptor to spare for: "descriptor-limit 64".
constexpr std::string_view descriptor_limit_word = "descriptor-limit ";

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) {
    return fail(text + " is longer than a socket name allows (" + std::to_string(sizeof address.sun_path - 1) +
                " bytes)");
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

std::string folder_at_socket_text(const std::filesystem::path& path) {
  return path.string() + " is a folder, not the instance's socket";
}

// Whether a file of `type` (S_IFDIR, S_IFLNK, ...) stands at `path` itself.
bool is_of_type(const std::filesystem::path& path, mode_t type) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

// The limit a "descriptor-limit N" answer names; none for any other answer.
std::optional<std::string> descriptor_limit_in(std::string_view answer) {
  if (!answer.starts_with(descriptor_limit_word)) return std::nullopt;
  answer.remove_prefix(descriptor_limit_word.size());
  if (answer.empty() || answer.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return std::string(answer);
}

void set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Reads up to the first line feed (or end of stream); empty on failure.
std::string read_line(int fd) {
  std::string line;
  char buf[256];
  while (line.size() < max_message && line.find('\n') == std::string::npos) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  if (auto end = line.find('\n'); end != std::string::npos) line.resize(end);
  return line;
}

// The running instance holds the lock but may not be listening yet (it is
// starting), or may be turning connections away under a flood of them:
// try again until one deadline for the whole exchange. A stopped instance
// answers nothing, and with its queue full it would hold connect() for
// good: a Unix socket's connect waits no longer than its send time-out.
Result<void> ask_running_instance(const std::filesystem::path& folder, const std::string& startup_id) {
  const std::filesystem::path path = folder / socket_name;
  Result<sockaddr_un> address = socket_address(path);
  if (!address.ok()) return fail(address.error());
  const auto deadline = std::chrono::steady_clock::now() + answer_wait;
  std::string last_error = no_answer_text;
  // Once the instance has named its descriptor limit, that is the cause.
  std::optional<std::string> limit_error;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) break;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(system_error_text("socket", errno));
    set_timeout(fd, SO_SNDTIMEO, left);
    set_timeout(fd, SO_RCVTIMEO, left);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) == 0) {
      // EPIPE: the instance answered and closed before the line went out;
      // its answer is still there to read.
      const int send_error = send_all(fd, "reopen " + startup_id + "\n");
      const std::string answer = send_error == 0 || send_error == EPIPE ? read_line(fd) : "";
      ::close(fd);
      if (answer == "ok") return success();
      // Closed without a word or for want of descriptors (the instance had
      // no room for the connection now), or no word in time: tried again
      // while time is left.
      if (std::optional<std::string> limit = descriptor_limit_in(answer)) {
        limit_error = std::string(no_answer_text) + ": its descriptor limit of " + *limit +
                      " leaves no room for a connection";
      } else if (!answer.empty()) {
        return fail(no_answer_text);
      }
      last_error = no_answer_text;
    } else {
      const int error = errno;
      ::close(fd);
      if (is_of_type(path, S_IFDIR)) return fail(folder_at_socket_text(path));
      // EAGAIN: the queue stayed full until the time-out.
      last_error = error == EAGAIN || error == EINTR
                       ? no_answer_text
                       : system_error_text("Cannot reach the running instance: connect " + path.string(), error);
    }
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(std::chrono::milliseconds(50), left));
  }
  return fail(limit_error.value_or(last_error));
}

// The folder for the lock and the socket when the session names no runtime
// folder: in the user's cache folder, under the user's own home.
Result<std::filesystem::path> cache_instance_folder() {
  Result<std::filesystem::path> cache = xdg_base_dir(XdgBase::cache);
  if (!cache.ok()) return fail(cache.error());
  const std::filesystem::path folder = cache.value() / "ferrowatch";
  if (Result<void> made = make_private_folders(folder); !made.ok()) {
    return fail("Cannot make " + folder.string() + ": " + made.error());
  }
  return folder;
}

Result<std::filesystem::path> runtime_instance_folder(const std::filesystem::path& runtime) {
  const std::filesystem::path folder = runtime / "ferrowatch";
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return folder;
  // The session's runtime folder is made by the login, never by us.
  if (errno == ENOENT) return fail("The runtime folder " + runtime.string() + " does not exist (XDG_RUNTIME_DIR)");
  if (errno == ENOTDIR) return fail("The runtime folder " + runtime.string() + " is not a folder (XDG_RUNTIME_DIR)");
  return fail(system_error_text("Cannot make " + folder.string(), errno));
}

// The start-up id a later launch's line asks to reopen with: the line is
// "reopen" alone, or "reopen", a blank and the id. None for any other line.
std::optional<std::string> reopen_request(std::string_view line) {
  constexpr std::string_view verb = "reopen";
  if (line.substr(0, verb.size()) != verb) return std::nullopt;
  if (line.size() == verb.size()) return std::string();
  const char next = line[verb.size()];
  if (next != ' ' && next != '\t') return std::nullopt;
  return std::string(line.substr(verb.size() + 1));
}

}  // namespace

Result<std::filesystem::path> instance_folder() {
  const std::optional<std::filesystem::path> runtime = xdg_dir_from_env("XDG_RUNTIME_DIR");
  Result<std::filesystem::path> made = runtime ? runtime_instance_folder(*runtime) : cache_instance_folder();
  if (!made.ok()) return made;
  const std::filesystem::path& folder = made.value();
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return fail(system_error_text("stat " + folder.string(), errno));
  if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
    return fail(folder.string() + " is a file, not the instance's folder");
  }
  // Anyone else's folder, or one others may write to, is not ours to trust.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return fail("Not a private folder of this user: " + folder.string());
  }
  return folder;
}

Result<InstanceClaim> claim_single_instance(const std::filesystem::path& folder,
                                            const std::string& startup_id) {
  const std::filesystem::path lock_path = folder / lock_name;
  // Opened as the settings files are: without waiting on a FIFO or device
  // put in its place, and refused when it is no regular file.
  Result<UniqueFd> lock = open_regular_file(lock_path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (!lock.ok()) {
    // O_NOFOLLOW refuses a link with ELOOP, whose text names no link.
    if (is_of_type(lock_path, S_IFLNK)) {
      return fail(lock_path.string() + " is a symbolic link, not the instance's lock");
    }
    if (lock.error_kind() == ErrorKind::not_regular_file) return std::move(lock).take_error();
    return fail("Cannot open " + lock_path.string() + ": " + lock.error());
  }
  const int lock_fd = lock.value().release();
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(lock_fd);
    if (error != EWOULDBLOCK) return fail(system_error_text("flock", error));
    Result<void> asked = ask_running_instance(folder, startup_id);
    if (!asked.ok()) return fail(asked.error());
    return InstanceClaim{};
  }
  // The lock is ours, so a socket file left there is stale.
  const std::filesystem::path socket_path = folder / socket_name;
  Result<sockaddr_un> address = socket_address(socket_path);
  if (!address.ok()) {
    ::close(lock_fd);
    return fail(address.error());
  }
  if (::unlink(socket_path.c_str()) != 0 && errno == EISDIR) {
    ::close(lock_fd);
    return fail(folder_at_socket_text(socket_path));
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) != 0 ||
      ::listen(fd, 8) != 0) {
    std::string error = system_error_text("Cannot listen on " + socket_path.string(), errno);
    if (fd >= 0) ::close(fd);
    ::close(lock_fd);
    return fail(error);
  }
  InstanceClaim claim;
  claim.primary = std::make_unique<PrimaryInstance>(lock_fd, fd, socket_path);
  return claim;
}

// One accepted connection whose line is read as it comes, on the main loop.
struct PrimaryInstance::Client {
  Client(PrimaryInstance* instance, int socket) : owner(instance), fd(socket) {}
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  PrimaryInstance* owner;
  int fd;
  guint watch = 0;     // the socket's readiness
  guint deadline = 0;  // the line's deadline
  std::string line;

  ~Client() {
    if (watch != 0) g_source_remove(watch);
    if (deadline != 0) g_source_remove(deadline);
    ::close(fd);
  }
};

PrimaryInstance::PrimaryInstance(int lock_fd, int socket_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), socket_fd_(socket_fd), socket_path_(std::move(socket_path)) {}

PrimaryInstance::~PrimaryInstance() {
  if (watch_ != 0) g_source_remove(watch_);
  if (pause_ != 0) g_source_remove(pause_);
  for (Client* client : clients_) delete client;
  ::unlink(socket_path_.c_str());
  ::close(socket_fd_);
  ::close(lock_fd_);
}

void PrimaryInstance::listen(std::function<void(std::string)> on_reopen, std::chrono::milliseconds line_deadline) {
  on_reopen_ = std::move(on_reopen);
  line_deadline_ = line_deadline;
  watch_socket();
}

void PrimaryInstance::watch_socket() {
  if (pause_ != 0) g_source_remove(std::exchange(pause_, 0));
  if (watch_ == 0) watch_ = g_unix_fd_add_full(priority, socket_fd_, G_IO_IN, on_connection, this, nullptr);
}

void PrimaryInstance::pause_accepting() {
  if (watch_ != 0) g_source_remove(std::exchange(watch_, 0));
  if (pause_ == 0) {
    pause_ = g_timeout_add_full(priority, static_cast<guint>(accept_pause.count()), on_pause_over, this, nullptr);
  }
}

gboolean PrimaryInstance::on_pause_over(gpointer data) {
  auto* self = static_cast<PrimaryInstance*>(data);
  self->pause_ = 0;
  self->watch_socket();
  return G_SOURCE_REMOVE;
}

namespace {

// The soft descriptor limit when fewer than `spare` descriptors stay free
// once `accepted` is held; none otherwise. Descriptors are handed out
// lowest first, so every one below `accepted` is taken: at most
// limit - accepted - 1 are free.
std::optional<rlim_t> limit_when_nearly_full(int accepted, int spare) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  if (static_cast<rlim_t>(accepted) + static_cast<rlim_t>(spare) < limit.rlim_cur) return std::nullopt;
  return limit.rlim_cur;
}

}  // namespace

gboolean PrimaryInstance::on_connection(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<PrimaryInstance*>(data);
  int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (accepted < 0) {
    // Out of descriptors (or kernel memory): the connection stays queued
    // and the socket readable. Watched on, it would spin the main loop.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      self->watch_ = 0;
      self->pause_accepting();
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }
  // The last free descriptors are the rest of the process's: this one goes
  // back with the limit named and nothing read (a launch tries again), and
  // accept pauses. The answer is a few bytes on a fresh connection.
  if (const std::optional<rlim_t> limit = limit_when_nearly_full(accepted, spare_descriptors)) {
    const std::string answer = std::string(descriptor_limit_word) + std::to_string(*limit) + "\n";
    ::send(accepted, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(accepted);
    self->watch_ = 0;
    self->pause_accepting();
    return G_SOURCE_REMOVE;
  }
  // Only this user's own launches may ask (the folder is private as well),
  // and only as many at once as the bound lets in.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(accepted, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid() ||
      self->clients_.size() >= max_pending_clients) {
    ::close(accepted);
    return G_SOURCE_CONTINUE;
  }
  // The client costs this one descriptor and two main loop sources; nothing
  // else is made for it.
  auto* client = new Client(self, accepted);
  self->clients_.insert(client);
  // One deadline for the whole line: a client that sends a byte now and
  // then cannot keep its connection, or the reopen, waiting for long.
  client->deadline =
      g_timeout_add_full(priority, static_cast<guint>(self->line_deadline_.count()), on_deadline, client, nullptr);
  client->watch = g_unix_fd_add_full(priority, accepted, G_IO_IN, on_readable, client, nullptr);
  return G_SOURCE_CONTINUE;
}

gboolean PrimaryInstance::on_readable(gint fd, GIOCondition, gpointer data) {
  auto* client = static_cast<Client*>(data);
  char buffer[256];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (n > 0) client->line.append(buffer, static_cast<std::size_t>(n));
    // Only a line feed completes the line; a connection that ends, fails
    // or grows past the limit before one is dropped unanswered.
    const bool complete = n > 0 && client->line.find('\n') != std::string::npos;
    if (complete || n <= 0 || client->line.size() >= max_message) {
      client->watch = 0;
      client->owner->finish(client, complete);
      return G_SOURCE_REMOVE;
    }
  }
}

gboolean PrimaryInstance::on_deadline(gpointer data) {
  auto* client = static_cast<Client*>(data);
  client->deadline = 0;
  client->owner->finish(client, false);
  return G_SOURCE_REMOVE;
}

void PrimaryInstance::finish(Client* client, bool line_complete) {
  std::string line = std::move(client->line);
  if (auto end = line.find('\n'); end != std::string::npos) line.resize(end);
  std::optional<std::string> startup_id = line_complete ? reopen_request(line) : std::nullopt;
  // The answer is three bytes on a fresh connection: the socket takes them
  // at once, or the client is gone and they are not needed.
  if (startup_id) ::send(client->fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
  clients_.erase(client);
  delete client;
  // A descriptor is free again: a paused accept may go on at once.
  if (pause_ != 0) watch_socket();
  if (startup_id && on_reopen_) on_reopen_(std::move(*startup_id));
}

}  // namespace fw::gtk
