// Disk images made by the host's FAT tools in a test's own temporary directory, and those tools
// (mtools, fsck.fat) as the independent reader and checker of what our file system wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/dos_path.h"
#include "platform/storage/drive_file_system.h"
#include "platform/storage/fat/fat_file_system.h"
#include "tests/support/temp_dir.h"

namespace test {

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and error together
};
CommandResult run_command(const std::string& command);

std::vector<uint8_t> read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
// Bytes that differ from place to place, so that a misplaced sector shows.
std::vector<uint8_t> pattern(size_t size, uint32_t seed);

// An image made by `mkfs.fat -C <image> <options>` (options such as "360" or "-F 16 16384").
class FatImage {
 public:
  explicit FatImage(const std::string& mkfs_options);
  const std::filesystem::path& image() const { return image_; }
  const TempDir& dir() const { return dir_; }

  std::unique_ptr<pc::FatFileSystem> mount(bool read_only = false) const;
  // An mtools command (mdir, mcopy, mmd, mattrib, ...) with `-i <image>` after its name.
  CommandResult mtools(const std::string& tool, const std::string& arguments) const;
  // The file's bytes as mtools reads them; none when mtools cannot.
  std::optional<std::vector<uint8_t>> mtools_read(const std::string& dos_path) const;
  void mtools_write(const std::string& dos_path, const std::vector<uint8_t>& bytes) const;
  // fsck.fat -n: its report when it finds anything to repair, empty when the file system is whole.
  std::string fsck_problems() const;

 private:
  TempDir dir_;
  std::filesystem::path image_;
};

// The parts of a path from the root, as DOS would resolve it.
pc::DosPathParts dos_parts(std::string_view path);

// A file of `fs` made or opened, with a test failure naming the path and DOS's error when it
// cannot be; null then.
std::unique_ptr<pc::DriveFile> create_file(pc::DriveFileSystem& fs, const std::string& path);
std::unique_ptr<pc::DriveFile> open_file(pc::DriveFileSystem& fs, const std::string& path, pc::OpenMode mode);

// Writes `bytes` through `file` in pieces of `piece` bytes; the bytes moved in all.
size_t write_in_pieces(pc::DriveFile& file, const std::vector<uint8_t>& bytes, size_t piece);
// Reads the rest of `file` in pieces of `piece` bytes.
std::vector<uint8_t> read_in_pieces(pc::DriveFile& file, size_t piece);

}  // namespace test
