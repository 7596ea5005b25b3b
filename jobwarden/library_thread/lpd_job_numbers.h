#pragma once
// LPD job numbers: the last one used is kept as LPDJobNum (1001 to 1999) under the product
// key of the user's hive; each LPD session takes the next, and the job number is its last
// three digits, 001 to 999. They are taken where the store makes its calls, so that the main
// thread never writes the hive itself.

#include <cstdint>
#include <optional>
#include <string>

namespace jobwarden {

// The value that follows the stored one (nothing stored: 1000). Always 1001 to 1999, so the
// job number always has three digits.
std::uint32_t next_lpd_job_value(std::optional<std::uint32_t> stored);
// "042" for 1042.
std::string lpd_job_number_text(std::uint32_t value);

// The job numbers this process gives. One per process: a second one would give the numbers
// of the first again.
class LpdJobNumbers {
 public:
  // The next job number, stored before it is given; nothing when the product key cannot be
  // opened or written.
  std::optional<std::string> take();

 private:
  std::optional<std::uint32_t> last_;  // the last number given
  std::uint32_t left_in_block_ = 0;
};

}  // namespace jobwarden
