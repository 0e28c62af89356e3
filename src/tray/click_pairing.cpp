/*
 * Pairs left clicks by the time between them; the only state is the time of an unpaired first
 * click.
 */
#include "tray/click_pairing.hpp"

namespace fw {

TrayIconEventKind ClickPairing::classify(std::int64_t now_ms) {
  // A gap equal to the limit still pairs: with a 400 ms limit, clicks at 1000 and 1400 make a
  // double click.
  if (first_click_ms_ && now_ms - *first_click_ms_ <= double_click_ms_) {
    first_click_ms_.reset();
    return TrayIconEventKind::double_click;
  }
  first_click_ms_ = now_ms;
  return TrayIconEventKind::click;
}

}  // namespace fw
