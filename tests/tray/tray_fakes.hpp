/*
 * Test doubles for the popup window and the tray menu host that record what the tray code asks of
 * them. RecordingPopup keeps every call as a text line in calls and tracks visibility in shown,
 * which hide, show and a successful create update, so a second toggle sees the effect of the
 * first. Its public flags let a test set up a missing window and failing calls. RecordingMenuHost
 * stores every menu it is given under a mutex, since menus are set from pool threads while the
 * test thread reads them.
 */
#pragma once
// Recording fakes of the popup window and of the menu host, for the tray's
// handlers (the shell's is support/recording_shell.hpp).

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/recording_shell.hpp"
#include "tray/popup_window_ops.hpp"
#include "tray/tray_menu.hpp"

namespace fw::test_support {

// Every call as a line: "create 10 20", "move 3 -4", "hide", ...
class RecordingPopup : public PopupWindowOps {
 public:
  bool present = true;
  bool shown = false;
  // A failure here makes create record its call but leave the window missing and hidden.
  Result<void> create_result = success();
  bool visibility_fails = false;
  // Makes move, hide, show and focus fail after recording the call; a failing hide or show then
  // leaves shown unchanged.
  bool operations_fail = false;
  std::vector<std::string> calls;

  bool exists() override { return present; }
  Result<void> create(double x, double y) override {
    calls.push_back("create " + number(x) + " " + number(y));
    if (create_result) present = shown = true;
    return create_result;
  }
  void style_popup_window() override { calls.push_back("style"); }
  void register_popup_window_events() override { calls.push_back("watch"); }
  // visibility_fails is checked before shown, so a failed read wins even for a shown window.
  Result<bool> is_visible() override {
    if (visibility_fails) return fail("no native window");
    return shown;
  }
  Result<void> hide() override { return act("hide", false); }
  Result<void> move_to(PhysicalPoint p) override {
    calls.push_back("move " + std::to_string(p.x) + " " + std::to_string(p.y));
    return operations_fail ? Result<void>(fail("move failed")) : success();
  }
  Result<void> show() override { return act("show", true); }
  // Focus passes the current value back in, so it never changes visibility.
  Result<void> focus() override { return act("focus", shown); }

 private:
  // Prints a double without trailing zeros: std::to_string gives six decimals, so 841.5 becomes
  // "841.500000" and then "841.5", while 24.0 loses its zeros and then its dot to become "24".
  static std::string number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  Result<void> act(const char* what, bool shown_after) {
    calls.push_back(what);
    if (operations_fail) return fail(std::string(what) + " failed");
    shown = shown_after;
    return success();
  }
};

class RecordingMenuHost : public TrayMenuHost {
 public:
  std::mutex m;
  std::vector<std::vector<TrayMenuItem>> menus;
  Result<void> set_menu(const std::vector<TrayMenuItem>& items) override {
    std::lock_guard lock(m);
    menus.push_back(items);
    return success();
  }
  // Throws if any recorded menu is empty, since at() checks the bound.
  std::vector<std::string> first_texts() {
    std::lock_guard lock(m);
    std::vector<std::string> out;
    for (auto& menu : menus) out.push_back(menu.at(0).text);
    return out;
  }
};

}  // namespace fw::test_support
