#pragma once
// The XEmbed tray icon (GtkStatusIcon) for X11 sessions without a
// StatusNotifierWatcher: a left-button release toggles the popup with the
// icon's real geometry, a right click (or the menu key) opens the menu.
//
// A tray manager that announces its colours (_NET_SYSTEM_TRAY_COLORS on
// its selection window, as xfce4-panel does) gets the symbolic icon by
// name, which GTK's tray icon draws in the announced foreground; any other
// gets the pixels, coloured for the panel the desktop says it has.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tray/popup_placement.hpp"

typedef struct _GtkStatusIcon GtkStatusIcon;
typedef struct _GdkEventButton GdkEventButton;

namespace fw {

class XEmbedIcon {
 public:
  struct Handlers {
    std::function<void(IconRect)> left_release;
    std::function<void()> menu;
  };
  // `rgba` is size x size, non-premultiplied RGBA rows. `icon_name`: the
  // symbolic icon, found through GTK's default icon theme; empty: pixels
  // only.
  XEmbedIcon(std::span<const std::uint8_t> rgba, std::uint32_t size, std::string icon_name, Handlers handlers);
  ~XEmbedIcon();
  XEmbedIcon(const XEmbedIcon&) = delete;
  XEmbedIcon& operator=(const XEmbedIcon&) = delete;

  // New pixels of the same size, for when the panel's shade changes.
  void set_pixels(std::span<const std::uint8_t> rgba);
  // Whether the symbolic icon is shown (else the pixels).
  bool shows_icon_name() const;
  void set_visible(bool visible);
  bool visible() const;
  bool embedded() const;
  // Where the tray manager placed the icon, in physical pixels.
  std::optional<IconRect> geometry() const;
  GtkStatusIcon* native() const { return icon_; }

 private:
  static int on_button_release(GtkStatusIcon*, GdkEventButton* event, void* self);
  static void on_popup_menu(GtkStatusIcon*, unsigned button, unsigned time, void* self);
  static void on_embedded(void* icon, void* pspec, void* self);
  // Shows the icon by name or the pixels, as the tray manager allows.
  void choose_source();
  bool icon_found() const;

  GtkStatusIcon* icon_;
  std::vector<std::uint8_t> rgba_;
  int size_;
  std::string icon_name_;
  Handlers handlers_;
};

}  // namespace fw
