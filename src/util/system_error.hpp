#pragma once
// The texts of a system error number, in the two forms the application's
// messages use.

#include <string>
#include <string_view>

namespace fw {

// The system's own text: "No such file or directory".
std::string system_error_text(int error);

// The failed step, a colon and the system's text:
// "socket: Too many open files".
std::string system_error_text(std::string_view what, int error);

// The system's text with the number beside it, as a child process or a
// program's input reports it: "No such file or directory (os error 2)".
std::string os_error_text(int error);

}  // namespace fw
