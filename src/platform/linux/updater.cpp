/*
 * Fetches the update feed with libcurl, judges it and reports to the user through a GTK message
 * dialog queued on the main loop. The feed address and key come from build macros that default to
 * empty; when either is empty, built_in_updater_settings answers nothing. fetch_update_feed
 * collects the body through on_data into a Body capped at 64 KiB. check_now joins the fetch and
 * the judgement. check_on_thread runs check_now on a detached thread and then shows the answer,
 * logs it or stays silent.
 */
#include "platform/linux/updater.hpp"

#include <curl/curl.h>
#include <gtk/gtk.h>

#include <functional>
#include <thread>

#include "util/log.hpp"

#ifndef FERROWATCH_UPDATE_FEED_URL
#define FERROWATCH_UPDATE_FEED_URL ""
#endif
#ifndef FERROWATCH_UPDATE_PUBLIC_KEY
#define FERROWATCH_UPDATE_PUBLIC_KEY ""
#endif

namespace fw {
namespace {

constexpr std::size_t max_feed_bytes = 64 * 1024;

struct Body {
  std::string bytes;
  bool too_large = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  // The check comes before appending, so the stored body never exceeds 65536 bytes: a larger feed
  // stops at the chunk that would cross the cap.
  if (body->bytes.size() + n > max_feed_bytes) {
    body->too_large = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

void show_message_on_main_thread(UpdateMessage message) {
  // The idle source owns the message: its destroy callback deletes it after the single run that
  // returns G_SOURCE_REMOVE.
  auto* heap = new UpdateMessage(std::move(message));
  // Always queued: g_main_context_invoke would run the dialog right here,
  // on this thread, whenever the main loop does not hold its context.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        const auto* m = static_cast<const UpdateMessage*>(data);
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                                   GTK_BUTTONS_OK, "%s", m->headline.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", m->detail.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), "Software Update");
        // The dialog destroys itself on any response, so nothing has to keep hold of it.
        g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
        gtk_widget_show(dialog);
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<UpdateMessage*>(data); });
}

}  // namespace

std::optional<UpdaterSettings> built_in_updater_settings() {
  UpdaterSettings settings;
  settings.feed_url = FERROWATCH_UPDATE_FEED_URL;
  settings.public_key = FERROWATCH_UPDATE_PUBLIC_KEY;
  if (settings.feed_url.empty() || settings.public_key.empty()) return std::nullopt;
  return settings;
}

Result<std::string> fetch_update_feed(const UpdaterSettings& settings) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return fail("Cannot start an HTTPS client");
  Body body;
  // curl fills this buffer only on failure; while it stays empty, the error text falls back to
  // curl_easy_strerror.
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, settings.feed_url.c_str());
  // Only https, also after a redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  // The transfer runs on a worker thread, where curl must not use signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Ferrowatch/1.4.21");
  if (!settings.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str());
  const CURLcode rc = curl_easy_perform(c);
  // This is checked before rc because a refused chunk makes curl_easy_perform fail with a write
  // error, and this message gives the real reason.
  if (body.too_large) return fail("The update feed is larger than 64 KiB");
  if (rc != CURLE_OK) return fail(error[0] ? std::string(error) : std::string(curl_easy_strerror(rc)));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // After redirects, the status is that of the final reply; any other code, 204 or 304 included,
  // counts as a failure.
  if (status != 200) return fail("The update feed answered with status " + std::to_string(status));
  return std::move(body.bytes);
}

std::shared_ptr<Updater> Updater::create(UpdaterSettings settings) {
  // The constructor is private so every Updater lives in a shared_ptr, which check_on_thread's
  // shared_from_this needs.
  return std::shared_ptr<Updater>(new Updater(std::move(settings)));
}

Result<UpdateOffer> Updater::check_now() const {
  auto feed = fetch_update_feed(settings_);
  if (!feed) return std::move(feed).take_error();
  return judge_update_feed(*feed);
}

void Updater::check_interactive() { check_on_thread(true); }
void Updater::check_background() { check_on_thread(false); }

void Updater::check_on_thread(bool interactive) {
  // The request blocks; the main thread must not wait for it.
  try {
    // The lambda holds a shared_ptr, so the Updater outlives the check even if its owner lets it
    // go; the thread is detached and never joined.
    std::thread([self = shared_from_this(), interactive] {
      auto offer = self->check_now();
      if (!offer) {
        if (interactive) {
          show_message_on_main_thread(update_failure_message(offer.error()));
        } else {
          log_line("[ferrowatch] Update check failed: " + offer.error());
        }
      } else if (interactive || offer->newer) {
        show_message_on_main_thread(update_message(*offer));
      }
    }).detach();
  } catch (const std::system_error& e) {
    log_line(std::string("[ferrowatch] Update check failed: ") + e.what());
  }
}

}  // namespace fw
