#pragma once
// The software updater: exists only when the build set both an update feed
// address and a public key (CMake cache variables FERROWATCH_UPDATE_FEED_URL
// and FERROWATCH_UPDATE_PUBLIC_KEY, empty by default). A check fetches the
// feed over HTTPS on a thread of its own, compares its version with the
// running one and tells the user in a message dialog on the main thread.
// It installs nothing, so the key is only the condition of its existence:
// it would check the signature of a downloaded update.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/update_feed.hpp"
#include "util/result.hpp"

namespace fw {

struct UpdaterSettings {
  std::string feed_url;
  std::string public_key;
  std::string ca_file;  // trusted roots (PEM); empty: the system's store
  std::chrono::milliseconds timeout{30000};
};

// The build's settings; none when either value is empty.
std::optional<UpdaterSettings> built_in_updater_settings();

// GETs an https:// address (redirects only to https) and answers the body
// of a 200 reply, at most 64 KiB. The error is the client's text or
// "The update feed answered with status {}".
Result<std::string> fetch_update_feed(const UpdaterSettings& settings);

class Updater : public std::enable_shared_from_this<Updater> {
 public:
  static std::shared_ptr<Updater> create(UpdaterSettings settings);

  // Any thread; return at once. The interactive check always shows its
  // answer (newer, up to date or failed); the background one only a newer
  // version, and logs a failure.
  void check_interactive();
  void check_background();

  // Blocking: fetch and judge.
  Result<UpdateOffer> check_now() const;

 private:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}
  void check_on_thread(bool interactive);

  UpdaterSettings settings_;
};

}  // namespace fw
