#include "services/text_file.h"

#include "platform/pc.h"
#include "services/failure.h"

namespace services {

namespace {

constexpr uint8_t OPEN = 0x3D, CLOSE = 0x3E, READ = 0x3F;  // INT 21h
constexpr uint16_t CHUNK_BYTES = 512;
constexpr char END_OF_FILE_MARK = 0x1A;  // Ctrl-Z ends a DOS text file

}  // namespace

TextFile::TextFile(pc::Pc& pc, std::string_view name) : pc_(pc), name_(name) {
  pc::StackFrame path(pc_, static_cast<uint16_t>(name.size() + 1));
  for (size_t i = 0; i < name.size(); ++i)
    pc_.memory().write8(path.linear() + static_cast<uint32_t>(i), static_cast<uint8_t>(name[i]));
  pc_.memory().write8(path.linear() + static_cast<uint32_t>(name.size()), 0);
  pc::Regs r = pc_.program_regs();
  r.ax = OPEN << 8;  // AL 0: for reading
  r.ds = path.address().segment;
  r.dx = path.address().offset;
  pc_.interrupt(0x21, r);
  if (r.carry() || name.find('\0') != std::string_view::npos) end_program(pc_, "File not found: " + name_);
  handle_ = r.ax;
  open_ = true;
}

TextFile::~TextFile() {
  if (open_) close();
}

bool TextFile::fill() {
  if (file_ended_ || !open_) return false;
  pc::StackFrame chunk(pc_, CHUNK_BYTES);
  pc::Regs r = pc_.program_regs();
  r.set_ah(READ);
  r.bx = handle_;
  r.cx = CHUNK_BYTES;
  r.ds = chunk.address().segment;
  r.dx = chunk.address().offset;
  pc_.interrupt(0x21, r);
  if (r.carry()) end_program(pc_, "Cannot read " + name_);
  buffer_.erase(0, next_);
  next_ = 0;
  for (uint16_t i = 0; i < r.ax; ++i) {
    const char c = static_cast<char>(pc_.memory().read8(chunk.linear() + i));
    if (c == END_OF_FILE_MARK) {
      file_ended_ = true;
      break;
    }
    buffer_ += c;
  }
  if (r.ax == 0) file_ended_ = true;
  return r.ax != 0;
}

bool TextFile::at_end() {
  while (next_ >= buffer_.size()) {
    if (!fill()) return true;
  }
  return false;
}

std::string TextFile::read_line() {
  if (at_end()) end_program(pc_, "Input past end of " + name_);
  for (;;) {
    const size_t lf = buffer_.find('\n', next_);
    if (lf != std::string::npos) {
      std::string line = buffer_.substr(next_, lf - next_);
      next_ = lf + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (!fill()) {
      std::string line = buffer_.substr(next_);
      next_ = buffer_.size();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
  }
}

void TextFile::close() {
  if (!open_) return;
  pc::Regs r = pc_.program_regs();
  r.set_ah(CLOSE);
  r.bx = handle_;
  pc_.interrupt(0x21, r);
  open_ = false;
}

}  // namespace services
