/*
 * Parses pushjob's arguments. Leading options, compared exactly, set flags until the first
 * argument that is not one. That argument is the port, and every argument after it is a template.
 * Help ends the parse at once, even after other options.
 */
#include "pushjob/command_line.h"

#include <cstdio>
#include <string_view>

namespace pushjob {

CommandLine parse_command_line(std::span<const char* const> arguments) {
  CommandLine line;
  auto argument = arguments.begin();
  for (; argument != arguments.end(); ++argument) {
    const std::string_view text = *argument;
    // An "-h" after the port is never seen here, because the scan stops at the port; it becomes a
    // template.
    if (text == "-h" || text == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    }
    if (text == "-v" || text == "--verbose") {
      line.verbose = true;
    } else if (text == "-d" || text == "--delete") {
      line.delete_files = true;
    } else {
      break;
    }
  }
  // With no arguments left there is no port, and the action stays Incomplete.
  if (argument == arguments.end()) return line;
  line.port = *argument++;
  line.templates.assign(argument, arguments.end());
  // A port alone stays Incomplete. For example, {"-v", "p1", "*.txt"} gives verbose, port "p1",
  // one template, and Submit.
  if (!line.templates.empty()) line.action = CommandLine::Action::Submit;
  return line;
}

void print_usage() {
  // The two forms are separated by a tab, not a line break.
  std::fputs(
      "\nSubmit one or more files to an Pellanor virtual printer port\nusage:\n"
      "\tPushjob [-v | --verbose] [-d | --delete] <port> <file template>"
      "\tPushjob [-h | --help] ==> this message\n",
      stdout);
}

}  // namespace pushjob
