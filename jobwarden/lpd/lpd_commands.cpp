#include "jobwarden/lpd/lpd_commands.h"

#include "jobwarden/lpd/control_file_builder.h"

namespace jobwarden::lpd {

namespace {
std::string Command(char code, const std::string& operand) {
  std::string command(1, code);
  command += ControlFileBuilder::field(operand);
  command += '\n';
  return command;
}

std::string FileSubcommand(char code, std::uint64_t length, const char* kind, const std::string& job_number,
                           const std::string& host) {
  return Command(code, std::to_string(length) + ' ' + kind + job_number + ControlFileBuilder::name_part(host));
}
}  // namespace

std::string ReceiveJob(const std::string& queue) { return Command('\x02', queue); }

std::string ControlFileSubcommand(std::uint64_t length, const std::string& job_number, const std::string& host) {
  return FileSubcommand('\x02', length, "cfA", job_number, host);
}

std::string DataFileSubcommand(std::uint64_t length, const std::string& job_number, const std::string& host) {
  return FileSubcommand('\x03', length, "dfA", job_number, host);
}

std::string PrintWaiting(const std::string& queue) { return Command('\x01', queue); }

std::string QueueState(bool long_form, const std::string& queue, const std::string& list) {
  return Command(long_form ? '\x04' : '\x03', queue + ' ' + list);
}

std::string RemoveJobs(const std::string& queue, const std::string& agent, const std::string& list) {
  return Command('\x05', queue + ' ' + agent + ' ' + list);
}

std::string AbortJob() { return std::string("\x01\n"); }

}  // namespace jobwarden::lpd
