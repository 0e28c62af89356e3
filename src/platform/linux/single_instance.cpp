#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/linux/gobject_util.hpp"

namespace fw::gtk {
namespace {

constexpr const char* lock_name = "instance.lock";
constexpr const char* socket_name = "instance.sock";
constexpr std::size_t max_message = 4096;

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return fail("Socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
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

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The running instance holds the lock but may not be listening yet (it is
// starting), or may be turning connections away under a flood of them:
// try for a few seconds.
Result<void> ask_running_instance(const std::filesystem::path& folder, const std::string& startup_id) {
  Result<sockaddr_un> address = socket_address(folder / socket_name);
  if (!address.ok()) return fail(address.error());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string last_error;
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(errno_text("socket"));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) == 0) {
      set_timeout(fd, SO_RCVTIMEO, std::chrono::seconds(5));
      const bool sent = write_all(fd, "reopen " + startup_id + "\n");
      const std::string answer = sent ? read_line(fd) : "";
      ::close(fd);
      if (answer == "ok") return success();
      // Closed without a word: the instance had no room for the connection.
      if (!answer.empty()) return fail("The running instance did not answer");
      last_error = "The running instance did not answer";
    } else {
      last_error = errno_text("connect");
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fail(last_error);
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
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::filesystem::path(runtime) / "ferrowatch";
  } else {
    folder = "/tmp/ferrowatch-" + std::to_string(::getuid());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_text("mkdir " + folder.string()));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return fail(errno_text("stat " + folder.string()));
  // Anyone else's folder, or one others may write to, is not ours to trust.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return fail("Not a private folder of this user: " + folder.string());
  }
  return folder;
}

Result<InstanceClaim> claim_single_instance(const std::filesystem::path& folder,
                                            const std::string& startup_id) {
  const std::filesystem::path lock_path = folder / lock_name;
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return fail(errno_text("open " + lock_path.string()));
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(lock_fd);
    if (error != EWOULDBLOCK) return fail("flock: " + std::string(std::strerror(error)));
    Result<void> asked = ask_running_instance(folder, startup_id);
    if (!asked.ok()) return fail(asked.error());
    return InstanceClaim{};
  }
  // The lock is ours, so a socket file left there is stale.
  const std::filesystem::path socket_path = folder / socket_name;
  ::unlink(socket_path.c_str());
  Result<sockaddr_un> address = socket_address(socket_path);
  int fd = address.ok() ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
  if (fd < 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) != 0 ||
      ::listen(fd, 8) != 0) {
    std::string error = address.ok() ? errno_text("listen on " + socket_path.string()) : address.error();
    if (fd >= 0) ::close(fd);
    ::close(lock_fd);
    return fail(error);
  }
  InstanceClaim claim;
  claim.primary = std::make_unique<PrimaryInstance>(lock_fd, fd, socket_path);
  return claim;
}

// One accepted connection whose line is read asynchronously.
struct PrimaryInstance::Client {
  Client(PrimaryInstance* instance, int socket)
      : owner(instance), fd(socket), stream(g_unix_input_stream_new(socket, FALSE)), cancellable(g_cancellable_new()) {}
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  PrimaryInstance* owner;  // null once the instance has gone
  int fd;
  GObjectPtr<GInputStream> stream;  // reads fd, never closes it
  GObjectPtr<GCancellable> cancellable;
  guint deadline = 0;
  std::string line;
  char buffer[256] = {};

  ~Client() {
    if (deadline != 0) g_source_remove(deadline);
    ::close(fd);
  }
};

PrimaryInstance::PrimaryInstance(int lock_fd, int socket_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), socket_fd_(socket_fd), socket_path_(std::move(socket_path)) {}

PrimaryInstance::~PrimaryInstance() {
  if (watch_ != 0) g_source_remove(watch_);
  if (pause_ != 0) g_source_remove(pause_);
  // A read under way still calls back: the client is freed then.
  for (Client* client : clients_) {
    client->owner = nullptr;
    if (client->deadline != 0) g_source_remove(std::exchange(client->deadline, 0));
    g_cancellable_cancel(client->cancellable.get());
  }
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
  if (watch_ == 0) watch_ = g_unix_fd_add(socket_fd_, G_IO_IN, on_connection, this);
}

void PrimaryInstance::pause_accepting() {
  if (watch_ != 0) g_source_remove(std::exchange(watch_, 0));
  if (pause_ == 0) pause_ = g_timeout_add(static_cast<guint>(accept_pause.count()), on_pause_over, this);
}

gboolean PrimaryInstance::on_pause_over(gpointer data) {
  auto* self = static_cast<PrimaryInstance*>(data);
  self->pause_ = 0;
  self->watch_socket();
  return G_SOURCE_REMOVE;
}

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
  // Only this user's own launches may ask (the folder is private as well),
  // and only as many at once as the bound lets in.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(accepted, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid() ||
      self->clients_.size() >= max_pending_clients) {
    ::close(accepted);
    return G_SOURCE_CONTINUE;
  }
  auto* client = new Client(self, accepted);
  self->clients_.insert(client);
  // One deadline for the whole line: a client that sends a byte now and
  // then cannot keep its connection, or the reopen, waiting for long.
  client->deadline = g_timeout_add(static_cast<guint>(self->line_deadline_.count()), on_deadline, client);
  read_more(client);
  return G_SOURCE_CONTINUE;
}

void PrimaryInstance::read_more(Client* client) {
  // A socket is pollable: the read waits on the main loop, in no thread.
  g_input_stream_read_async(client->stream.get(), client->buffer, sizeof client->buffer, G_PRIORITY_DEFAULT,
                            client->cancellable.get(), on_read, client);
}

void PrimaryInstance::on_read(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* client = static_cast<Client*>(data);
  GError* error = nullptr;
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
  if (error != nullptr) g_error_free(error);
  if (client->owner == nullptr) {
    delete client;
    return;
  }
  // Cancelled at the deadline, or the connection failed: dropped unanswered.
  if (n < 0) return client->owner->finish(client, false);
  client->line.append(client->buffer, static_cast<std::size_t>(n));
  // Only a line feed completes the line; a connection that ends, or grows
  // past the limit, before one is dropped unanswered.
  const bool complete = client->line.find('\n') != std::string::npos;
  if (complete || n == 0 || client->line.size() >= max_message) return client->owner->finish(client, complete);
  read_more(client);
}

gboolean PrimaryInstance::on_deadline(gpointer data) {
  auto* client = static_cast<Client*>(data);
  client->deadline = 0;
  g_cancellable_cancel(client->cancellable.get());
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
