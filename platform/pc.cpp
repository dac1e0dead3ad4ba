#include "platform/pc.h"

#include <algorithm>
#include <stdexcept>

#include "platform/bios/bios_data_area.h"
#include "platform/bios/service_stubs.h"
#include "platform/code_pages.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_program.h"
#include "platform/frontend/display.h"
#include "platform/results/results_channel.h"
#include "platform/service_table.h"

namespace pc {

namespace {

// The 16-bit thunk through which C++ code calls an interrupt handler that a program installed:
// PUSHF; CALL FAR [CS:THUNK_TARGET]; RET. The handler's IRET comes back to the RET.
constexpr uint16_t THUNK_IP = 0x0400;
constexpr uint16_t THUNK_TARGET = 0x0410;
constexpr uint16_t THUNK_RETURN_IP = 0x0420;
constexpr uint8_t INTERRUPT_THUNK[] = {0x9C, 0x2E, 0xFF, 0x1E, THUNK_TARGET & 0xFF, THUNK_TARGET >> 8, 0xC3};

}  // namespace

Pc::Pc(Machine machine) : machine_(std::move(machine)) {
  if (!machine_.memory || !machine_.clock || !machine_.video || !machine_.extended_memory || !machine_.printer ||
      !machine_.processor.engine) {
    throw std::invalid_argument(
        "a PC needs memory, a clock, a video adapter, extended memory (of 0K or more), a "
        "printer and a processor engine");
  }
  if (!machine_.frontend) machine_.frontend = std::make_unique<NoFrontend>();
  keyboard_.set_source(machine_.keys.get());
  if (machine_.parent_psp) {
    dos_.current_psp = *machine_.parent_psp;  // a child program's process: the parent's PC runs
  } else {
    power_on();
  }
  engine_ = machine_.processor.engine(*machine_.memory, *this);
  // The areas of the PC's own that 16-bit code reaches by segment: the BIOS's stubs and thunk,
  // its data area and the video memory.
  for (const uint16_t segment : {BIOS_SEGMENT, bda::SEGMENT, machine_.video->segment()}) {
    engine_->prepare_segment(segment);
  }
  display_ = std::make_unique<Display>(*machine_.video, *machine_.frontend);
}

Pc::~Pc() = default;

// What the PC's power-on leaves: every vector at its service stub in the BIOS segment, the BIOS
// data area saying what is installed, the adapter in its start-up mode, and DOS's memory free.
void Pc::power_on() {
  Memory& memory = *machine_.memory;
  install_service_stubs(memory);
  memory.write_bytes(Memory::linear(BIOS_SEGMENT, THUNK_IP), INTERRUPT_THUNK);
  const bool monochrome = machine_.video->type() == AdapterType::monochrome;
  bios_initialise_data_area(memory, monochrome, machine_.processor.coprocessor_installed);
  machine_.video->set_mode(monochrome ? 7 : 3);
  DosMemory(memory).format(FIRST_MCB_SEGMENT, CONVENTIONAL_END);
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
  engine_->prepare_segment(image.psp);
  engine_->prepare_segment(image.data_segment);
  dos_.console_column = 0;
  // DOS gives the parent back its break and critical-error vectors when the child ends.
  const FarPtr parent_break = memory().read_far(4u * 0x23);
  const FarPtr parent_critical_error = memory().read_far(4u * 0x24);
  int status = 0;
  try {
    status = program(*this, args) & 0xFF;
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  dos_close_program_files(*this, image.psp);
  if (results() != nullptr) results()->flush();  // the program's lines, as its files are closed
  memory().write_far(4u * 0x23, parent_break);
  memory().write_far(4u * 0x24, parent_critical_error);
  std::erase_if(program_handlers_, [&](const ProgramHandler& h) { return h.owner_psp == image.psp; });
  DosMemory(memory()).free_owned_by(image.psp);
  dos_.current_psp = parent_psp;
  data_segment_ = parent_data;
  sp_ = parent_sp;
  if (parent_psp == 0) {
    display_->finish();
  } else {
    present(true);
  }
  return status;
}

void Pc::terminate(uint8_t status) { throw ProgramExit{status}; }

void Pc::call_installed(FarPtr handler, Regs& regs) {
  for (const ProgramHandler& h : program_handlers_) {
    if (h.address == handler) {
      // A copy: the handler may end the program, which forgets its handlers.
      const std::function<void(Regs&)> call = h.handler;
      return call(regs);
    }
  }
  call_vector(handler, regs);
}

FarPtr Pc::program_handler(std::function<void(Regs&)> handler) {
  // The stub does what an empty BIOS vector does for 16-bit code that reaches it: returns.
  constexpr uint8_t IRET_STUB[] = {0xCF};
  const CodeSegment code = load_code(IRET_STUB);
  const FarPtr address{code.segment, 0};
  program_handlers_.push_back({address, dos_.current_psp, std::move(handler)});
  return address;
}

void Pc::call_vector(FarPtr handler, Regs& regs) {
  memory().write_far(Memory::linear(BIOS_SEGMENT, THUNK_TARGET), handler);
  const uint16_t cs = regs.cs;
  const uint16_t ip = regs.ip;
  regs.cs = BIOS_SEGMENT;
  engine_->call(regs, THUNK_IP, THUNK_RETURN_IP);
  regs.cs = cs;
  regs.ip = ip;
}

void Pc::service_interrupt(uint8_t vector, Regs& regs) {
  if (const ServiceHandler service = service_for(vector)) service(*this, regs);
}

CodeSegment Pc::load_code(std::span<const uint8_t> blob) {
  const size_t bytes = blob.size() + 16 + 16;  // the engine's return area, aligned after the code
  if (bytes > 0xFFF0) throw std::length_error("a code blob must fit one segment");
  // Whole pages of its own with its MCB (code_pages.h), so the next block's MCB starts the next page.
  const size_t pages = (16 + bytes + CODE_PAGE_BYTES - 1) / CODE_PAGE_BYTES;
  const auto paragraphs = static_cast<uint16_t>(pages * CODE_PAGE_PARAGRAPHS - 1);
  const AllocResult block = DosMemory(memory()).allocate_aligned(paragraphs, dos_.current_psp, CODE_PAGE_PARAGRAPHS);
  if (block.segment == 0) throw std::runtime_error("no conventional memory left for 16-bit code");
  memory().write_bytes(Memory::linear(block.segment, 0), blob);
  engine_->prepare_segment(block.segment);
  return CodeSegment{block.segment, static_cast<uint16_t>((blob.size() + 15) & ~size_t{15})};
}

void Pc::call(const CodeSegment& code, uint16_t entry, Regs& regs) {
  memory().make_resident();  // 16-bit code may be timed by its own clock reads
  regs.cs = code.segment;
  engine_->call(regs, entry, code.return_ip);
}

void Pc::present(bool force) {
  if (force) {
    display_->present_now();
  } else {
    display_->present_soon();
  }
}

StackFrame::StackFrame(Pc& pc, uint16_t bytes) : pc_(pc), saved_sp_(pc.stack_pointer()) {
  const uint16_t sp = static_cast<uint16_t>((saved_sp_ - bytes) & ~1u);
  pc_.set_stack_pointer(sp);
  address_ = FarPtr{pc_.data_segment(), sp};
}

StackFrame::~StackFrame() { pc_.set_stack_pointer(saved_sp_); }

}  // namespace pc
