#include "commands/url_opener.hpp"

#include "runtime/child_process.hpp"

namespace fw {
namespace {

// One word of the command line, quoted, so that an address with blanks or
// quotes still reads unambiguously in the failure text.
void append_quoted(std::string& out, const std::string& word) {
  out += '"';
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

Result<void> open_with_system_opener(const UrlOpenerSettings& settings, const std::string& url) {
  // One argument, no shell: the address cannot become part of a command.
  auto run = run_program(settings.program, {url}, StreamMode::null, StreamMode::null);
  if (!run) return std::move(run).take_error();
  if (exited_successfully(run->wait_status)) return success();
  std::string text = "Launcher ";
  append_quoted(text, settings.program);
  text += ' ';
  append_quoted(text, url);
  text += " failed with ";
  text += describe_wait_status(run->wait_status);
  return fail(std::move(text));
}

}  // namespace fw
