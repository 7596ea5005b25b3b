#include "platform/files/tree_removal.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/error_text.h"
#include "platform/files/unique_fd.h"

namespace platform::files {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::error_code last_error() { return {errno, std::generic_category()}; }

// Where a folder lies: its file system, and the mount when the kernel tells it, so that a bind
// mount of the same file system counts as another place too.
struct Place {
  dev_t device = 0;
  std::optional<std::uint64_t> mount;
  bool operator==(const Place&) const = default;
};

std::optional<Place> place_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  Place place{info.st_dev, std::nullopt};
#ifdef STATX_MNT_ID
  struct statx extended {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &extended) == 0 && (extended.stx_mask & STATX_MNT_ID))
    place.mount = extended.stx_mnt_id;
#endif
  return place;
}

bool is_file_system_root(int fd) {
  struct stat folder {
  }, root{};
  return ::fstat(fd, &folder) == 0 && ::stat("/", &root) == 0 && folder.st_dev == root.st_dev &&
         folder.st_ino == root.st_ino;
}

void note_problem(RemovalReport& report, const std::string& path, int error) {
  if (report.left++ == 0)
    report.first_problem = path + ": " + system_error_text(error).value_or("error " + std::to_string(error));
}

// A folder that stayed only because something in it stayed is not counted again.
bool kept_by_content(int error, const RemovalReport& report, std::size_t left_before) {
  return (error == ENOTEMPTY || error == EEXIST) && report.left > left_before;
}

// One folder of the walk: its descriptor, its entries and how far they are done.
struct Level {
  UniqueFd fd;
  std::string name;  // in the folder above
  std::string path;  // for messages
  std::vector<std::string> entries;
  std::size_t next = 0;
  std::size_t left_before = 0;  // report.left when the folder was entered
};

class TreeWalk {
 public:
  TreeWalk(RemovalReport& report, Place place) : report_(report), place_(place) {}

