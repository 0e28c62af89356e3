#pragma once
// One running instance per user session. The first launch holds a lock file
// and listens on a Unix socket next to it; a later launch finds the lock
// taken, asks the running instance to reopen (passing its startup
// notification id on) and exits. The folder is $XDG_RUNTIME_DIR/ferrowatch
// (else /tmp/ferrowatch-<uid>), private to the user.

#include <filesystem>
#include <functional>
#include <memory>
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

  // Watches the socket on the main loop: `on_reopen(startup_id)` runs on the
  // main thread for every later launch (startup_id may be empty).
  void listen(std::function<void(std::string startup_id)> on_reopen);

 private:
  static gboolean on_connection(gint fd, GIOCondition condition, gpointer self);

  int lock_fd_;
  int socket_fd_;
  std::filesystem::path socket_path_;
  guint watch_ = 0;
  std::function<void(std::string)> on_reopen_;
};

struct InstanceClaim {
  // Set when this process is the one instance; null when another instance
  // runs and has been asked to reopen.
  std::unique_ptr<PrimaryInstance> primary;
};

// The folder of the lock and the socket, created private (0700) when absent;
// fails when it exists but is not a private folder of this user.
Result<std::filesystem::path> instance_folder();

// Becomes the one instance, or tells the running one to reopen. Fails when
// the folder cannot be used or the running instance does not answer.
Result<InstanceClaim> claim_single_instance(const std::filesystem::path& folder,
                                            const std::string& startup_id);

}  // namespace fw::gtk
