#include "platform/linux/application.hpp"

#include <X11/Xlib.h>
#include <asio/post.hpp>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/context_thread.hpp"
#include "app/invoke_handler.hpp"
#include "app/plugin_commands.hpp"
#include "app/shell_command_verdict.hpp"
#include "app/startup_tasks.hpp"
#include "app/window_specs.hpp"
#include "commands/account_command_bodies.hpp"
#include "commands/cli_json.hpp"
#include "commands/command_context.hpp"
#include "platform/linux/gobject_util.hpp"
#include "platform/linux/gtk_shell.hpp"
#include "platform/linux/linux_frontmost_source.hpp"
#include "platform/linux/plugins.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/tray_linux.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_context.hpp"
#include "shell/command_call.hpp"
#include "shell/embedded_images.hpp"
#include "sidecar/sidecar_state.hpp"
#include "sidecar/supervisor.hpp"
#include "tray/tray_context.hpp"
#include "tray/tray_controller.hpp"
#include "util/log.hpp"

namespace fw {
namespace {

constexpr std::size_t runtime_threads = 4;
constexpr int fatal_status = 101;

// The run events the application answers; the shell reports only this one.
enum class RunEvent {
  reopen,  // the application was launched again while it runs
};

// Everything the running application holds. It lives until the process
// ends (with _exit, so no destructor races the runtime's threads).
struct Application {
  gtk::Plugins plugins;
  std::unique_ptr<gtk::PrimaryInstance> instance;
  std::optional<AppContext> context;
  std::unique_ptr<Runtime> runtime;
  std::shared_ptr<Supervisor> supervisor;
  std::shared_ptr<const CommandContext> commands;
  std::shared_ptr<const PluginCommands> plugin_commands;
  std::shared_ptr<FrontmostSource> tracker_source;
  std::shared_ptr<gtk::GtkShell> shell;
};

[[noreturn]] void fatal(const std::string& line) {
  log_line(line);
  ::_exit(fatal_status);
}

// One instance per user session: a second launch asks the running one to
// show its detail window and ends here with status 0.
std::unique_ptr<gtk::PrimaryInstance> claim_instance_or_exit() {
  const char* startup = std::getenv("DESKTOP_STARTUP_ID");
  Result<std::filesystem::path> folder = gtk::instance_folder();
  Result<gtk::InstanceClaim> claim =
      folder.ok() ? gtk::claim_single_instance(folder.value(), startup != nullptr ? startup : "")
                  : Result<gtk::InstanceClaim>(fail(folder.error()));
  // The text names the cause: the folder, its lock or socket, or the
  // running instance that does not answer.
  if (!claim.ok()) {
    log_line("[ferrowatch] " + claim.error());
    ::_exit(1);
  }
  if (!claim.value().primary) ::_exit(0);
  return std::move(claim.value().primary);
}

AppContext build_context_or_exit() {
  std::optional<Result<AppContext>> built;
  PageAssets pages = embedded_page_assets();
  Result<void> thread = run_on_thread_with_stack(CONTEXT_THREAD_STACK_BYTES, [&built, pages] {
    try {
      built.emplace(build_app_context(pages));
    } catch (const std::exception& e) {
      built.emplace(fail(e.what()));
    }
  });
  if (!thread.ok()) fatal(thread.error());
  if (!built->ok()) fatal("[ferrowatch] Failed to create the built-in context: " + built->error());
  return std::move(built->value());
}

gtk::PageLookup page_lookup(const PageAssets& pages) {
  return [pages](std::string_view path) -> Result<gtk::ServedPage> {
    const PageAsset* asset = pages.find(path);
    if (asset == nullptr) return fail("No page at " + std::string(path));
    Result<std::string> body = decompress_page_asset(*asset);
    if (!body.ok()) return fail(body.error());
    return gtk::ServedPage{std::string(asset->content_type), std::move(body.value())};
  };
}

// The bridge's side of a command call: the kept script message reply.
class PageResponder final : public CommandResponder {
 public:
  explicit PageResponder(std::unique_ptr<gtk::ScriptReply> reply) : reply_(std::move(reply)) {}
  void resolve(std::string json_text) override { reply_->resolve(std::move(json_text)); }
  void reject(std::string text) override { reply_->reject(std::move(text)); }

