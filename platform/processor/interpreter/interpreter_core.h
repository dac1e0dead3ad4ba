// The inside of the interpreter: the register file, instruction fetch, operand decoding and the
// execution units. The members are defined across the interpreter_*.cpp files by concept; the
// accessors that every instruction uses are inline here.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/memory.h"
#include "platform/processor/interpreter/interpreter.h"
#include "platform/processor/interpreter/interpreter_alu.h"
#include "platform/processor/interpreter/interpreter_models.h"
#include "platform/processor/timing/cycle_timing.h"
#include "platform/processor/timing/timed_block.h"

namespace pc {

static_assert(std::endian::native == std::endian::little, "byte registers alias the halves of word registers");

// Register numbers as the ModR/M byte and the opcodes encode them.
enum WordReg : uint8_t { AX, CX, DX, BX, SP, BP, SI, DI };
enum SegReg : uint8_t { ES, CS, SS, DS };

// A decoded ModR/M operand: a register (mod 3) or memory at base:offset, where base is the
// linear address of the segment that the addressing mode or a prefix selects.
struct Operand {
  uint8_t modrm;
  uint8_t mod;
  uint8_t reg;  // the middle field: a register or an opcode extension
  uint8_t rm;
  uint8_t segment;  // SegReg of a memory operand
  uint16_t offset;
  uint32_t base;
  bool is_register() const { return mod == 3; }
};

class InterpreterCore {
 public:
  InterpreterCore(Memory& memory, InterruptSink& sink, CpuModel model);

  // At one place in a page of its own (interpreter.cpp says why).
  static void* operator new(size_t bytes);
  static void operator delete(void* core);

  void call(Regs& regs, uint16_t entry, uint16_t return_ip);

  const ModelTraits& traits() const { return traits_; }
  uint64_t instructions() const { return instructions_; }
  uint64_t string_elements() const { return string_elements_; }
  void reset_counters() { instructions_ = string_elements_ = 0; }
  uint64_t steps() const { return steps_base_ + static_cast<uint64_t>(reload_ - budget_); }

  void set_io_ports(IoPorts* ports) { ports_ = ports; }
  void set_coprocessor(Coprocessor* coprocessor) { coprocessor_ = coprocessor; }
  void set_irq_source(IrqSource source, uint32_t poll_interval_steps);
  uint16_t msw() const { return msw_; }
  void set_msw(uint16_t msw) { msw_ = msw; }

  void set_timing(const MachineTiming* timing);
  uint64_t cycles() const { return static_cast<uint64_t>(half_cycles_) / 2; }
  uint64_t untimed_escapes() const { return untimed_escapes_; }

 private:
  // --- registers (interpreter.cpp) ---
  Regs registers() const;
  void set_registers(const Regs& r);
  uint16_t normalized_flags(uint16_t f) const {
    return static_cast<uint16_t>((f & traits_.flags_writable) | traits_.flags_fixed_ones);
  }
  void set_flags(uint16_t f);

  uint16_t& reg16(unsigned r) { return reg_[r]; }
  // AL, CL, DL, BL, AH, CH, DH, BH: the low and high bytes of the first four word registers.
  uint8_t& reg8(unsigned r) { return reinterpret_cast<uint8_t*>(reg_.data())[((r & 3) << 1) | (r >> 2)]; }
  template <typename T>
  T& reg(unsigned r) {
    if constexpr (sizeof(T) == 1) {
      return reg8(r);
    } else {
      return reg16(r);
    }
  }
  uint32_t segment_base(unsigned s) const { return uint32_t{sreg_[s]} << 4; }
  void load_segment(unsigned s, uint16_t value);
  void load_cs(uint16_t value) {
    sreg_[CS] = value;
    cs_base_ = uint32_t{value} << 4;
    window_base_ = cs_base_ - watched_behind_;
    live_code_ = mem_ + cs_base_;
    code_ = live_code_;
  }
  // Every control transfer refetches: the prefetch queue is flushed.
  void jump_near(uint16_t target) {
    ip_ = target;
    code_ = live_code_;
  }
  void jump_far(uint16_t segment, uint16_t offset) {
    load_cs(segment);
    ip_ = offset;
  }
  bool flag_set(uint16_t f) const { return (flags_ & f) != 0; }
  void set_flag(uint16_t f, bool on) { flags_ = static_cast<uint16_t>(on ? (flags_ | f) : (flags_ & ~f)); }

