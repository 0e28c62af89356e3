#pragma once

namespace fw {

// Called first thing in main: reopens standard input, output and error on
// /dev/null when they are closed (so no later open() lands on fd 0-2 and
// gets our log lines), and ignores SIGPIPE so that writing to a daemon whose
// input has closed fails with an error instead of ending the process.
void prepare_process();

}  // namespace fw
