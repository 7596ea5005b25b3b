#pragma once
// LPD job numbers: the last one used is kept as LPDJobNum (1001 to 1999) under the product
// key of the user's hive; each LPD session takes the next, and the job number is its last
// three digits, 001 to 999. They are taken where the store makes its calls (through the
// store's call_ahead and at_end), so that the main thread never writes the hive itself.
//
// The count is the user's own: another user of the machine counts from the same start and may
// hold a number at a server that keeps its jobs. A server refuses a job whose file names it
// holds already; the number after a refusal is taken a random step of 100 to 300 further on,
// so that the user's numbers go on apart from the ones that collided.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jobwarden {

// The value that follows the stored one (nothing stored: 1000). Always 1001 to 1999, so the
// job number always has three digits.
std::uint32_t next_lpd_job_value(std::optional<std::uint32_t> stored);
// The value before `value` (1001 to 1999, wrapping): the one after it is `value` again.
std::uint32_t previous_lpd_job_value(std::uint32_t value);
// "042" for 1042.
std::string lpd_job_number_text(std::uint32_t value);

// The job numbers this process gives. One per process: a second one would give the numbers
// of the first again. Virtual so that a test can count what is taken.
class LpdJobNumbers {
 public:
  virtual ~LpdJobNumbers() = default;
  // The next `count` job numbers, stored with one write before they are given; none when the
  // product key cannot be opened or written. With `jump`, the first of them is a random
  // step of 100 to 300 past the last one taken (round the range) and the others follow it.
  virtual std::vector<std::string> take(std::size_t count, bool jump);
  // The last `unused` numbers taken were never given to a session: they go back, so that the
  // next process goes on after the last number given, unless another process took numbers
  // since. Without it each start would use up what it took ahead, and the range would wrap
  // while a server still holds the jobs of the earlier starts.
  virtual void give_back(std::size_t unused);

 private:
  std::optional<std::uint32_t> stored_;  // what LPDJobNum holds since this process last wrote it
};

}  // namespace jobwarden