  // Removes everything below the folder `fd`; the folder itself stays.
  void empty(UniqueFd fd, const std::string& path) {
    std::vector<Level> stack;
    stack.push_back(enter(std::move(fd), "", path));
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next < level.entries.size()) {
        const std::string& name = level.entries[level.next++];
        if (auto below = remove_or_open(level, name)) stack.push_back(std::move(*below));
        continue;
      }
      Level done = std::move(stack.back());
      stack.pop_back();
      if (!stack.empty()) remove_folder(stack.back(), done);
    }
  }

  void problem(const std::string& path, int error) { note_problem(report_, path, error); }

 private:
  Level enter(UniqueFd fd, std::string name, std::string path) {
    Level level{std::move(fd), std::move(name), std::move(path), {}, 0, report_.left};
    level.entries = list(level);
    return level;
  }

  // The names in the folder. A listing that fails ends there: what was read is removed, the
  // rest stays and is reported, and no entry is ever read twice.
  std::vector<std::string> list(const Level& level) {
    std::vector<std::string> names;
    UniqueFd copy(::fcntl(level.fd.get(), F_DUPFD_CLOEXEC, 0));
    DIR* dir = copy ? ::fdopendir(copy.get()) : nullptr;
    if (!dir) {
      problem(level.path, errno);
      return names;
    }
    copy.release();
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (!entry) {
        if (errno != 0) problem(level.path, errno);
        break;
      }
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
  }

  // A folder of the same place is opened to be walked; everything else is unlinked as it is.
  std::optional<Level> remove_or_open(const Level& level, const std::string& name) {
    const std::string path = level.path + "/" + name;
    struct stat info {};
    if (::fstatat(level.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) problem(path, errno);
      return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
      UniqueFd below(::openat(level.fd.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
      if (below) {
        if (place_of(below.get()) == place_) return enter(std::move(below), name, path);
        problem(path, EXDEV);
        return std::nullopt;
      }
      // Swapped for a link or a file since it was looked at: unlinked below like one.
      if (errno != ELOOP && errno != ENOTDIR) {
        if (errno != ENOENT) problem(path, errno);
        return std::nullopt;
      }
    }
    if (::unlinkat(level.fd.get(), name.c_str(), 0) != 0 && errno != ENOENT) problem(path, errno);
    return std::nullopt;
  }

  void remove_folder(const Level& parent, const Level& done) {
    if (::unlinkat(parent.fd.get(), done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return;
    if (!kept_by_content(errno, report_, done.left_before)) problem(done.path, errno);
  }

  RemovalReport& report_;
  Place place_;
};

// Empties the folder behind `fd` when it is not the file system's root.
std::error_code empty_folder(UniqueFd fd, const std::string& path, RemovalReport& report) {
  if (is_file_system_root(fd.get())) return std::make_error_code(std::errc::invalid_argument);
  auto place = place_of(fd.get());
  if (!place) return last_error();
  TreeWalk(report, *place).empty(std::move(fd), path);
  return {};
}

// The folder above the last name, and that name; nothing for a path that names no removable
// folder ("", relative, the root) or holds a "..": taken by the text, ".." may name another
// folder than the kernel would reach through a link, and a removal must not guess.
std::optional<std::pair<std::filesystem::path, std::string>> split(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return std::nullopt;
  for (const auto& part : folder)
    if (part == "..") return std::nullopt;
  std::filesystem::path normal = folder.lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();
  if (normal == normal.root_path()) return std::nullopt;
  return std::make_pair(normal.parent_path(), normal.filename().string());
}

// The folder at the absolute path `folder`, opened only to be passed through, one name at a
// time from the file system's root with no link followed: a link anywhere on the way is refused
// (too_many_symbolic_link_levels), for whoever may write to a folder above could otherwise send
// the removal elsewhere.
std::error_code open_without_links(const std::filesystem::path& folder, UniqueFd& opened) {
  constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd at(::open("/", kPassFlags));
  if (!at) return last_error();
  for (const auto& part : folder.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    UniqueFd next(::openat(at.get(), name.c_str(), kPassFlags));
    if (!next) {
      const int error = errno;
      struct stat info {};
      if (error == ENOTDIR && ::fstatat(at.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode))
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
      return {error, std::generic_category()};
    }
    at = std::move(next);
  }
  opened = std::move(at);
  return {};
}

bool link_of_trusted_owner(const struct stat& info) { return info.st_uid == 0 || info.st_uid == ::geteuid(); }

// A link at the top goes as a link; asked to, one of a trusted owner that leads to a folder
// has that folder emptied first.
std::error_code remove_top_link(int parent, const std::string& name, const std::string& path, bool empty_target,
                                RemovalReport& report) {
  if (empty_target) {
    UniqueFd target(::openat(parent, name.c_str(), kFolderFlags));
    if (!target && errno != ENOENT && errno != ENOTDIR) return last_error();
    if (target)
      if (std::error_code ec = empty_folder(std::move(target), path, report)) return ec;
  }
  if (::unlinkat(parent, name.c_str(), 0) != 0) return last_error();
  return {};
}

}  // namespace

std::error_code remove_folder_tree(const std::filesystem::path& folder, RemovalReport& report, TopLink top_link) {
  auto parts = split(folder);
  if (!parts) return std::make_error_code(std::errc::invalid_argument);
  const auto& [above, name] = *parts;
  const std::string path = (above / name).string();
  // Only passed through, not listed: the folder above may be one its user can only enter.
  UniqueFd parent;
  if (std::error_code ec = open_without_links(above, parent)) return ec;
  struct stat info {};
  if (::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return last_error();

  if (S_ISLNK(info.st_mode))
    return remove_top_link(parent.get(), name, path, top_link == TopLink::EmptyTarget && link_of_trusted_owner(info),
                           report);
  if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);

  UniqueFd top(::openat(parent.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
  if (!top) return last_error();
  const std::size_t left_before = report.left;
  if (std::error_code ec = empty_folder(std::move(top), path, report)) return ec;
  if (::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0 && !kept_by_content(errno, report, left_before))
    note_problem(report, path, errno);
  return {};
}

}  // namespace platform::files
