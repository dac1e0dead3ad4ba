#include "platform/pc.h"

#include <time.h>

#include <algorithm>
#include <stdexcept>

#include "platform/bios/bios_at_services.h"
#include "platform/bios/bios_services.h"
#include "platform/bios/service_stubs.h"
#include "platform/devices/ems_services.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_program.h"
#include "platform/dos/dos_services.h"

namespace pc {

namespace {

int64_t monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

constexpr int64_t FRAME_US = 1'000'000 / 30;

// The 16-bit thunk through which C++ code calls an interrupt handler that a program installed:
// PUSHF; CALL FAR [CS:THUNK_TARGET]; RET. The handler's IRET comes back to the RET.
constexpr uint16_t THUNK_IP = 0x0400;
constexpr uint16_t THUNK_TARGET = 0x0410;
constexpr uint16_t THUNK_RETURN_IP = 0x0420;
constexpr uint8_t INTERRUPT_THUNK[] = {0x9C, 0x2E, 0xFF, 0x1E, THUNK_TARGET & 0xFF, THUNK_TARGET >> 8, 0xC3};

}  // namespace

Pc::Pc(Machine machine)
    : memory_(machine.memory ? std::move(machine.memory) : std::make_unique<Memory>()),
      clock_(std::move(machine.clock)),
      keys_(std::move(machine.keys)),
      printer_(std::move(machine.printer)),
      frontend_(machine.frontend ? std::move(machine.frontend) : std::make_unique<NoFrontend>()),
      redirected_stdout_fd_(machine.redirected_stdout_fd) {
  if (!clock_) clock_ = std::make_unique<HostClock>();
  if (!printer_) printer_ = std::make_unique<CapturePrinter>();
  if (!machine.engine) throw std::invalid_argument("a PC needs a processor engine");
  keyboard_.set_source(keys_.get());
  launcher_ = std::move(machine.launcher);
  if (machine.ems_kb / 16 != 0) {
    ems_ = std::make_unique<EmsBoard>(*memory_, static_cast<uint16_t>(std::min<uint32_t>(machine.ems_kb / 16, 0xFFFF)),
                                      static_cast<uint16_t>(std::min<uint32_t>(machine.ems_pages_in_use, 0xFFFF)));
  }
  extended_memory_ = std::make_unique<ExtendedMemory>(machine.extended_kb);
  if (machine.parent_psp) {
    // A child program's process: the parent's memory is set up and its screen stays.
    dos_.current_psp = *machine.parent_psp;
    video_ = std::make_unique<VideoAdapter>(*memory_, machine.adapter, false);
  } else {
    install_bios();
    video_ = std::make_unique<VideoAdapter>(*memory_, machine.adapter);
    if (machine.adapter == AdapterType::monochrome) bios_set_monochrome_equipment(*this);
    bios_set_coprocessor_equipment(*this, machine.coprocessor_installed);
  }
  engine_ = machine.engine(*memory_, *this);
}

Pc::~Pc() = default;

// The interrupt table points every vector at its service stub in the BIOS segment; the BIOS data
// area says what is installed.
void Pc::install_bios() {
  install_service_stubs(*memory_);
  memory_->write_bytes(Memory::linear(BIOS_SEGMENT, THUNK_IP), INTERRUPT_THUNK);
  bios_initialise_data_area(*this);
  DosMemory(*memory_).format(FIRST_MCB_SEGMENT, CONVENTIONAL_END);
}

int Pc::run(const ProgramMain& program, const Arguments& args, const std::vector<std::string>& environment) {
  return run_loaded(program, args, dos_create_program(*this, args, environment));
}

int Pc::run_loaded(const ProgramMain& program, const Arguments& args, const ProgramImage& image) {
  const uint16_t parent_psp = dos_.current_psp;
  const uint16_t parent_data = data_segment_;
  const uint16_t parent_sp = sp_;
  dos_.current_psp = image.psp;
  data_segment_ = image.data_segment;
  sp_ = image.stack_top;
  dos_.console_column = 0;
  int status = 0;
  try {
    status = program(*this, args) & 0xFF;
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  DosMemory(*memory_).free_owned_by(image.psp);
  dos_.current_psp = parent_psp;
  data_segment_ = parent_data;
  sp_ = parent_sp;
  present(true);
  if (parent_psp == 0) frontend_->finish(*video_);
  return status;
}

void Pc::terminate(uint8_t status) { throw ProgramExit{status}; }

void Pc::interrupt(uint8_t vector, Regs& regs) {
  const FarPtr handler = memory_->read_far(4u * vector);
  if (handler == FarPtr{BIOS_SEGMENT, static_cast<uint16_t>(4 * vector)}) {
    service_interrupt(vector, regs);
  } else {
    call_vector(handler, regs);
  }
}

void Pc::call_vector(FarPtr handler, Regs& regs) {
  memory_->write_far(Memory::linear(BIOS_SEGMENT, THUNK_TARGET), handler);
  const uint16_t cs = regs.cs;
  const uint16_t ip = regs.ip;
  regs.cs = BIOS_SEGMENT;
  engine_->call(regs, THUNK_IP, THUNK_RETURN_IP);
  regs.cs = cs;
  regs.ip = ip;
}

void Pc::service_interrupt(uint8_t vector, Regs& regs) {
  switch (vector) {
    case 0x05: bios_print_screen(*this, regs); break;
    case 0x10: bios_video(*this, regs); break;
    case 0x11: bios_equipment(*this, regs); break;
    case 0x12: bios_memory_size(*this, regs); break;
    case 0x15: bios_at_services(*this, regs); break;
    case 0x16: bios_keyboard(*this, regs); break;
    case 0x1A: bios_time(*this, regs); break;
    case 0x20: terminate(0); break;
    case 0x21: dos_service(*this, regs); break;
    case 0x23: dos_default_break(*this, regs); break;
    case 0x67: ems_services(*this, regs); break;
    default: break;  // unhandled: the stub's IRET returns at once, as an empty BIOS vector does
  }
  present();
}

Regs Pc::program_regs() const {
  Regs r;
  r.cs = dos_.current_psp;
  r.ds = r.es = r.ss = data_segment_;
  r.sp = sp_;
  return r;
}

CodeSegment Pc::load_code(std::span<const uint8_t> blob) {
  const size_t bytes = blob.size() + 16 + 16;  // the engine's return area, aligned after the code
  if (bytes > 0xFFF0) throw std::length_error("a code blob must fit one segment");
  const AllocResult block = DosMemory(*memory_).allocate(static_cast<uint16_t>((bytes + 15) / 16), dos_.current_psp);
  if (block.segment == 0) throw std::runtime_error("no conventional memory left for 16-bit code");
  memory_->write_bytes(Memory::linear(block.segment, 0), blob);
  return CodeSegment{block.segment, static_cast<uint16_t>((blob.size() + 15) & ~size_t{15})};
}

void Pc::call(const CodeSegment& code, uint16_t entry, Regs& regs) {
  regs.cs = code.segment;
  engine_->call(regs, entry, code.return_ip);
}

void Pc::present(bool force) {
  const int64_t now = monotonic_us();
  // Programs may write the video memory directly, so every frame goes to the frontend, which
  // compares the cells with what it last drew and sends only the changes.
  if (!force && now - last_present_us_ < FRAME_US) return;
  last_present_us_ = now;
  frontend_->present(*video_);
}

StackFrame::StackFrame(Pc& pc, uint16_t bytes) : pc_(pc), saved_sp_(pc.stack_pointer()) {
  const uint16_t sp = static_cast<uint16_t>((saved_sp_ - bytes) & ~1u);
  pc_.set_stack_pointer(sp);
  address_ = FarPtr{pc_.data_segment(), sp};
}

StackFrame::~StackFrame() { pc_.set_stack_pointer(saved_sp_); }

}  // namespace pc
