// pushjob: submits existing files as print jobs to one queue of the current user.
//   pushjob [-v | --verbose] [-d | --delete] <port> <file template> [<file template> ...]
// Exit code 0 when every matching file was submitted (and when only the usage text is
// printed), 1 when the queue was not found, a job was refused or a file could not be deleted.
#include <span>
#include <thread>

#include "pushjob/command_line.h"
#include "pushjob/file_submitter.h"
#include "pushjob/queue_lookup.h"
#include "spoolcore/spoolcore.h"

int main(int argc, char* argv[]) {
  using pushjob::CommandLine;
  const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  const CommandLine line = pushjob::parse_command_line(arguments);
  if (line.action != CommandLine::Action::Submit) {
    pushjob::print_usage();
    return 0;
  }

  qsaInitialize(1);  // a submitter only; the outcome shows in each submission
  const std::uint32_t queue_id = pushjob::find_queue_id(line.port, line.verbose);
  if (queue_id == 0) return 1;

  pushjob::FileSubmitter submitter(queue_id, line.verbose, line.delete_files);
  std::this_thread::yield();
  for (const std::string& file_template : line.templates) submitter.submit_matching_files(file_template);
  submitter.finish();
  return submitter.all_succeeded() ? 0 : 1;
}
