#pragma once
// Start-up and assembly of the desktop application: the entry function, the
// set-up hook that runs when the event loop starts, and the run events.

namespace fw {

// The executable's entry function: calls run and nothing else.
[[noreturn]] void app_main();

// Builds the application and runs its event loop; the process ends when the
// loop ends (exit status as asked by quit) or when start-up fails.
[[noreturn]] void run();

}  // namespace fw
