#pragma once

#include <memory>

namespace fw {

class Shell;

// The desktop shell's cloneable handle to the running application. Tasks and
// closures each hold a copy of their own.
using AppHandle = std::shared_ptr<Shell>;

}  // namespace fw