  // --- instruction fetch ---
  uint8_t fetch8() { return code_[ip_++]; }
  uint16_t fetch16() {
    const uint16_t lo = code_[ip_];
    const uint16_t hi = code_[static_cast<uint16_t>(ip_ + 1)];
    ip_ = static_cast<uint16_t>(ip_ + 2);
    return static_cast<uint16_t>(lo | (hi << 8));
  }
  template <typename T>
  T fetch() {
    if constexpr (sizeof(T) == 1) {
      return fetch8();
    } else {
      return fetch16();
    }
  }

  // --- memory: offsets wrap within the segment ---
  uint8_t read8(uint32_t base, uint16_t offset) const { return mem_[base + offset]; }
  uint16_t read16(uint32_t base, uint16_t offset) const {
    if (offset == 0xFFFF) [[unlikely]]
      return static_cast<uint16_t>(mem_[base + 0xFFFF] | (mem_[base] << 8));
    uint16_t v;
    std::memcpy(&v, mem_ + base + offset, 2);
    return v;
  }
  // A write that lands in the bytes already fetched ahead of the next instruction is not seen by
  // the instruction stream (interpreter_prefetch.cpp keeps the fetched copy). With cycle timing the
  // window reaches as far as a block of instructions does, ahead and behind, so that a block that
  // writes over its own code stops there (queued_write).
  bool in_prefetch_window(uint32_t linear) const { return linear - window_base_ - ip_ < watched_bytes_; }
  void write8(uint32_t base, uint16_t offset, uint8_t v) {
    const uint32_t linear = base + offset;
    if (in_prefetch_window(linear)) [[unlikely]] {
      queued_write(linear, v);
      return;
    }
    mem_[linear] = v;
  }
  void write16(uint32_t base, uint16_t offset, uint16_t v) {
    const uint32_t linear = base + offset;
    if (offset == 0xFFFF || in_prefetch_window(linear) || in_prefetch_window(linear + 1)) [[unlikely]] {
      write8(base, offset, static_cast<uint8_t>(v));
      write8(base, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
      return;
    }
    std::memcpy(mem_ + linear, &v, 2);
  }
  template <typename T>
  T read(uint32_t base, uint16_t offset) const {
    if constexpr (sizeof(T) == 1) {
      return read8(base, offset);
    } else {
      return read16(base, offset);
    }
  }
  template <typename T>
  void write(uint32_t base, uint16_t offset, T v) {
    if constexpr (sizeof(T) == 1) {
      write8(base, offset, v);
    } else {
      write16(base, offset, v);
    }
  }

  // --- stack ---
  void push16(uint16_t v) {
    reg_[SP] = static_cast<uint16_t>(reg_[SP] - 2);
    write16(segment_base(SS), reg_[SP], v);
  }
  uint16_t pop16() {
    const uint16_t v = read16(segment_base(SS), reg_[SP]);
    reg_[SP] = static_cast<uint16_t>(reg_[SP] + 2);
    return v;
  }

  // --- operand decoding ---
  // The segment a string source, XLAT or a direct address uses: DS unless a prefix says otherwise.
  unsigned data_segment() const { return seg_override_ >= 0 ? static_cast<unsigned>(seg_override_) : unsigned{DS}; }
  [[gnu::always_inline]] Operand decode_modrm() {
    Operand o;
    o.modrm = fetch8();
    o.mod = o.modrm >> 6;
    o.reg = (o.modrm >> 3) & 7;
    o.rm = o.modrm & 7;
    if (o.mod == 3) return o;
    unsigned segment = DS;
    uint16_t offset = 0;
    switch (o.rm) {
      case 0: offset = static_cast<uint16_t>(reg_[BX] + reg_[SI]); break;
      case 1: offset = static_cast<uint16_t>(reg_[BX] + reg_[DI]); break;
      case 2: offset = static_cast<uint16_t>(reg_[BP] + reg_[SI]), segment = SS; break;
      case 3: offset = static_cast<uint16_t>(reg_[BP] + reg_[DI]), segment = SS; break;
      case 4: offset = reg_[SI]; break;
      case 5: offset = reg_[DI]; break;
      case 6:
        if (o.mod == 0) {
          offset = fetch16();
        } else {
          offset = reg_[BP];
          segment = SS;
        }
        break;
      case 7: offset = reg_[BX]; break;
    }
    if (o.mod == 1) {
      offset = static_cast<uint16_t>(offset + static_cast<int8_t>(fetch8()));
    } else if (o.mod == 2) {
      offset = static_cast<uint16_t>(offset + fetch16());
    }
    if (seg_override_ >= 0) segment = static_cast<unsigned>(seg_override_);
    o.segment = static_cast<uint8_t>(segment);
    o.offset = offset;
    o.base = segment_base(segment);
    return o;
  }
  template <typename T>
  T read_rm(const Operand& o) {
    if (o.is_register()) return reg<T>(o.rm);
    return read<T>(o.base, o.offset);
  }
  template <typename T>
  void write_rm(const Operand& o, T v) {
    if (o.is_register()) {
      reg<T>(o.rm) = v;
    } else {
      write<T>(o.base, o.offset, v);
    }
  }
  // The second word of a memory operand (far pointers, BOUND).
  uint16_t read_rm_high(const Operand& o) const { return read16(o.base, static_cast<uint16_t>(o.offset + 2)); }

  // --- the run loop and the instruction set (interpreter_execute.cpp) ---
  // Timed (a reference machine's cycles) or not, the same loop and decoder: the timed one looks
  // each instruction's form up as it decodes it and charges it once it has run.
  void run();
  template <bool TIMED>
  void run_loop();
  template <bool TIMED>
  void execute();
  // The same, inlined into the run loop: no call and no saving of registers between instructions.
  template <bool TIMED>
  [[gnu::always_inline]] inline void execute_inline();
  bool condition(unsigned cc) const;
  void jump_short_if(bool taken) {
    const auto displacement = static_cast<int8_t>(fetch8());
    if (taken) jump_near(static_cast<uint16_t>(ip_ + displacement));
  }
  template <alu::Op OP, typename T>
  [[gnu::always_inline]] inline void arith_rm_reg();
  template <alu::Op OP, typename T>
  [[gnu::always_inline]] inline void arith_reg_rm();
  template <alu::Op OP, typename T>
  [[gnu::always_inline]] inline void arith_acc_imm();
  void push_sp();
  void pop_segment(unsigned s);
  void mov_segment_from(const Operand& o);
  void mov_segment_to(const Operand& o);
  void load_far_pointer(unsigned s);
  void lea();

  // --- opcode groups (interpreter_groups.cpp) ---
  template <typename T>
  void group_immediate(bool sign_extended_byte);
  template <typename T>
  void group_shift(unsigned count_source);
  template <typename T>
  void group_unary();
  void group_incdec_byte();
  void group_word();
  void pop_rm();
  template <typename T>
  void mov_rm_imm();
  unsigned shift_count(unsigned count) const { return traits_.masks_shift_count ? (count & 31) : count; }

  // --- multiply, divide and decimal adjust (interpreter_arith.cpp) ---
  template <typename T>
  void multiply(T operand, bool is_signed);
  template <typename T>
  void divide(T operand, bool is_signed);
  void set_product_flags(bool upper_half_significant, uint16_t low_half_szp);
  void divide_error();
  void daa();
  void das();
  void aaa();
  void aas();
  void aam(uint8_t base);
  void aad(uint8_t base);

  // --- string instructions (interpreter_strings.cpp) ---
  void string_instruction(uint8_t opcode);
  template <typename T>
  bool string_element(uint8_t opcode);
  bool string_interrupted();
  // Up to `limit` elements of a repeated instruction at once (interpreter_bulk_strings.cpp); 0
  // where the next element must go the slow way. `stopped`: a CMPS or SCAS ended on its condition.
  template <typename T>
  uint32_t string_in_bulk(uint8_t opcode, uint32_t limit, bool& stopped);
  bool touches_prefetch_window(uint32_t low, uint32_t count) const;

  // --- port I/O ---
  uint8_t port_in8(uint16_t port) { return ports_ != nullptr ? ports_->read_port(port) : 0xFF; }
  void port_out8(uint16_t port, uint8_t v) {
    if (ports_ != nullptr) ports_->write_port(port, v);
  }
  template <typename T>
  T port_in(uint16_t port) {
    if constexpr (sizeof(T) == 1) {
      return port_in8(port);
    } else {
      const uint8_t lo = port_in8(port);
      return static_cast<uint16_t>(lo | (port_in8(static_cast<uint16_t>(port + 1)) << 8));
    }
  }
  template <typename T>
  void port_out(uint16_t port, T v) {
    port_out8(port, static_cast<uint8_t>(v));
    if constexpr (sizeof(T) == 2) port_out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(v >> 8));
  }

