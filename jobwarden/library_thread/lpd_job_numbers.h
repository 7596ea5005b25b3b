#pragma once
// LPD job numbers: the last one used is kept as LPDJobNum (1001 to 1999) under the product
// key of the user's hive; each LPD session takes the next, and the job number is its last
// three digits, 001 to 999. They are taken where the store makes its calls, so that the main
// thread never writes the hive itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace jobwarden {

// The value that follows the stored one (nothing stored: 1000). Always 1001 to 1999, so the
// job number always has three digits.
std::uint32_t next_lpd_job_value(std::optional<std::uint32_t> stored);
// The value before `value` (1001 to 1999, wrapping): the one after it is `value` again.
std::uint32_t previous_lpd_job_value(std::uint32_t value);
// "042" for 1042.
std::string lpd_job_number_text(std::uint32_t value);

// The job numbers this process gives. One per process: a second one would give the numbers
// of the first again.
class LpdJobNumbers {
 public:
  // The next job number, stored before it is given; nothing when the product key cannot be
  // opened or written.
  std::optional<std::string> take();
  // The last `unused` numbers taken were never given to a session: they and the rest of the
  // block go back, so that the next process goes on after the last number given. Without it
  // each start would use up a block, and the range would wrap after some sixty starts while a
  // server still holds the jobs of the earlier ones.
  void give_back(std::size_t unused);

 private:
  std::optional<std::uint32_t> last_;  // the last number given
  std::uint32_t left_in_block_ = 0;
  std::uint32_t block_end_ = 0;  // what LPDJobNum holds since this process took its block
};

}  // namespace jobwarden
