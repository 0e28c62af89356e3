#pragma once
// A Shell whose calls only record that they came and answer what the test
// set. A task for the main thread runs at once on the caller's thread, or
// waits in a queue until the test takes it.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/shell.hpp"

namespace fw::test_support {

class RecordingShell : public Shell {
 public:
  enum class MainThread { run_at_once, queued };
  explicit RecordingShell(MainThread main_thread = MainThread::run_at_once) : main_thread_(main_thread) {}

  void emit_event(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(m_);
    events_.emplace_back(event, std::move(payload_json));
  }
  void exit_app(int status) override {
    std::lock_guard lock(m_);
    exits_.push_back(status);
  }
  Result<void> run_on_main_thread(std::function<void()> task) override {
    {
      std::lock_guard lock(m_);
      if (!main_loop_error.empty()) return fail(main_loop_error);
      ++main_thread_tasks;
      if (main_thread_ == MainThread::queued) {
        main_queue_.push_back(std::move(task));
        cv_.notify_all();
        return success();
      }
    }
    task();
    return success();
  }
  bool has_updater() const override {
    ++updater_lookups;
    return updater;
  }
  void check_for_updates_interactive() override { ++interactive_checks; }
  void check_for_updates_background() override { ++background_checks; }
  Result<void> open_detail() override {
    ++detail_opened;
    return detail_result;
  }
  Result<void> open_settings() override {
    ++settings_opened;
    return settings_result;
  }

  // Waits for the next queued main-thread task and takes it out.
  std::function<void()> next_main_thread_task() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return !main_queue_.empty(); });
    auto task = std::move(main_queue_.front());
    main_queue_.pop_front();
    return task;
  }
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard lock(m_);
    return events_;
  }
  std::vector<int> exits() const {
    std::lock_guard lock(m_);
    return exits_;
  }

  // What the calls answer.
  bool updater = false;
  std::string main_loop_error;  // run_on_main_thread fails with it when set
  Result<void> detail_result = success();
  Result<void> settings_result = success();

  // How often each call came.
  std::atomic<int> main_thread_tasks{0};
  mutable std::atomic<int> updater_lookups{0};
  std::atomic<int> interactive_checks{0};
  std::atomic<int> background_checks{0};
  std::atomic<int> detail_opened{0};
  std::atomic<int> settings_opened{0};

 private:
  const MainThread main_thread_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> main_queue_;
  std::vector<std::pair<std::string, std::string>> events_;
  std::vector<int> exits_;
};

}  // namespace fw::test_support