  // --- interrupts and the BIOS service stubs (interpreter_interrupts.cpp) ---
  void interrupt(uint8_t vector, uint16_t return_ip);
  void fault(uint8_t vector);
  bool is_service_stub(uint8_t vector, uint16_t segment, uint16_t offset) const;
  void service(uint8_t vector);
  void halt();
  void iret();
  void idle_until_interrupt(uint16_t resume_ip);
  bool idle_step(uint16_t resume_ip);
  bool interruptible() const { return irq_source_ && flag_set(flag::IF); }
  // How long HLT or WAIT may idle before a processor that nothing wakes is reported as hung.
  static constexpr uint64_t HUNG_AFTER_IDLE_STEPS = uint64_t{1} << 36;

  // --- coprocessor (interpreter_escape.cpp) ---
  void escape(uint8_t opcode);
  void wait();

  // --- 80186 to 80386 additions (interpreter_extensions.cpp) ---
  void invalid_opcode();
  [[noreturn]] void unsupported(const char* what) const;
  void extension_60_6f(uint8_t opcode);
  void two_byte_opcode();
  void operand_size_prefix();
  void pusha();
  void popa();
  void bound();
  void imul_immediate(bool byte_immediate);
  void enter();
  void leave();

  // --- events between instructions (interpreter_events.cpp) ---
  void handle_events();
  void commit_steps() {
    steps_base_ += static_cast<uint64_t>(reload_ - budget_);
    reload_ = budget_;
  }
  void set_budget(int64_t steps) {
    commit_steps();
    reload_ = budget_ = steps;
  }
  void request_event_check() { set_budget(0); }
  int64_t normal_budget() const;
  int poll_irq();

