#include "tracking/daemon_loop.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>

#include "tracking/daemon_settings.hpp"
#include "tracking/day_keeper.hpp"
#include "tracking/incoming_message.hpp"
#include "tracking/input_lines.hpp"
#include "tracking/sign_in.hpp"
#include "tracking/state_store.hpp"
#include "tracking/status_gate.hpp"
#include "tracking/status_report.hpp"
#include "util/log.hpp"
#include "util/system_error.hpp"
#include "util/time_format.hpp"
#include "util/utf8.hpp"
#include "util/write_all.hpp"

namespace fw::daemon {
namespace {

volatile std::sig_atomic_t received_signal = 0;
extern "C" void note_signal(int signal_number) { received_signal = signal_number; }

std::int64_t wall_now_ms() { return static_cast<std::int64_t>(now_ms()); }

// Whole lines to a descriptor, each with as few writes as it takes.
class LineOutput {
 public:
  explicit LineOutput(int fd) : fd_(fd) {}
  void write(std::string_view line) {
    if (!broken_ && write_all(fd_, line) != 0) broken_ = true;  // the application is gone
  }
  bool broken() const { return broken_; }

 private:
  int fd_;
  bool broken_ = false;
};

class Daemon {
 public:
  explicit Daemon(const DaemonOptions& options)
      : options_(options),
        output_(options.output_fd),
        settings_source_(log_line),
        status_gate_(options.status_refresh) {}

  int run();

 private:
  enum class Next { go_on, stop };

  void start();
  Next handle_line(std::string_view line);
  Next apply(const InputCommand& command);
  void on_timer();
  bool roll_over();
  void apply_settings(const DaemonSettings& settings);
  void report();
  void save();
  void debug(std::string_view text) const {
    if (settings_.debug) log_line("debug: " + std::string(text));
  }

