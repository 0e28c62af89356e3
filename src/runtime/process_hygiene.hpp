#pragma once

namespace fw {

// Called first thing in main: reopens standard input, output and error on
// /dev/null when they are closed (so no later open() lands on fd 0-2 and
// gets our log lines), and ignores SIGPIPE so that writing to a daemon whose
// input has closed fails with an error instead of ending the process.
void prepare_process();

// Marks every descriptor above 2 close-on-exec. Called before any library
// opens its own: what is open then came from the parent, and processes that
// libraries start (WebKit's web and network processes) would inherit it.
void mark_inherited_descriptors_close_on_exec();

// Raises the soft limit of open descriptors to the hard one. GIO aborts the
// process when it cannot make a descriptor, and WebKit needs many; the
// desktop's usual soft limit of 1024 is a leftover of select().
void raise_descriptor_limit();

}  // namespace fw