 private:
  std::unique_ptr<gtk::ScriptReply> reply_;
};

void set_default_window_icon(const RgbaImage& icon) {
  if (icon.rgba.size() < std::size_t{icon.width} * icon.height * 4 || icon.width == 0) return;
  GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

// Test hook, only when FERROWATCH_TEST_SCRIPT names a file: each time the
// page of the window FERROWATCH_TEST_SCRIPT_WINDOW (default "detail") has
// loaded, the file (read afresh) runs there as an async function body once
// the page's load event has passed, and what it returns is printed as
// "[test-script] <label> <json>" on standard output.
std::function<void(std::string_view, WebKitWebView*)> test_script_hook() {
  const char* path = std::getenv("FERROWATCH_TEST_SCRIPT");
  if (path == nullptr || path[0] == '\0') return {};
  const char* window = std::getenv("FERROWATCH_TEST_SCRIPT_WINDOW");
  std::string target = window != nullptr && window[0] != '\0' ? window : std::string(DETAIL_LABEL);
  return [file = std::string(path), target](std::string_view label, WebKitWebView* view) {
    if (label != target) return;
    std::ifstream in(file);
    // WebKit reports the load finished while the document is still
    // "interactive", before the deferred page bundle has run: the script
    // starts after the load event, once the page's own code is in place.
    const std::string script =
        "if (document.readyState !== 'complete') {\n"
        "  await new Promise((done) => window.addEventListener('load', done, {once: true}));\n"
        "}\n" +
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    webkit_web_view_call_async_javascript_function(
        view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::string> owner(static_cast<std::string*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(object), result, &error);
          std::string line = "[test-script] " + *owner + " ";
          if (value != nullptr) {
            gtk::GCharPtr json(jsc_value_to_json(value, 0));
            line += json ? json.get() : "undefined";
            g_object_unref(value);
          } else {
            line += std::string("error: ") + (error != nullptr ? error->message : "?");
            if (error != nullptr) g_error_free(error);
          }
          std::printf("%s\n", line.c_str());
          std::fflush(stdout);
        },
        new std::string(label));
  };
}

// Test hook, only when FERROWATCH_TEST_TOGGLE_POPUP is "x,y": once set-up is
// done, the popup is toggled at (x, y) as a tray click would.
void toggle_popup_for_test(gtk::GtkShell& shell) {
  const char* at = std::getenv("FERROWATCH_TEST_TOGGLE_POPUP");
  double x = 0;
  double y = 0;
  if (at == nullptr || std::sscanf(at, "%lf,%lf", &x, &y) != 2) return;
  std::weak_ptr<gtk::GtkShell> weak = shell.weak_from_this();
  gtk::post_to_main_loop([weak, x, y] {
    if (auto s = weak.lock()) toggle_popup(*s, PopupPoint{x, y});
  });
}

// A plug-in command a page may call: carried out on the runtime (running a
// program blocks), answered through the kept reply. A spawned program's
// output and end go to the calling window as the event the call named.
void run_plugin_call(Application& app, gtk::PageCall call) {
  auto shared = std::make_shared<gtk::PageCall>(std::move(call));
  std::weak_ptr<gtk::GtkShell> shell = app.shell;
  asio::post(app.runtime->executor(), [plugins = app.plugin_commands, shared, shell] {
    gtk::PageCall& c = *shared;
    ShellEventSink events;
    if (std::optional<std::string> event = spawn_event_name(c.args)) {
      events = [shell, label = c.window_label, name = *event](std::string event_json) {
        if (auto s = shell.lock()) s->emit_event_to(label, name, std::move(event_json));
      };
    }
    std::optional<Result<std::string>> answer = run_plugin_command(*plugins, c.command, c.args, std::move(events));
    if (!answer) {
      c.reply->reject("Command " + c.command + " is not available");
    } else if (answer->ok()) {
      c.reply->resolve(std::move(answer->value()));
    } else {
      c.reply->reject(answer->error());
    }
  });
}

gtk::GtkShellConfig shell_config(Application& app) {
  gtk::GtkShellConfig config;
  config.pages = page_lookup(app.context->pages);
  config.icon_png = DOCK_ICON_PNG;
  if (std::shared_ptr<Updater> updater = app.plugins.updater) {
    config.check_for_updates_interactive = [updater] { updater->check_interactive(); };
    config.check_for_updates_background = [updater] { updater->check_background(); };
  }
  const PermissionTable* table = &app.context->permissions;
  config.decide_shell_command = [table](std::string_view label, std::string_view command,
                                        const nlohmann::json& args) {
    // The bridge hands on only calls from pages of the application's origin.
    return decide_shell_command(*table, label, command, args, true);
  };
  config.app_command = [&app](gtk::PageCall call) {
    CommandCall command;
    command.command = std::move(call.command);
    command.arguments = std::move(call.args);
    command.window_label = std::move(call.window_label);
    command.app = app.shell;
    command.responder = std::make_unique<PageResponder>(std::move(call.reply));
    dispatch_command_call(app.commands, std::move(command));
  };
  config.plugin_command = [&app](gtk::PageCall call) { run_plugin_call(app, std::move(call)); };
  config.page_loaded = test_script_hook();
  return config;
}

void on_run_event(Application& app, RunEvent event, const std::string& startup_id) {
  if (event != RunEvent::reopen) return;
  if (gtk::WebWindow* detail = app.shell->find_window(DETAIL_LABEL)) {
    if (!startup_id.empty()) gtk_window_set_startup_id(detail->window(), startup_id.c_str());
    detail->show_and_focus();
    return;
  }
  spawn_task(app.runtime->executor(), reopen_task(app.shell), "reopen");
}

// Builds the tray icon and its menu; the tray's id on success.
Result<std::string> create_tray(Application& app) {
  return build_tray(make_tray_context(app.shell, app.commands, app.shell));
}

// The set-up hook: once, on the main thread, when the event loop starts.
void app_setup(Application& app) {
  gtk::GtkShell& shell = *app.shell;
  shell.set_default_icon_from_png(DOCK_ICON_PNG);

  if (Result<void> popup = shell.precreate_popup(); !popup.ok()) {
    log_line("Failed to pre-create popup window: " + popup.error());
  } else {
    log_line("[ferrowatch] Popup window pre-created (hidden)");
  }

  if (Result<std::string> tray = create_tray(app); tray.ok()) {
    log_line("[ferrowatch] Tray created with id: " + tray.value());
  } else {
    log_line("[ferrowatch] Failed to create tray: " + tray.error());
  }

  StartupTasks tasks;
  tasks.supervisor = app.supervisor;
  tasks.frontmost = app.tracker_source;
  spawn_startup_tasks(app.runtime->executor(), app.shell, tasks);

  std::weak_ptr<gtk::GtkShell> weak = app.shell;
  gtk::post_to_main_loop([weak] {
    if (auto s = weak.lock()) s->create_detail_window_at_startup();
  });

  app.instance->listen([&app](std::string startup_id) { on_run_event(app, RunEvent::reopen, startup_id); });
  log_line("[ferrowatch] Setup complete");
  toggle_popup_for_test(shell);
}

}  // namespace

[[noreturn]] void run() {
  // Xlib is used from the runtime's threads too (the frontmost application).
  XInitThreads();
  gtk::claim_main_context();
  auto* app = new Application();  // lives until the process ends
  app->instance = claim_instance_or_exit();
  // Only the one instance gets here, so no save of ours is under way: a
  // temporary credential file now is one a killed run left, with a key in it.
  remove_leftover_credential_files();

  // Builder and its plug-ins, in this order: launch at login, shell, updater.
  app->plugins = gtk::register_plugins();

  app->context.emplace(build_context_or_exit());

  if (!gtk_init_check(nullptr, nullptr)) {
    fatal("error while building Ferrowatch: cannot open the display");
  }
  app->runtime = std::make_unique<Runtime>(runtime_threads);
  app->supervisor = Supervisor::create(app->runtime->executor(), SIDECAR_STATE());
  auto commands = std::make_shared<CommandContext>();
  commands->executor = app->runtime->executor();
  commands->supervisor = app->supervisor;
  commands->state = SIDECAR_STATE();
  commands->frontmost = std::make_shared<LinuxFrontmostSource>();
  commands->bodies = account_command_bodies(built_in_account_backend());
  app->commands = commands;
  auto plugin_commands = std::make_shared<PluginCommands>();
  plugin_commands->identity = app->context->identity;
  plugin_commands->launch_at_login = app->plugins.launch_at_login;
  plugin_commands->shell = app->plugins.shell.get();
  app->plugin_commands = plugin_commands;
  // The tracker reads from its own X connection (Xlib is not shared across threads).
  app->tracker_source = std::make_shared<LinuxFrontmostSource>();
  set_default_window_icon(app->context->default_window_icon);
  app->shell = gtk::GtkShell::create(shell_config(*app));

  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) {
        app_setup(*static_cast<Application*>(data));
        return G_SOURCE_REMOVE;
      },
      app, nullptr);
  const int status = app->shell->run_event_loop();
  ::_exit(status);
}

[[noreturn]] void app_main() { run(); }

}  // namespace fw