  // --- cycle timing (interpreter_timing.h, interpreter_timing.cpp) ---
  // An instruction form as the timing sees it, by its opcode and the byte after it (the ModR/M
  // byte, where it has one): its machine's cycles in half clocks and its length. The forms are
  // the same wherever the bytes are, so a table of them is filled as they are first met.
  struct alignas(16) TimedForm {
    // What the instruction pointer has moved by when it ran as nothing but its bytes and needs no
    // work after it: its length, or 10000h (beyond any move) for the kinds that need work after.
    uint32_t fast_length = 0;
    int16_t needed_half = 0;      // the fetch of its bytes
    int16_t wait_half = 0;        // how much of that fetch it waits for before it starts
    int16_t run_half = 0;         // its clocks
    int16_t bus_half = 0;         // the clocks of its own memory and stack transfers, which hold the bus
    int16_t stayed_run_half = 0;  // a conditional jump's, not taken (its transfers stay within them)
    uint8_t length = 0;           // bytes; with its prefixes once decoded
    uint8_t flags = 0;            // the TIMED_* bits
  };
  static_assert(sizeof(TimedForm) == 16);
  // Work before it runs: cycles that depend on the operands (a shift's count, a multiplier, a
  // quotient, a string's addresses) or on the operand's address (a word at an odd address), and
  // a form not yet filled from the machine's table (TIMED_UNFILLED).
  static constexpr uint8_t TIMED_BEFORE = 0x01;
  // Work after it has run: a REP's elements, a coprocessor instruction (TIMED_AFTER); a
  // conditional jump that has not moved, which is not taken unless to the next instruction
  // (TIMED_AFTER_IF_STAYED: its stayed_ cycles). A control transfer refetches wherever it lands
  // (TIMED_REFETCH).
  static constexpr uint8_t TIMED_AFTER = 0x02;
  static constexpr uint8_t TIMED_AFTER_IF_STAYED = 0x04;
  static constexpr uint8_t TIMED_REFETCH = 0x08;
  static constexpr uint8_t TIMED_STRING = 0x10;
  static constexpr uint8_t TIMED_UNFILLED = 0x20;
  // With TIMED_BEFORE: a multiply, a divide or a shift by a count, whose loop the execution unit
  // runs with the bus free, so the refresh is charged after it as after any instruction that is
  // not plain (another with a word that may be odd leaves it to the line's end).
  static constexpr uint8_t TIMED_EU_LOOP = 0x40;
  static constexpr uint8_t TIMED_SLOW_AFTER = TIMED_AFTER | TIMED_AFTER_IF_STAYED | TIMED_REFETCH;
  [[gnu::always_inline]] inline const TimedForm* timed_form(uint8_t op, bool prefixed, TimedForm& own);
  [[gnu::always_inline]] inline void charge_timed(const TimedForm* form);
  const TimedForm* timed_form_slow(uint8_t op, uint8_t next, unsigned prefixes, TimedForm& own);
  void finish_form(TimedForm& form, uint8_t op) const;
  void wait_for_fetch_cycle(TimedForm& form, uint8_t op, uint8_t next, unsigned length) const;
  void preempt_fetch(TimedForm& form, uint8_t op, uint8_t next) const;
  void charge_timed_slow(TimedForm form, bool moved);
  void charge_interrupt_entry();
  void fill_timed_form(uint8_t op, uint8_t next);
  const FormTiming& form_of(uint8_t op, uint8_t next) const;
  unsigned form_cycles(uint8_t op, uint8_t next, uint32_t& clocks, uint32_t& bus) const;
  void before_timed(TimedForm& form, uint8_t op, uint8_t next, unsigned prefixes);
  bool after_timed(TimedForm& form, uint8_t op, bool moved);
  uint32_t operand_clocks(uint8_t op, uint8_t next, uint16_t next_ip, uint32_t& odd) const;
  uint32_t data_dependent_clocks(const FormTiming& form, uint8_t op, uint8_t modrm, uint16_t modrm_ip) const;
  uint32_t odd_word_clocks(const FormTiming& form, uint8_t op, uint8_t modrm, uint16_t next_ip) const;
  uint8_t odd_string_clocks(const FormTiming& form, uint8_t op) const;
  uint8_t video_string_clocks(const FormTiming& form, uint8_t op) const;
  uint16_t peek_operand(uint8_t modrm, uint16_t displacement_ip, bool word) const;
  uint16_t peek_offset(uint8_t modrm, uint16_t displacement_ip, unsigned& segment) const;
  void charge_string_so_far();
  void pass_idle_time(uint64_t half);
  void skip_refresh_periods();
  [[gnu::always_inline]] inline int64_t word_end_wait(uint32_t end) const;
  [[gnu::always_inline]] inline void charge(int64_t needed_half, int64_t wait_half, int64_t run_half, int64_t bus_half);
  bool ends_line() const;
  [[gnu::always_inline]] inline void charge_transfer(int64_t needed_half, int64_t wait_half, int64_t run_half,
                                                     int64_t bus_half);
  [[gnu::always_inline]] inline void advance(int64_t needed_half, int64_t wait_half, int64_t run_half,
                                             int64_t bus_half);
  [[gnu::always_inline]] inline void refresh();
  [[gnu::always_inline]] inline int64_t refreshed(int64_t clock, int64_t queue_empty);
  [[gnu::always_inline]] inline int64_t refreshed_after_transfer(int64_t end, int64_t run_half, int64_t queue_empty);
  bool conditional_taken(uint8_t opcode, uint16_t cx_before) const;

