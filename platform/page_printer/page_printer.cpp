#include "platform/page_printer/page_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/helper_library.h"
#include "platform/page_printer/page_rendering.h"
#include "platform/page_printer/unknown_codes_note.h"

namespace pc {

namespace {

constexpr const char* OUTPUT_NAMES[] = {"pdf", "png"};  // by PagePrinter::Output

// Writes `bytes` as the whole of the file `path` (`shown` in a message); returns what went
// wrong, empty when nothing.
std::string write_file(const std::string& path, const std::string& shown, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot open " + shown + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      return "cannot write " + shown + ": " + std::strerror(error);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return "cannot write " + shown + ": " + std::strerror(errno);
  return {};
}

std::string make_directory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0755) == 0) return {};
  const int error = errno;
  struct stat st {};
  if (error == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  if (error == EEXIST) return "it is not a directory";
  return std::string("cannot make the directory: ") + std::strerror(error);
}

}  // namespace

PagePrinter::PagePrinter(Output output, std::string target, PaperKind paper)
    : output_(output), target_(std::move(target)), interpreter_(paper) {}

PagePrinter::~PagePrinter() { finish(); }

uint8_t PagePrinter::write(uint8_t byte) {
  interpreter_.feed(byte);
  return printer_status::READY;
}

uint8_t PagePrinter::initialise() {
  interpreter_.reset();
  return printer_status::READY;
}

std::string PagePrinter::write_document() {
  if (!interpreter_.received_anything()) return {};
  const PageRendering* rendering = nullptr;
  try {
    rendering = &helper_library<PageRendering>(PAGES_HELPER_LIBRARY, PAGES_HELPER_ENTRY);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  if (std::string problem = rendering->font_problem(); !problem.empty()) return problem;
  PrintedDocument document = interpreter_.finish();
  for (Page& page : unknown_codes_note(document)) document.pages.push_back(std::move(page));
  std::string bytes;
  std::string error;
  if (output_ == Output::pdf) {
    if (!rendering->pdf(document.pages, document.paper, bytes, error)) return error;
    return write_file(target_, "it", bytes);
  }
  if (std::string problem = make_directory(target_); !problem.empty()) return problem;
  for (size_t i = 0; i < document.pages.size(); ++i) {
    if (!rendering->png(document.pages[i], document.paper, bytes, error)) return error;
    char name[32];
    std::snprintf(name, sizeof name, "page-%04zu.png", i + 1);
    if (std::string problem = write_file(target_ + "/" + name, name, bytes); !problem.empty()) return problem;
  }
  return {};
}

std::string PagePrinter::finish() {
  if (finished_) return error_;
  finished_ = true;
  if (const std::string problem = write_document(); !problem.empty())
    error_ = printer_error(std::string(OUTPUT_NAMES[static_cast<int>(output_)]) + ":" + target_, problem);
  return error_;
}

}  // namespace pc
