#pragma once
// The command line: pushjob [options] port template [template ...]. Options count only
// before the port and are compared exactly; every argument after the port is a template,
// even one that looks like an option.

#include <span>
#include <string>
#include <vector>

namespace pushjob {

struct CommandLine {
  enum class Action {
    Submit,      // a port and at least one template
    Help,        // -h or --help before the port
    Incomplete,  // no port, or no template
  };
  Action action = Action::Incomplete;
  bool verbose = false;
  bool delete_files = false;
  std::string port;
  std::vector<std::string> templates;
};

// The arguments after the program's name.
CommandLine parse_command_line(std::span<const char* const> arguments);

// The usage text, on standard output.
void print_usage();

}  // namespace pushjob
