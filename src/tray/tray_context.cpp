#include "tray/tray_context.hpp"

#include "commands/command_context.hpp"
#include "commands/control_commands.hpp"

namespace fw {

TrayContext make_tray_context(AppHandle app, std::shared_ptr<const CommandContext> commands,
                              std::shared_ptr<PopupWindowOps> popup) {
  TrayContext context;
  context.app = std::move(app);
  context.executor = commands->executor;
  context.supervisor = commands->supervisor;
  context.popup = std::move(popup);
  context.open_dashboard_url = [commands] { return open_dashboard_url(*commands); };
  context.start_update_check = [delay = commands->update_check_delay](AppHandle handle) {
    (void)start_update_check_thread(std::move(handle), delay);
  };
  return context;
}

}  // namespace fw
