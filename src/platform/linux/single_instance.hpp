#pragma once
// One running instance per user session. The first launch holds a lock file
// and listens on a Unix socket next to it; a later launch finds the lock
// taken, asks the running instance to reopen (passing its startup
// notification id on) and exits. The folder is $XDG_RUNTIME_DIR/ferrowatch,
// else ferrowatch in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache): a folder under the user's own home, which no other user can
// make first as one in /tmp could be. Either is private to the user.
//
// The socket is served on the main loop below everything else there:
// however fast connections come, the pages' commands and the windows go
// first.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <glib.h>

#include "util/result.hpp"

namespace fw::gtk {

class PrimaryInstance {
 public:
  // Owns the locked lock file and the listening socket (claim_single_instance).
  PrimaryInstance(int lock_fd, int socket_fd, std::filesystem::path socket_path);
  ~PrimaryInstance();
  PrimaryInstance(const PrimaryInstance&) = delete;
  PrimaryInstance& operator=(const PrimaryInstance&) = delete;

  // How long a later launch has for its whole line, however it trickles in.
  static constexpr std::chrono::milliseconds default_line_deadline{2000};
  // Connections read at once. A real launch sends its line at once, so
  // only a flood fills them; a connection past them is closed unanswered.
  static constexpr std::size_t max_pending_clients = 32;
  // Descriptors that accept leaves to the rest of the process: GLib, GTK and
  // WebKit end the process when they cannot make one (GIO aborts when its
  // epoll or wakeup descriptor fails), so a connection whose descriptor
  // leaves fewer free below the soft limit is told that limit and closed at
  // once, and accept pauses, as it does when accept itself finds the table
  // full.
  static constexpr int spare_descriptors = 8;
  // While accept is paused the socket is not watched (it stays readable, so
  // the main loop would spin); it is watched again once a pending
  // connection ends, or after this pause.
  static constexpr std::chrono::milliseconds accept_pause{250};
  // The main loop priority of the socket and of every connection on it:
  // below the pages' bridge, the windows' drawing and the idle work of
  // GTK and WebKit, so a flood of connections only takes the time they
  // leave.
  static constexpr int priority = G_PRIORITY_LOW;

  // Watches the socket on the main loop: `on_reopen(startup_id)` runs on the
  // main thread for every later launch (startup_id may be empty). A line is
  // read without ever blocking the main loop; one that is not complete
  // `line_deadline` after its client connected is dropped unanswered.
  void listen(std::function<void(std::string startup_id)> on_reopen,
              std::chrono::milliseconds line_deadline = default_line_deadline);

  // Whether the socket is watched now (false while accept is paused).
  bool accepting() const { return watch_ != 0; }

 private:
  struct Client;
  static gboolean on_connection(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer client);
  static gboolean on_deadline(gpointer client);
  static gboolean on_pause_over(gpointer self);
  void watch_socket();
  void pause_accepting();
  // Ends a client's connection; answers "ok" and reports the reopen when
  // its line asked for one.
  void finish(Client* client, bool line_complete);

  int lock_fd_;
  int socket_fd_;
  std::filesystem::path socket_path_;
  guint watch_ = 0;
  guint pause_ = 0;  // the timer that ends a pause of accept
  std::function<void(std::string)> on_reopen_;
  std::chrono::milliseconds line_deadline_ = default_line_deadline;
  // Connections whose line is still being read.
  std::set<Client*> clients_;
};

struct InstanceClaim {
  // Set when this process is the one instance; null when another instance
  // runs and has been asked to reopen.
  std::unique_ptr<PrimaryInstance> primary;
};

// The folder of the lock and the socket, created private (0700) when absent
// (with the cache folders above it, when they are missing); fails when the
// runtime folder named by XDG_RUNTIME_DIR does not exist, or the folder
// exists but is not a private folder of this user.
Result<std::filesystem::path> instance_folder();

// Becomes the one instance, or tells the running one to reopen. Fails, with
// a text that names the cause, when the folder's lock or socket cannot be
// used, or when the running instance does not answer within 5 s, connect
// and answer together (naming its descriptor limit when the instance had
// no descriptor to spare for the connection).
Result<InstanceClaim> claim_single_instance(const std::filesystem::path& folder,
                                            const std::string& startup_id);

}  // namespace fw::gtk