  // --- straight runs of instructions timed as one (interpreter_timed_run.h runs them,
  // interpreter_timed_blocks.h and .cpp make and charge them) ---
  [[gnu::noinline]] inline bool run_timed_blocks();
  [[gnu::always_inline]] inline bool run_timed_block();
  [[gnu::always_inline]] inline bool run_block_instructions(const TimedBlock& block, const TimedBlockGuards& guards,
                                                            const uint8_t* code, uint32_t linear);
  [[gnu::always_inline]] inline void charge_block(const TimedBlock& block, uint32_t end);
  void build_timed_block(TimedBlock& block, uint32_t linear);
  bool guards_hold(const TimedBlock& block, const TimedBlockGuards& guards);
  unsigned offset_parity(uint8_t modrm, uint8_t displacement_low) const;
  static unsigned block_writes(const uint8_t* at);
  unsigned guard_reads(const FormTiming& form, const uint8_t* at) const;
  bool blockable(uint8_t op, uint8_t next) const;
  const TimedForm* block_form(const uint8_t* at, TimedForm& own);
  const TimedForm& filled_form(uint8_t op, uint8_t next);
  void charge_block_cut_short(const TimedBlock& block, const uint8_t* code, uint32_t linear, unsigned ran);
  void charge_operands_ending(const TimedBlock& block, uint32_t linear, uint32_t clocks, uint32_t odd, bool eu_loop);
  [[gnu::always_inline]] inline void charge_first_line(const TimedBlock& block);
  unsigned counted_rounds(int64_t spare, unsigned count, int64_t round) const;