  DaemonOptions options_;
  LineOutput output_;
  SystemCalendar calendar_;
  SettingsSource settings_source_;
  DaemonSettings settings_ = default_daemon_settings();
  std::optional<StateStore> store_;
  std::optional<DayKeeper> keeper_;
  SignIn sign_in_;
  StatusGate status_gate_;
  std::chrono::steady_clock::time_point next_status_;
};

void Daemon::start() {
  settings_ = settings_source_.refresh().value_or(default_daemon_settings());
  auto dir = options_.state_dir ? Result<std::filesystem::path>(*options_.state_dir) : state_dir();
  TrackingDay day;
  if (dir) {
    store_.emplace(*dir, log_line);
    store_->acquire(options_.lock_wait);
    if (auto loaded = store_->load(calendar_.date_of(wall_now_ms()))) day = std::move(*loaded);
  } else {
    log_line("Today's figures will not be kept: " + dir.error());
  }
  keeper_.emplace(store_ ? &*store_ : nullptr, std::move(day), settings_.tracker, calendar_, wall_now_ms, log_line);
  roll_over();
  debug("Settings: idle timeout " + std::to_string(settings_.tracker.idle_timeout_ms / 60000) +
        " minutes; state in " + (store_ ? store_->state_path().string() : std::string("memory")));

  sign_in_ = read_sign_in();
  if (sign_in_.authenticated) log_line(authenticated_line(sign_in_));
  output_.write(started_line());
  report();
  if (!sign_in_.authenticated) {
    output_.write(error_line(not_authenticated_message(sign_in_)));
    // The application counts the daemon as stopped after an error until
    // the next report says otherwise.
    status_gate_.forget();
  }
  save();
}

Daemon::Next Daemon::handle_line(std::string_view raw) {
  const std::string_view line = trim_white_space(raw);
  if (line.empty()) return Next::go_on;
  auto command = read_input_line(line);
  if (!command) {
    debug("Skipped an input line: " + command.error());
    return Next::go_on;
  }
  return apply(*command);
}

Daemon::Next Daemon::apply(const InputCommand& command) {
  bool changed = false;
  if (std::holds_alternative<StopRequest>(command)) {
    debug("stop");
    return Next::stop;
  } else if (std::holds_alternative<PauseRequest>(command)) {
    changed = keeper_->tracker().set_paused(true);
  } else if (std::holds_alternative<ResumeRequest>(command)) {
    changed = keeper_->tracker().set_paused(false);
  } else if (const auto* sample = std::get_if<FocusSample>(&command)) {
    debug("windowFocus " + sample->app_name + " (" + sample->bundle_id.value_or("no bundle id") +
          ") dev tool " + (sample->is_dev_tool ? "true" : "false") + ", idle " +
          (sample->is_idle ? "true" : "false"));
    // The application stamps its samples with this machine's clock: one of
    // a later day than the clock's today is no sample of today, and taken
    // in it would end today's figures.
    if (calendar_.date_of(sample->at_ms) > calendar_.date_of(wall_now_ms())) {
      debug("Skipped a windowFocus of a day after today");
    } else {
      // A new day is begun by the wall clock, which takes up a day set
      // aside for it, rather than by the sample.
      changed = roll_over();
      changed = keeper_->tracker().on_focus(*sample) || changed;
    }
  } else {
    debug("Ignored method " + std::get<OtherMethod>(command).method);
  }
  if (changed) {
    keeper_->mark_changed();
    report();
  }
  return Next::go_on;
}

void Daemon::on_timer() {
  if (auto settings = settings_source_.refresh()) apply_settings(*settings);
  // Between two lines only a new day changes the figures (every line that
  // changed them was reported at once): the report is made only then, or
  // when the gate would let an unchanged one out.
  const bool new_day = roll_over();
  if (new_day || status_gate_.due(std::chrono::steady_clock::now())) {
    report();
  } else {
    next_status_ = std::chrono::steady_clock::now() + options_.status_interval;
  }
  save();
}

bool Daemon::roll_over() { return keeper_->roll_over(); }

void Daemon::apply_settings(const DaemonSettings& settings) {
  settings_ = settings;
  keeper_->tracker().set_settings(settings.tracker);
  debug("Settings: idle timeout " + std::to_string(settings.tracker.idle_timeout_ms / 60000) +
        " minutes");
}

void Daemon::report() {
  const auto now = std::chrono::steady_clock::now();
  auto update = build_status_update(keeper_->tracker(), ReportContext{sign_in_.authenticated, wall_now_ms()});
  if (status_gate_.admit(update, now)) output_.write(status_update_line(std::move(update)));
  next_status_ = now + options_.status_interval;
}

void Daemon::save() {
  if (keeper_->save()) debug("Saved " + store_->state_path().string());
}

int Daemon::run() {
  // TERM, INT and HUP are let through only while waiting, so that each
  // line is applied whole and the day is saved before the daemon goes.
  sigset_t blocked;
  sigset_t waiting;
  sigemptyset(&blocked);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, s);
  sigprocmask(SIG_BLOCK, &blocked, &waiting);
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);

  start();
  InputLines input(options_.input_fd);
  while (received_signal == 0 && !output_.broken()) {
    const auto left = next_status_ - std::chrono::steady_clock::now();
    const auto ms = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
    timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    pollfd pfd{options_.input_fd, POLLIN, 0};
    const int ready = ::ppoll(&pfd, 1, &timeout, &waiting);
    if (ready < 0) {
      if (errno == EINTR) continue;
      log_line(system_error_text("Waiting for input failed", errno));
      break;
    }
    if (ready == 0) {
      on_timer();
      continue;
    }
    Next next = Next::go_on;
    const bool open = input.read([&](std::string_view line) {
      if (next == Next::go_on) next = handle_line(line);
    });
    save();
    if (next == Next::stop || !open) break;
  }
  save();
  return 0;
}

}  // namespace

int run_daemon(const DaemonOptions& options) {
  Daemon daemon(options);
  return daemon.run();
}

}  // namespace fw::daemon
