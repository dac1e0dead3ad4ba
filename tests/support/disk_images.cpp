#include "tests/support/disk_images.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/storage/sectors/image_sectors.h"

namespace test {

CommandResult run_command(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed;
  for (uint8_t& b : bytes) {
    state = state * 214013 + 2531011;
    b = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

FatImage::FatImage(const std::string& mkfs_options) : image_(dir_.path() / "disk.img") {
  const CommandResult made = run_command("mkfs.fat -C " + image_.string() + " " + mkfs_options);
  if (made.status != 0) throw std::runtime_error("mkfs.fat failed: " + made.output);
}

std::unique_ptr<pc::FatFileSystem> FatImage::mount(bool read_only) const {
  std::string error;
  std::unique_ptr<pc::ImageSectors> device = pc::ImageSectors::open(image_.string(), read_only, error);
  if (!device) throw std::runtime_error(error);
  auto fs = pc::FatFileSystem::mount(
      std::move(device),
      [] {
        return pc::FatStamp{0x5A21, 0x6000};
      },
      error);  // 2025-01-01 12:00
  if (!fs) throw std::runtime_error(error);
  return fs;
}

CommandResult FatImage::mtools(const std::string& tool, const std::string& arguments) const {
  return run_command("MTOOLS_SKIP_CHECK=1 " + tool + " -i " + image_.string() + " " + arguments);
}

std::optional<std::vector<uint8_t>> FatImage::mtools_read(const std::string& dos_path) const {
  const std::filesystem::path out = dir_.path() / "mtools.out";
  std::filesystem::remove(out);
  if (mtools("mcopy", "-n '::" + dos_path + "' " + out.string()).status != 0) return std::nullopt;
  return read_bytes(out);
}

void FatImage::mtools_write(const std::string& dos_path, const std::vector<uint8_t>& bytes) const {
  const std::filesystem::path in = dir_.path() / "mtools.in";
  write_bytes(in, bytes);
  const CommandResult copied = mtools("mcopy", "-o " + in.string() + " '::" + dos_path + "'");
  if (copied.status != 0) throw std::runtime_error("mcopy failed: " + copied.output);
}

std::string FatImage::fsck_problems() const {
  const CommandResult checked = run_command("fsck.fat -n " + image_.string());
  return checked.status == 0 ? std::string{} : checked.output;
}

pc::DosPathParts dos_parts(std::string_view path) {
  const std::optional<pc::ParsedPath> parsed = pc::parse_dos_path(path, {});
  if (!parsed) throw std::runtime_error("not a DOS path: " + std::string(path));
  return parsed->parts;
}

std::unique_ptr<pc::DriveFile> create_file(pc::DriveFileSystem& fs, const std::string& path) {
  std::unique_ptr<pc::DriveFile> file;
  const pc::DosStatus status = fs.create(dos_parts(path), 0, file);
  EXPECT_TRUE(status.ok()) << path << ": error " << status.error;
  return file;
}

std::unique_ptr<pc::DriveFile> open_file(pc::DriveFileSystem& fs, const std::string& path, pc::OpenMode mode) {
  std::unique_ptr<pc::DriveFile> file;
  const pc::DosStatus status = fs.open(dos_parts(path), mode, file);
  EXPECT_TRUE(status.ok()) << path << ": error " << status.error;
  return file;
}

size_t write_in_pieces(pc::DriveFile& file, const std::vector<uint8_t>& bytes, size_t piece) {
  size_t total = 0;
  while (total < bytes.size()) {
    const size_t n = std::min(piece, bytes.size() - total);
    uint16_t done = 0;
    const pc::DosStatus status = file.write({bytes.data() + total, n}, done);
    EXPECT_TRUE(status.ok());
    total += done;
    if (done < n) break;
  }
  return total;
}

std::vector<uint8_t> read_in_pieces(pc::DriveFile& file, size_t piece) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> buffer(piece);
  for (;;) {
    uint16_t done = 0;
    EXPECT_TRUE(file.read(buffer, done).ok());
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + done);
    if (done < piece) return bytes;
  }
}

}  // namespace test
