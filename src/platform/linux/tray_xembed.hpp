#pragma once
// The XEmbed tray icon (GtkStatusIcon) for X11 sessions without a
// StatusNotifierWatcher: a left-button release toggles the popup with the
// icon's real geometry, a right click (or the menu key) opens the menu.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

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
  // `rgba` is size x size, non-premultiplied RGBA rows.
  XEmbedIcon(std::span<const std::uint8_t> rgba, std::uint32_t size, Handlers handlers);
  ~XEmbedIcon();
  XEmbedIcon(const XEmbedIcon&) = delete;
  XEmbedIcon& operator=(const XEmbedIcon&) = delete;

  void set_visible(bool visible);
  bool visible() const;
  bool embedded() const;
  // Where the tray manager placed the icon, in physical pixels.
  std::optional<IconRect> geometry() const;
  GtkStatusIcon* native() const { return icon_; }

 private:
  static int on_button_release(GtkStatusIcon*, GdkEventButton* event, void* self);
  static void on_popup_menu(GtkStatusIcon*, unsigned button, unsigned time, void* self);

  GtkStatusIcon* icon_;
  Handlers handlers_;
};

}  // namespace fw
