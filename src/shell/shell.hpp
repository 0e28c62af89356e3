#pragma once
// What the rest of the application asks of the desktop shell. The GTK
// implementation lives in src/platform/linux; tests hand in a fake. Calls may
// come from any thread: the implementation carries out window, tray and
// update calls on the main thread.

#include <functional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

class Shell {
 public:
  virtual ~Shell() = default;

  // Delivers `event` with a JSON payload to every page that listens. The
  // outcome is not reported: a page that is gone simply misses it.
  virtual void emit_event(std::string_view event, std::string payload_json) = 0;

  // Ends the event loop; the process then exits with `status`.
  virtual void exit_app(int status) = 0;

  // Queues `task` on the main thread's loop (runs it at once when called on
  // the main thread). Fails with the shell's text when the loop is gone.
  virtual Result<void> run_on_main_thread(std::function<void()> task) = 0;

  // The software updater exists only when the build set a feed address and
  // a public key. The checks run on the main thread.
  virtual bool has_updater() const = 0;
  virtual void check_for_updates_interactive() = 0;
  virtual void check_for_updates_background() = 0;

  // The window commands. `open_detail` hides the popup and hands the rest to
  // the main thread without waiting (an error only when that hand-over
  // fails); `open_settings` shows the settings window or builds it, failing
  // with "Failed to open settings: {}".
  virtual Result<void> open_detail() = 0;
  virtual Result<void> open_settings() = 0;
};

}  // namespace fw
