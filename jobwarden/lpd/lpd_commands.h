#pragma once
// The RFC 1179 commands and subcommands an LPD session sends, byte for byte.

#include <cstdint>
#include <string>

namespace jobwarden::lpd {

// 0x02 queue LF: receive a printer job.
std::string receive_job(const std::string& queue);
// 0x02 count SP "cfA" number host LF.
std::string control_file_subcommand(std::uint64_t length, const std::string& job_number, const std::string& host);
// 0x03 count SP "dfA" number host LF.
std::string data_file_subcommand(std::uint64_t length, const std::string& job_number, const std::string& host);
// 0x01 queue LF: print any waiting jobs.
std::string print_waiting(const std::string& queue);
// 0x03 / 0x04 queue SP list LF: send queue state, short or long.
std::string queue_state(bool long_form, const std::string& queue, const std::string& list);
// 0x05 queue SP agent SP list LF: remove jobs.
std::string remove_jobs(const std::string& queue, const std::string& agent, const std::string& list);
// 0x01 LF: abort job (a subcommand of receive job).
std::string abort_job();

}  // namespace jobwarden::lpd
