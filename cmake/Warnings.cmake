# Warnings are set per target, never globally, so that third-party headers
# pulled in as SYSTEM stay quiet.
function(ferrowatch_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
    -Wimplicit-fallthrough)
endfunction()