  // --- the prefetch queue (interpreter_prefetch.cpp) ---
  void queued_write(uint32_t linear, uint8_t v);
  void update_prefetch_queue();
  void refresh_shadow();
  bool is_stale(uint16_t offset) const;

  uint8_t* const mem_;
  InterruptSink& sink_;
  const ModelTraits traits_;

  std::array<uint16_t, 8> reg_{};
  std::array<uint16_t, 4> sreg_{};
  uint16_t ip_ = 0;
  uint16_t flags_ = 0x0002;
  uint32_t cs_base_ = 0;
  uint32_t window_base_ = 0;
  const uint8_t* live_code_ = nullptr;  // the code segment in memory
  const uint8_t* code_ = nullptr;       // where instructions are fetched from: live_code_ or shadow_

  // The instruction being executed.
  uint16_t insn_ip_ = 0;         // its first byte, prefixes included
  uint16_t last_prefix_ip_ = 0;  // its last prefix
  int8_t seg_override_ = -1;
  uint8_t rep_ = 0;  // F2h, F3h or 0

  // Where the current `call` ends.
  struct StopPoint {
    uint16_t cs = 0;
    uint16_t ip = 0;
    uint16_t sp = 0;
    uint32_t linear = 0;  // of CS:IP
  };
  StopPoint stop_;

