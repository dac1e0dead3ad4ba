#include "platform/storage/host_directory/host_directory_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/storage/host_directory/host_disk.h"
#include "platform/storage/host_directory/host_drive_layout.h"
#include "platform/storage/host_directory/host_file.h"
#include "platform/storage/host_directory/open_beneath.h"
#include "platform/storage/host_io/host_errors.h"

namespace pc {

namespace {

constexpr uint8_t READ_ONLY_ATTRIBUTE = 0x01;
constexpr uint8_t VOLUME_OR_DIRECTORY = 0x18;  // attributes create never makes

// A descriptor closed at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A part that openat takes as one entry of one directory and nothing else. Parsed DOS names
// always are; this guards the drive against any other source of names.
bool one_entry(const DosName& name) {
  const std::string& t = name.text;
  return !t.empty() && t != "." && t != ".." && t.find('/') == std::string::npos && t.find('\0') == std::string::npos;
}

// Every part of `path` a name of one entry: DOS's error 3 for any other.
DosStatus check_parts(const DosPathParts& path) {
  if (path.empty()) return error_status(dos_error::PATH_NOT_FOUND);
  for (const DosName& part : path) {
    if (!one_entry(part)) return error_status(dos_error::PATH_NOT_FOUND);
  }
  return {};
}

// The host entry of `directory` that DOS sees as `name`: the exact (upper-case) name when it is
// there, else the entry that sorts first among those whose DOS name is `name`.
std::optional<std::string> host_entry(int directory, const DosName& name) {
  if (!one_entry(name)) return std::nullopt;
  struct stat st {};
  if (fstatat(directory, name.text.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name.text;
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return std::nullopt;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return std::nullopt;
  }
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view host(entry->d_name);
    if (host == "." || host == "..") continue;
    const std::optional<DosName> dos = dos_name(host);
    if (dos && *dos == name && (!found || host < *found)) found = std::string(host);
  }
  closedir(dir);
  return found;
}

// A directory of the drive reached from its root: its descriptor (the root's own, or one that
// `owned` keeps open) and the host names that lead to it. A drive that confines its links
// opens every entry by that whole path from the root, beneath it (open_beneath.h), so that any
// link that would lead out of the drive or starts from "/" is refused (EXDEV); one that follows
// them opens each entry from its own directory.
struct DriveDirectory {
  int root = -1;
  bool confined = false;
  int fd = -1;
  Fd owned;
  std::string relative;  // "SUB/DIR"; empty at the root
};

int open_entry(const DriveDirectory& d, const std::string& name, int flags, mode_t mode) {
  if (!d.confined) return openat(d.fd, name.c_str(), flags, mode);
  return open_beneath(d.root, d.relative.empty() ? name : d.relative + "/" + name, flags, mode);
}

// The directory `parts` names. PATH_NOT_FOUND when one on the way is missing or no directory;
// a link out of a confined drive is ACCESS_DENIED.
DosStatus open_directory(int root, bool confined, std::span<const DosName> parts, DriveDirectory& d) {
  d.root = root;
  d.confined = confined;
  d.fd = root;
  for (const DosName& part : parts) {
    const std::optional<std::string> host = host_entry(d.fd, part);
    if (!host) return error_status(dos_error::PATH_NOT_FOUND);
    Fd next(open_entry(d, *host, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (next.get() < 0) {
      const DosStatus s = host_status(errno, HostTransfer::read);
      return s.critical || s.error == dos_error::ACCESS_DENIED ? s : error_status(dos_error::PATH_NOT_FOUND);
    }
    d.owned = std::move(next);
    d.fd = d.owned.get();
    d.relative += (d.relative.empty() ? "" : "/") + *host;
  }
  return {};
}

// The regular file `name` of `directory` opened with `flags`; a directory, a device or a pipe
// placed in the drive is refused, and opening never waits on one.
DosStatus open_regular(const DriveDirectory& directory, const std::string& name, int flags, mode_t mode,
                       HostTransfer transfer, Fd& out) {
  Fd fd(open_entry(directory, name, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, mode));
  if (fd.get() < 0) return host_status(errno, transfer);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return error_status(dos_error::ACCESS_DENIED);
  fcntl(fd.get(), F_SETFL, 0);  // clears O_NONBLOCK, the only status flag it had
  out = std::move(fd);
  return {};
}

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::read: return O_RDONLY;
    case OpenMode::write: return O_WRONLY;
    case OpenMode::read_write: return O_RDWR;
  }
  return O_RDONLY;
}

bool is_regular(int directory, const std::string& name) {
  struct stat st {};
  return fstatat(directory, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

HostDirectoryFileSystem::HostDirectoryFileSystem(const std::string& directory, SectorFileSettings sector_file,
                                                 Links links)
    : root_fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      confined_(links == Links::confined),
      sector_file_(std::move(sector_file)) {
  if (root_fd_ < 0)
    throw std::system_error(errno, std::generic_category(), "opening the drive's directory " + directory);
  if (char* absolute = realpath(directory.c_str(), nullptr)) {
    root_path_ = absolute;
    free(absolute);
  }
}

HostDirectoryFileSystem::~HostDirectoryFileSystem() { close(root_fd_); }

DosStatus HostDirectoryFileSystem::create(const DosPathParts& path, uint8_t attributes,
                                          std::unique_ptr<DriveFile>& file) {
  if (DosStatus s = check_parts(path); !s.ok()) return s;
  if (attributes & VOLUME_OR_DIRECTORY) return error_status(dos_error::ACCESS_DENIED);
  DriveDirectory directory;
  if (DosStatus s = open_directory(root_fd_, confined_, std::span(path).first(path.size() - 1), directory); !s.ok()) {
    return s;
  }
  Fd fd;
  if (const std::optional<std::string> existing = host_entry(directory.fd, path.back())) {
    // DOS's create empties a file that is there, under whatever case the host gave its name.
    if (!is_regular(directory.fd, *existing)) return error_status(dos_error::ACCESS_DENIED);
    if (DosStatus s = open_regular(directory, *existing, O_RDWR | O_TRUNC, 0, HostTransfer::write, fd); !s.ok()) {
      return s;
    }
  } else {
    const mode_t mode = (attributes & READ_ONLY_ATTRIBUTE) ? 0444 : 0666;
    if (DosStatus s =
            open_regular(directory, path.back().text, O_RDWR | O_CREAT | O_EXCL, mode, HostTransfer::write, fd);
        !s.ok()) {
      return s;
    }
  }
  file = std::make_unique<HostFile>(fd.release(), OpenMode::read_write, true);
  return {};
}

DosStatus HostDirectoryFileSystem::open(const DosPathParts& path, OpenMode mode, std::unique_ptr<DriveFile>& file) {
  if (DosStatus s = check_parts(path); !s.ok()) return s;
  DriveDirectory directory;
  if (DosStatus s = open_directory(root_fd_, confined_, std::span(path).first(path.size() - 1), directory); !s.ok()) {
    return s;
  }
  const HostTransfer transfer = mode == OpenMode::read ? HostTransfer::read : HostTransfer::write;
  Fd fd;
  // The exact upper-case name, when the host has it, is the one DOS sees: no need to list.
  DosStatus s = open_regular(directory, path.back().text, open_flags(mode), 0, transfer, fd);
  if (s.error == dos_error::FILE_NOT_FOUND && !s.critical) {
    const std::optional<std::string> existing = host_entry(directory.fd, path.back());
    if (!existing) return s;
    s = open_regular(directory, *existing, open_flags(mode), 0, transfer, fd);
  }
  if (!s.ok()) return s;
  file = std::make_unique<HostFile>(fd.release(), mode, false);
  return {};
}

DosStatus HostDirectoryFileSystem::remove(const DosPathParts& path) {
  if (DosStatus s = check_parts(path); !s.ok()) return s;
  DriveDirectory directory;
  if (DosStatus s = open_directory(root_fd_, confined_, std::span(path).first(path.size() - 1), directory); !s.ok()) {
    return s;
  }
  const std::optional<std::string> existing = host_entry(directory.fd, path.back());
  if (!existing) return error_status(dos_error::FILE_NOT_FOUND);
  struct stat st {};
  if (fstatat(directory.fd, existing->c_str(), &st, 0) != 0) {
    // A link the user left pointing at nothing: the link is what there is to delete.
    if (fstatat(directory.fd, existing->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return host_status(errno, HostTransfer::write);
    }
  }
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return error_status(dos_error::ACCESS_DENIED);
  if (unlinkat(directory.fd, existing->c_str(), 0) != 0) return host_status(errno, HostTransfer::write);
  return {};
}

bool HostDirectoryFileSystem::is_directory(const DosPathParts& path) {
  DriveDirectory directory;
  return open_directory(root_fd_, confined_, path, directory).ok();
}

// Each part is one existing entry of the directory before it, looked up as open_directory looks
// them up, so the joined names never leave the drive; on a confined drive the last one must
// also resolve within it.
std::optional<std::string> HostDirectoryFileSystem::host_path(const DosPathParts& path) {
  if (root_path_.empty()) return std::nullopt;
  std::string joined = root_path_ == "/" ? "" : root_path_;
  DriveDirectory directory;
  if (!path.empty() && !open_directory(root_fd_, confined_, std::span(path).first(path.size() - 1), directory).ok())
    return std::nullopt;
  if (!directory.relative.empty()) joined += "/" + directory.relative;
  if (!path.empty()) {
    const std::optional<std::string> host = host_entry(directory.fd, path.back());
    if (!host) return std::nullopt;
    if (confined_) {
      const Fd entry(open_entry(directory, *host, O_PATH | O_CLOEXEC, 0));
      if (entry.get() < 0) return std::nullopt;
    }
    joined += "/" + *host;
  }
  return joined.empty() ? "/" : joined;
}

FreeSpace HostDirectoryFileSystem::free_space() {
  // Free space is a count of bytes: it needs no sectors, so asking for it never makes the drive's
  // sector file. Until the sectors are open, they are taken to be of 512 bytes.
  const uint32_t sector_bytes = sectors_ ? sectors_->sector_bytes() : 512;
  struct statvfs vfs {};
  if (fstatvfs(root_fd_, &vfs) != 0) return {1, 0, static_cast<uint16_t>(sector_bytes), 0};
  return host_free_space(uint64_t{vfs.f_blocks} * vfs.f_frsize, uint64_t{vfs.f_bavail} * vfs.f_frsize, sector_bytes);
}

DriveGeometry HostDirectoryFileSystem::geometry() {
  const SectorDevice& view = sectors();
  struct statvfs vfs {};
  const uint64_t total = fstatvfs(root_fd_, &vfs) == 0 ? uint64_t{vfs.f_blocks} * vfs.f_frsize : 0;
  return host_drive_geometry(view.sector_count(), view.sector_bytes(),
                             host_cluster_sectors(total, view.sector_bytes()));
}

SectorDevice& HostDirectoryFileSystem::sectors() {
  if (!sectors_) sectors_ = open_host_disk_view(root_fd_, sector_file_);
  return *sectors_;
}

}  // namespace pc
