/*
 * Keeps a per-user registry of windows as "win-" files in the user's runtime folder. Each file
 * records the process id, the thread id, the inode of that thread's queue endpoint, the class and
 * the title. WindowRegistration writes its file through a temporary name and a rename, and unlinks
 * it when destroyed in the creating process. find_window and the broadcasts scan the folder
 * through live_registrations, which decodes each file, keeps those whose endpoint still has the
 * recorded inode and is alive, deletes the rest and sorts by file name. Broadcasts then post each
 * message once per process.
 */
#include "platform/ipc/window_registry.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/ipc/datagram_socket.h"
#include "platform/ipc/runtime_folder.h"

namespace platform::ipc {
namespace {

// Files not starting with exactly this line are skipped and left in place.
constexpr std::string_view kHeader = "pellanor-window 1\n";
// Upper limit for the class and for the title, each.
constexpr std::size_t kMaxText = 4096;
// Read cap: room for both texts, the header and the id line.
constexpr std::size_t kMaxFile = 3 * kMaxText;

// One decoded file. file_name orders the results.
struct Registration {
  std::string file_name;
  pid_t pid = 0;
  pid_t tid = 0;
  std::uint64_t queue_inode = 0;
  std::string class_name;
  std::string title;
};

// File content: the header line, "<pid> <tid> <queue inode>\n", then class NUL title NUL.
std::string encode(pid_t pid, pid_t tid, std::uint64_t inode, std::string_view class_name, std::string_view title) {
  std::string out(kHeader);
  out += std::to_string(pid) + " " + std::to_string(tid) + " " + std::to_string(inode) + "\n";
  out.append(class_name);
  out += '\0';
  out.append(title);
  out += '\0';
  return out;
}

template <typename T>
bool parse_number(std::string_view text, T& value) {
  // Succeeds only when the whole text is consumed, so "", "12x" and " 12" fail.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

std::optional<Registration> decode(std::string file_name, std::string_view data) {
  if (!data.starts_with(kHeader)) return std::nullopt;
  data.remove_prefix(kHeader.size());
  auto line_end = data.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  std::string_view ids = data.substr(0, line_end);
  data.remove_prefix(line_end + 1);
  Registration r;
  r.file_name = std::move(file_name);
  auto first = ids.find(' ');
  // When there is no first space, searching from npos yields npos and the record is rejected.
  auto second = ids.find(' ', first == std::string_view::npos ? first : first + 1);
  // For "100 101 7": first is 3 and second is 7, giving the pid "100", the tid substr(4, 3) =
  // "101" and the inode substr(8) = "7". Ids of zero or less are rejected.
  if (second == std::string_view::npos || !parse_number(ids.substr(0, first), r.pid) ||
      !parse_number(ids.substr(first + 1, second - first - 1), r.tid) ||
      !parse_number(ids.substr(second + 1), r.queue_inode) || r.pid <= 0 || r.tid <= 0)
    return std::nullopt;
  auto class_end = data.find('\0');
  if (class_end == std::string_view::npos) return std::nullopt;
  auto title_end = data.find('\0', class_end + 1);
  // The title's NUL must be the last byte, so trailing data rejects the file.
  if (title_end == std::string_view::npos || title_end + 1 != data.size()) return std::nullopt;
  r.class_name = data.substr(0, class_end);
  r.title = data.substr(class_end + 1, title_end - class_end - 1);
  return r;
}

std::optional<std::string> read_small_file(int folder_fd, const char* name) {
  // O_NOFOLLOW refuses a symbolic link under the name. O_NONBLOCK keeps the open from blocking on
  // a FIFO.
  files::UniqueFd fd(::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::nullopt;
  // One byte beyond the cap: a buffer that fills means the file is over the cap, and it is
  // rejected below.
  std::string data(kMaxFile + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    ssize_t got = ::read(fd.get(), data.data() + size, data.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
    if (size == data.size()) break;
  }
  fd.reset();
  if (size > kMaxFile) return std::nullopt;
  data.resize(size);
  return data;
}

// A registration is live only while the endpoint for its tid exists with the recorded inode, so a
// later queue reusing that thread id does not inherit it, and endpoint_alive agrees.
bool queue_alive(const RuntimeFolder& folder, const Registration& r) {
  const std::string endpoint = queue_endpoint_name(r.tid);
  struct stat info {};
  if (::fstatat(folder.fd(), endpoint.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_ino != r.queue_inode)
    return false;
  return endpoint_alive(folder, endpoint);
}

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The live registrations of the folder, in file-name order; leftovers of dead queues removed.
std::vector<Registration> live_registrations(const RuntimeFolder& folder) {
  std::vector<Registration> live;
  // A separate descriptor for "." is used because closedir closes the one fdopendir took, leaving
  // folder.fd() open.
  files::UniqueFd scan_fd(::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!scan_fd) return live;
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(scan_fd.get()));
  if (!dir) return live;
  // Released only after fdopendir succeeded, so the descriptor is closed exactly once.
  scan_fd.release();  // the folder stream owns it now
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (!name.starts_with("win-")) continue;
    auto data = read_small_file(folder.fd(), name.c_str());
    if (!data) continue;
    auto registration = decode(name, *data);
    if (!registration) continue;  // not ours to judge: leave it
    if (queue_alive(folder, *registration))
      live.push_back(std::move(*registration));
    else
      ::unlinkat(folder.fd(), name.c_str(), 0);
  }
  // Sorting makes find_window's choice and the broadcast order independent of readdir order.
  std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.file_name < b.file_name; });
  return live;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Folds only ASCII letters. Other bytes must match exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Accepts an empty text. create checks for an empty class separately.
bool valid_text(std::string_view text) { return text.size() <= kMaxText && text.find('\0') == std::string_view::npos; }

// Writes the registration under a temporary name and renames it, so a search never reads a
// half-written file.
std::error_code write_registration(const RuntimeFolder& folder, pid_t tid, const std::string& content,
                                   std::string& final_name) {
  // mkostemp replaces XXXXXX with a unique suffix. The ".tmp-" prefix keeps the scan, which wants
  // "win-", from reading the file.
  std::string temp = folder.path() + "/.tmp-win-" + std::to_string(tid) + "-XXXXXX";
  files::UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return {errno, std::system_category()};
  bool written = ::write(fd.get(), content.data(), content.size()) == static_cast<ssize_t>(content.size());
  fd.reset();
  // rfind('/') + 1 lands on the dot and 5 more skip ".tmp-", so ".tmp-win-101-ab12Cd" becomes
  // "win-101-ab12Cd".
  final_name = folder.path() + "/" + temp.substr(temp.rfind('/') + 6);  // drop ".tmp-"
  if (!written || ::rename(temp.c_str(), final_name.c_str()) != 0) {
    // After a short write errno need not describe it, so EIO is reported.
    std::error_code ec(written ? errno : EIO, std::system_category());
    ::unlink(temp.c_str());
    return ec;
  }
  return {};
}

}  // namespace

std::optional<WindowRegistration> WindowRegistration::create(const MessageQueue& queue, std::string_view class_name,
                                                             std::string_view title, std::error_code& ec) {
  ec.clear();
  if (class_name.empty() || !valid_text(class_name) || !valid_text(title) || queue.thread_id() <= 0) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  auto folder = RuntimeFolder::open(::geteuid(), false, ec);
  if (!folder) return std::nullopt;
  struct stat info {};
  // The thread's queue endpoint must already exist. Its inode is recorded so a search can tell it
  // from a later endpoint with the same thread id.
  if (::fstatat(folder->fd(), queue_endpoint_name(queue.thread_id()).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  std::string path;
  ec = write_registration(*folder, queue.thread_id(),
                          encode(::getpid(), queue.thread_id(), info.st_ino, class_name, title), path);
  if (ec) return std::nullopt;
  WindowRegistration registration(std::move(path), queue.thread_id());
  // Only this process will unlink the file, as remove checks.
  registration.owner_pid_ = ::getpid();
  return registration;
}

// The source is left empty, so its destructor unlinks nothing.
WindowRegistration::WindowRegistration(WindowRegistration&& other) noexcept
    : path_(std::move(other.path_)),
      thread_id_(std::exchange(other.thread_id_, 0)),
      owner_pid_(std::exchange(other.owner_pid_, 0)) {
  other.path_.clear();
}

WindowRegistration& WindowRegistration::operator=(WindowRegistration&& other) noexcept {
  if (this != &other) {
    // The file this object held is removed before it takes over the other's.
    remove();
    path_ = std::exchange(other.path_, {});
    thread_id_ = std::exchange(other.thread_id_, 0);
    owner_pid_ = std::exchange(other.owner_pid_, 0);
  }
  return *this;
}

WindowRegistration::~WindowRegistration() { remove(); }

void WindowRegistration::remove() {
  // A forked child inherits the object but not the window.
  if (!path_.empty() && owner_pid_ == ::getpid()) ::unlink(path_.c_str());
  // Cleared in every case, so a second remove does nothing.
  path_.clear();
}

// Returns the thread id of the first live registration in file-name order that matches. An empty
// class or title matches anything, and the user defaults to the effective uid.
std::optional<pid_t> find_window(std::string_view class_name, std::string_view title, std::optional<uid_t> user) {
  std::error_code ec;
  auto folder = RuntimeFolder::open(user.value_or(::geteuid()), false, ec);
  if (!folder) return std::nullopt;
  for (const auto& r : live_registrations(*folder)) {
    if ((class_name.empty() || equal_ignoring_case(class_name, r.class_name)) &&
        (title.empty() || equal_ignoring_case(title, r.title)))
      return r.tid;
  }
  return std::nullopt;
}

std::size_t broadcast_message(std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam,
                              std::optional<uid_t> user) {
  const PostedMessage posted{message, wparam, lparam};
  return broadcast_messages(std::span(&posted, 1), user);
}

std::size_t broadcast_messages(std::span<const PostedMessage> messages, std::optional<uid_t> user) {
  // No messages means no folder access, and 0 is returned.
  if (messages.empty()) return 0;
  std::error_code ec;
  const uid_t target = user.value_or(::geteuid());
  auto folder = RuntimeFolder::open(target, false, ec);
  if (!folder) return 0;
  const std::vector<Registration> live = live_registrations(*folder);
  std::set<pid_t> reached_any;
  // Each message as broadcast_message posts it alone: once to each process, through the first
  // of its windows that takes it.
  for (const PostedMessage& posted : messages) {
    std::set<pid_t> reached;
    for (const auto& r : live) {
      // If posting through one window of a process fails, its next window is tried. Once one post
      // succeeds, the rest of that process's windows are skipped.
      if (reached.contains(r.pid)) continue;
      // post_thread_message returns an error code, so false means the post succeeded.
      if (!post_thread_message(*folder, r.tid, posted.message, posted.wparam, posted.lparam)) reached.insert(r.pid);
    }
    reached_any.insert(reached.begin(), reached.end());
  }
  // Counts distinct processes reached by at least one message.
  return reached_any.size();
}

}  // namespace platform::ipc
