#include "platform/virtual/virtual_pc.h"

#include "platform/cpu/engines.h"

namespace pc {

namespace {

Machine virtual_machine(VirtualPcOptions& options, VirtualClock*& clock, ScriptKeys*& keys, CapturePrinter*& printer,
                        ProgramTable*& programs) {
  Machine m;
  auto c = std::make_unique<VirtualClock>();
  auto k = std::make_unique<ScriptKeys>();
  auto p = std::make_unique<CapturePrinter>();
  clock = c.get();
  keys = k.get();
  printer = p.get();
  m.clock = std::move(c);
  m.keys = std::move(k);
  m.printer = std::move(p);
  auto t = std::make_unique<ProgramTable>();
  programs = t.get();
  m.launcher = std::move(t);
  m.adapter = options.adapter;
  m.engine = options.engine ? options.engine : interpreter_engine();
  m.ems_kb = options.ems_kb;
  m.ems_pages_in_use = options.ems_pages_in_use;
  m.extended_kb = options.extended_kb;
  m.coprocessor_installed = options.coprocessor_installed;
  return m;
}

}  // namespace

VirtualPc::VirtualPc(VirtualPcOptions options) : pc_(virtual_machine(options, clock_, keys_, printer_, programs_)) {}

int VirtualPc::run(const ProgramMain& program, const Arguments& args, const std::vector<std::string>& environment) {
  return pc_.run(program, args, environment);
}

std::string VirtualPc::row(int r) const {
  const VideoAdapter& v = pc_.video();
  std::string text;
  for (int c = 0; c < v.columns(); ++c) text += static_cast<char>(v.cell(v.active_page(), r, c).ch);
  return text;
}

uint8_t VirtualPc::attr(int r, int c) const {
  const VideoAdapter& v = pc_.video();
  return v.cell(v.active_page(), r, c).attr;
}

CursorPos VirtualPc::cursor() const {
  const VideoAdapter& v = pc_.video();
  return v.cursor(v.active_page());
}

}  // namespace pc
