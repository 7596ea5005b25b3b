/*
 * Builds the byte strings of LPD commands. Each one is a code byte, an operand run through
 * ControlFileBuilder::field, and a closing LF.
 */
#include "jobwarden/lpd/lpd_commands.h"

#include "jobwarden/lpd/control_file_builder.h"

namespace jobwarden::lpd {

namespace {
// Because the operand goes through `field`, a queue or list name holding CR or LF cannot split one
// command into two.
std::string command(char code, const std::string& operand) {
  std::string command(1, code);
  command += ControlFileBuilder::field(operand);
  command += '\n';
  return command;
}

std::string file_subcommand(char code, std::uint64_t length, const char* kind, const std::string& job_number,
                            const std::string& host) {
  // For example, a length of 120, number "042" and host "pc1" give the operand "120 cfA042pc1".
  // The host goes through the same name_part as the control file's own lines.
  return command(code, std::to_string(length) + ' ' + kind + job_number + ControlFileBuilder::name_part(host));
}
}  // namespace

std::string receive_job(const std::string& queue) { return command('\x02', queue); }

std::string control_file_subcommand(std::uint64_t length, const std::string& job_number, const std::string& host) {
  return file_subcommand('\x02', length, "cfA", job_number, host);
}

std::string data_file_subcommand(std::uint64_t length, const std::string& job_number, const std::string& host) {
  return file_subcommand('\x03', length, "dfA", job_number, host);
}

std::string print_waiting(const std::string& queue) { return command('\x01', queue); }

std::string queue_state(bool long_form, const std::string& queue, const std::string& list) {
  return command(long_form ? '\x04' : '\x03', queue + ' ' + list);
}

std::string remove_jobs(const std::string& queue, const std::string& agent, const std::string& list) {
  return command('\x05', queue + ' ' + agent + ' ' + list);
}

// The abort subcommand has no operand, so it is written directly rather than through `command`.
std::string abort_job() { return std::string("\x01\n"); }

}  // namespace jobwarden::lpd
