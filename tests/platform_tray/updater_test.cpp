// The updater against a local HTTPS stand-in (Python's http.server with a
// certificate made by openssl for the test), and its dialog on the display.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/linux/updater.hpp"
#include "sni_harness.hpp"
#include "support/child_servers.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

// Serves `root` over HTTPS on 127.0.0.1; reports its port.
class HttpsStandIn : public test::ChildServer {
 public:
  HttpsStandIn(const std::filesystem::path& root, const std::filesystem::path& cert,
               const std::filesystem::path& key) {
    start({"python3", "-c",
           "import http.server, ssl, os, sys, functools\n"
           "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
           "s = http.server.HTTPServer(('127.0.0.1', 0), h)\n"
           "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain(sys.argv[2], sys.argv[3])\n"
           "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
           "os.write(3, ('%d\\n' % s.server_address[1]).encode())\n"
           "s.serve_forever()\n",
           root.string(), cert.string(), key.string()});
  }
  std::string origin() const { return "https://127.0.0.1:" + report(); }
};

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() {
    const auto cert = (dir_.path() / "cert.pem").string();
    const auto key = (dir_.path() / "key.pem").string();
    made_cert_ = test::run_program({"sh", "-c",
                                    "openssl req -x509 -newkey rsa:2048 -nodes -keyout \"$1\" -out \"$2\" "
                                    "-days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null",
                                    "sh", key, cert}) == 0;
    // feed.json offers 1.5.0 and current.json offers 1.4.21, the version the dialog below reports
    // as installed. big.json is 70 KiB of spaces, past the 64 KiB limit in the expected error
    // text.
    dir_.write("www/feed.json", R"({"version":"1.5.0","url":"https://example.test/get"})");
    dir_.write("www/current.json", R"({"version":"1.4.21"})");
    dir_.write("www/big.json", std::string(70 * 1024, ' '));
    server_ = std::make_unique<HttpsStandIn>(dir_.path() / "www", cert, key);
    // Naming the test's own certificate as ca_file lets TLS verification succeed against the local
    // server.
    settings_.ca_file = cert;
    settings_.public_key = "test key";
    settings_.timeout = std::chrono::seconds(10);
  }
  // Each call copies settings_ and points feed_url at one path on the server, so a case can change
  // its copy freely.
  UpdaterSettings at(const std::string& path) {
    UpdaterSettings s = settings_;
    s.feed_url = server_->origin() + path;
    return s;
  }
  // The message dialog that is open now, if any: its two texts.
  static std::optional<std::pair<std::string, std::string>> open_dialog() {
    // Reads only the first visible GtkMessageDialog among the toplevels. g_autoptr frees the list
    // itself, and a missing secondary text becomes an empty string.
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
      g_autofree gchar* text = nullptr;
      g_autofree gchar* secondary = nullptr;
      g_object_get(w->data, "text", &text, "secondary-text", &secondary, nullptr);
      return std::pair{std::string(text), std::string(secondary ? secondary : "")};
    }
    return std::nullopt;
  }
  // Answers OK on every message dialog, visible or not; callers then pump until none is visible.
  static void close_dialogs() {
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      if (GTK_IS_MESSAGE_DIALOG(w->data)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
    }
  }

  test_support::TempDir dir_;
  bool made_cert_ = false;
  std::unique_ptr<HttpsStandIn> server_;
  UpdaterSettings settings_;
};

TEST(Updater, WithoutBuildSettingsThereIsNoUpdater) {
  // The default build sets neither the feed nor the key.
  EXPECT_FALSE(built_in_updater_settings().has_value());
}

TEST_F(UpdaterTest, FetchesOnlyHttpsRepliesOfAFewKilobytes) {
  ASSERT_TRUE(made_cert_);
  ASSERT_TRUE(server_->ok()) << server_->error();
  // check_now returns the offer directly, and 1.5.0 must count as newer than the running version.
  auto offer = Updater::create(at("/feed.json"))->check_now();
  ASSERT_TRUE(offer.ok()) << offer.error();
  EXPECT_TRUE(offer->newer);
  EXPECT_EQ(offer->version, "1.5.0");

  // A 404 and an over-size body each fail with their own message.
  EXPECT_EQ(fetch_update_feed(at("/missing.json")).error(), "The update feed answered with status 404");
  EXPECT_EQ(fetch_update_feed(at("/big.json")).error(), "The update feed is larger than 64 KiB");
  UpdaterSettings plain = at("/feed.json");
  // Replacing the five characters "https" with "http" keeps host, port and path, so only the
  // scheme differs and the plain-HTTP feed must be refused.
  plain.feed_url.replace(0, 5, "http");
  EXPECT_FALSE(fetch_update_feed(plain).ok());
  UpdaterSettings untrusted = at("/feed.json");
  untrusted.ca_file.clear();  // the stand-in's certificate is not in the system's store
  EXPECT_FALSE(fetch_update_feed(untrusted).ok());
}

TEST_F(UpdaterTest, TheUserInitiatedCheckAnswersInADialog) {
  ASSERT_TRUE(made_cert_);
  ASSERT_TRUE(server_->ok()) << server_->error();
  struct Row {
    const char* path;
    const char* headline;
  };
  const Row rows[] = {
      {"/feed.json", "Ferrowatch 1.5.0 is available"},
      {"/current.json", "Ferrowatch is up to date"},
      {"/missing.json", "The update check failed"},
  };
  // Each case closes its dialog and waits until none is visible before the next case, so
  // open_dialog never reads a dialog left over from an earlier row.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    Updater::create(at(r.path))->check_interactive();
    ASSERT_TRUE(test::pump_until([] { return open_dialog().has_value(); }));
    EXPECT_EQ(open_dialog()->first, r.headline);
    close_dialogs();
    ASSERT_TRUE(test::pump_until([] { return !open_dialog().has_value(); }));
  }
  // A background check shows a newer version the same way.
  Updater::create(at("/feed.json"))->check_background();
  ASSERT_TRUE(test::pump_until([] { return open_dialog().has_value(); }));
  EXPECT_EQ(open_dialog()->first, "Ferrowatch 1.5.0 is available");
  // The secondary text joins the installed version with the url taken from the feed.
  EXPECT_EQ(open_dialog()->second, "You have version 1.4.21. It is available from https://example.test/get");
  close_dialogs();
}

}  // namespace
}  // namespace fw