  // Events are checked when the budget of steps runs out; `reload_` is what it was set to.
  int64_t budget_ = 0;
  int64_t reload_ = 0;
  uint64_t steps_base_ = 0;
  uint64_t instructions_ = 0;
  uint64_t string_elements_ = 0;
  bool inhibit_interrupts_ = false;  // after MOV SS, POP SS and STI: none before the next instruction
  bool trace_armed_ = false;         // TF was set as the instruction began
  int pending_irq_ = -1;             // acknowledged while a repeated string instruction ran

  IoPorts* ports_ = nullptr;
  Coprocessor* coprocessor_ = nullptr;
  IrqSource irq_source_;
  uint32_t poll_interval_ = 256;
  // The prefetch window (in_prefetch_window): `watched_bytes_` from `watched_behind_` before the
  // instruction pointer, whose segment's base less `watched_behind_` is `window_base_`.
  unsigned watched_bytes_ = traits_.queue_bytes;
  unsigned watched_behind_ = 0;
  uint16_t msw_ = 0;

  // Cycle timing: off (nullptr) unless a reference machine is modelled. Times are in half clocks
  // so that the 80286's 1.5 clocks a byte of fetch stay whole.
  const MachineTiming* timing_ = nullptr;
  int64_t half_cycles_ = 0;
  int64_t queue_empty_half_ = 0;  // the clock at which the queue was empty (see charge)
  int64_t next_refresh_half_ = 0;
  uint64_t untimed_escapes_ = 0;
  int64_t queue_half_ = 0;  // the queue's bytes in half clocks of fetch
  int64_t refresh_period_half_ = 0;
  int64_t refresh_half_ = 0;                  // the bus time one refresh takes
  std::unique_ptr<TimedForm[]> timed_forms_;  // by opcode * 256 + the next byte
  std::array<int64_t, 2> refetched_half_{};   // fetch work after a control transfer, by the target's low bit
  // On a 16-bit bus, the fetch of the byte that comes in one word with an instruction's last byte
  // at an even address (word_end_wait); 0 on the 8088's bus of bytes.
  int64_t word_fetch_half_ = 0;
  // What a control transfer that waited for its own bytes waits more, on average, for the bus
  // cycle under way before its target's fetch (charge_transfer); 0 on the 8088, whose measured
  // jumps leave no room for it beyond their published times.
  int64_t transfer_cycle_wait_half_ = 0;
  std::unique_ptr<TimedBlock[]> timed_blocks_;              // TimedBlock::SLOTS, by the slot of their first byte
  std::unique_ptr<TimedBlockGuards[]> timed_block_guards_;  // the guards of the block in each slot
  // Of the running string instruction: CX as it began, its form, REP's clocks before the elements
  // and what odd addresses add to each element, so that the elements of a long REP are charged
  // while it runs, before the interrupt source is asked.
  uint16_t timed_cx_ = 0;
  const FormTiming* timed_string_ = nullptr;
  uint32_t timed_string_base_ = 0;  // REP's clocks before the elements, its prefixes' included
  uint8_t timed_odd_element_ = 0;
  int16_t timed_string_fetch_half_ = 0;    // the fetch of its bytes
  int16_t timed_string_wait_half_ = 0;     // and how much of it it waits for
  int64_t timed_string_refresh_owed_ = 0;  // the refresh's hold on its elements, times the period
  bool timed_string_begun_ = false;        // its first elements, with the fetch and REP's clocks, are charged

  // The prefetch queue's copy of the code segment, used only while it holds bytes that have
  // been overwritten in memory since they were fetched (`stale_`).
  std::unique_ptr<uint8_t[]> shadow_;
  std::array<uint16_t, 32> stale_{};
  unsigned stale_count_ = 0;
  bool queue_stale_ = false;
};

}  // namespace pc
