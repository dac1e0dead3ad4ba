// Instructions per second of the 8086 interpreter on the speed test's instruction loops, and the
// cost of cycle timing on every program's 16-bit code.
//
// Each workload is a near routine run once through Interpreter::call; only that call is timed.
// Each program's code (the instruction mix, the NOP loop, the three instruction loops, the direct
// screens) runs as the 8088 without timing and with the 4.77 MHz PC's, and as the 80286 without
// and with the AT's, on the processor time of the thread, an untimed run and a timed one in each
// round. The cost is the median of the rounds' ratios: a shared host that changes the thread's
// speed for a while changes it for both runs of a round, which a ratio of the best rounds of each
// would not see.
// Usage: interpreter_bench [outer passes, default 200] [rounds of each program, default 15]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "cpu/ZORAB21/loops.h"
#include "cpu/ZORAB21A/nop_loop.h"
#include "cpu/ZORAB28/instruction_mix.h"
#include "platform/machine/reference_machines.h"
#include "platform/memory.h"
#include "platform/pc.h"
#include "platform/processor/interpreter/interpreter.h"
#include "video/ZORAB24/blitz.h"

namespace {

constexpr uint16_t CODE = 0x1000;
constexpr uint16_t STACK = 0x2000;
constexpr uint16_t RETURN_IP = 0xFFF0;

struct NoServices : pc::InterruptSink {
  void service_interrupt(uint8_t, pc::Regs&) override {}
};

// PUSH BP; MOV BP, SP; SUB SP, 8; <setup>; MOV BX, passes;
// outer: MOV CX, 4096; inner: <body>; LOOP inner; DEC BX; JNZ outer; MOV SP, BP; POP BP; RET
std::vector<uint8_t> loop_routine(const std::vector<uint8_t>& setup, const std::vector<uint8_t>& body,
                                  uint16_t passes) {
  std::vector<uint8_t> code = {0x55, 0x89, 0xE5, 0x83, 0xEC, 0x08};
  code.insert(code.end(), setup.begin(), setup.end());
  code.insert(code.end(), {0xBB, static_cast<uint8_t>(passes), static_cast<uint8_t>(passes >> 8)});
  const size_t outer = code.size();
  code.insert(code.end(), {0xB9, 0x00, 0x10});
  const size_t inner = code.size();
  code.insert(code.end(), body.begin(), body.end());
  code.insert(code.end(), {0xE2, static_cast<uint8_t>(inner - (code.size() + 2))});
  code.push_back(0x4B);
  code.insert(code.end(), {0x75, static_cast<uint8_t>(outer - (code.size() + 2))});
  code.insert(code.end(), {0x89, 0xEC, 0x5D, 0xC3});
  return code;
}

struct Workload {
  const char* name;
  std::vector<uint8_t> setup;
  std::vector<uint8_t> body;
};

const Workload WORKLOADS[] = {
    {"NOP loop", {}, {0x90}},
    // MOV AX, [BP-2]; ADD AX, [BP-4]; MOV [BP-6], AX
    {"integer add loop", {}, {0x8B, 0x46, 0xFE, 0x03, 0x46, 0xFC, 0x89, 0x46, 0xFA}},
    // MOV AX, [BP-2]; IMUL WORD [BP-4]; MOV [BP-6], DX; MOV [BP-8], AX, on 1234h and 4321h
    {"integer multiply loop",
     {0xC7, 0x46, 0xFE, 0x34, 0x12, 0xC7, 0x46, 0xFC, 0x21, 0x43},
     {0x8B, 0x46, 0xFE, 0xF7, 0x6E, 0xFC, 0x89, 0x56, 0xFA, 0x89, 0x46, 0xF8}},
};

// The processor time of this thread: other work on a shared host does not count.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// A program's 16-bit code as the program runs it: loaded and run once (so that the engine has
// set up its segments and the timing its blocks), then run again for the stopwatch.
struct Program {
  const char* name;
  std::function<std::function<void()>(pc::Pc&)> load;  // returns the timed run
};

const Program PROGRAMS[] = {
    {"zorab28 instruction mix, 300 passes",
     [](pc::Pc& p) {
       const pc::CodeSegment code = p.load_code(zorab28::instruction_mix_code());
       return std::function<void()>([&p, code] {
         for (int i = 0; i < 300; ++i) {
           pc::Regs r = p.program_regs();
           p.call(code, zorab28::instruction_mix_entry(), r);
         }
       });
     }},
    {"zorab21a 128K NOP loop, 20 passes",
     [](pc::Pc& p) {
       const zorab21a::NopLoop loop = zorab21a::load_nop_loop(p);
       return std::function<void()>([&p, loop] { zorab21a::run_nop_passes(p, loop, 20); });
     }},
    {"zorab21 do-nothing loop, 200 of 480",
     [](pc::Pc& p) {
       const zorab21::LoopCode loops = zorab21::load_loops(p);
       return std::function<void()>([&p, loops] { zorab21::do_nothing_loop(p, loops, 200); });
     }},
    {"zorab21 integer add loop, 120 of 120",
     [](pc::Pc& p) {
       const zorab21::LoopCode loops = zorab21::load_loops(p);
       return std::function<void()>([&p, loops] { zorab21::add_loop(p, loops, 120); });
     }},
    {"zorab21 multiply loop, 44 of 44",
     [](pc::Pc& p) {
       const zorab21::LoopCode loops = zorab21::load_loops(p);
       return std::function<void()>([&p, loops] { zorab21::multiply_loop(p, loops, 44); });
     }},
    {"zorab24 direct screens, 500 of 1000",
     [](pc::Pc& p) {
       const pc::CodeSegment blitz = zorab24::load_blitz(p);
       return std::function<void()>([&p, blitz] { zorab24::blitz_test(p, blitz, 250); });
     }},
};

// One timed run of the program's code: the processor time it took, and the modelled clock
// cycles and the instructions it ran, which a faster timed interpreter must leave as they are.
struct ProgramRun {
  double seconds = 0;
  uint64_t cycles = 0;
  uint64_t instructions = 0;
};

// The timed run of the program's code on `model`, with `timing` or without (null).
ProgramRun program_run(const Program& program, pc::CpuModel model, const pc::MachineTiming* timing) {
  pc::Interpreter* interpreter = nullptr;
  pc::Pc pc(bench::bench_machine([model, timing, &interpreter](pc::Memory& memory, pc::InterruptSink& sink) {
    auto cpu = std::make_unique<pc::Interpreter>(memory, sink, model);
    cpu->set_timing(timing);
    interpreter = cpu.get();
    return cpu;
  }));
  ProgramRun result;
  pc.run(
      [&](pc::Pc& p, const pc::Arguments&) {
        const std::function<void()> run = program.load(p);
        run();
        const uint64_t cycles = interpreter->cycles();
        const uint64_t instructions = interpreter->instructions();
        const double start = thread_seconds();
        run();
        result.seconds = thread_seconds() - start;
        result.cycles = interpreter->cycles() - cycles;
        result.instructions = interpreter->instructions() - instructions;
        return 0;
      },
      {"interpreter_bench"}, {});
  return result;
}

// The cost of the timing on each program's code, on each machine: the median of the rounds'
// ratios of a timed run to an untimed one run side by side, so that a shared host that slows the
// thread for a while slows both runs of a round.
bool timing_costs(int rounds) {
  bool within = true;
  for (const Program& program : PROGRAMS) {
    for (const pc::ReferenceMachine& m : pc::reference_machines()) {
      std::vector<double> ratios;
      double untimed_best = 1e9;
      ProgramRun timed;
      for (int round = 0; round < rounds; ++round) {
        const ProgramRun untimed = program_run(program, m.processor, nullptr);
        timed = program_run(program, m.processor, &pc::reference_timing(m));
        untimed_best = std::min(untimed_best, untimed.seconds);
        ratios.push_back(timed.seconds / untimed.seconds);
      }
      std::sort(ratios.begin(), ratios.end());
      const double median = ratios[ratios.size() / 2];
      if (median > 1.25) within = false;
      std::printf("%-38s %-8s %8.2f ms untimed: %.3f times the time timed (%llu clocks, %llu instructions)\n",
                  program.name, std::string(m.name).c_str(), untimed_best * 1e3, median,
                  static_cast<unsigned long long>(timed.cycles), static_cast<unsigned long long>(timed.instructions));
    }
  }
  std::printf("every program's code within 1.25 times: %s\n", within ? "yes" : "no");
  return within;
}

}  // namespace

int main(int argc, char** argv) {
  const auto passes = static_cast<uint16_t>(argc > 1 ? std::atoi(argv[1]) : 200);
  pc::Memory memory;
  NoServices sink;
  pc::Interpreter cpu(memory, sink, pc::CpuModel::i8088);
  for (const Workload& w : WORKLOADS) {
    const std::vector<uint8_t> code = loop_routine(w.setup, w.body, passes);
    memory.write_bytes(pc::Memory::linear(CODE, 0), code);
    pc::Regs regs;
    regs.cs = regs.ds = regs.es = CODE;
    regs.ss = STACK;
    regs.sp = 0xFF00;
    cpu.reset_counters();
    const auto start = std::chrono::steady_clock::now();
    cpu.call(regs, 0, RETURN_IP);
    const auto stop = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(stop - start).count();
    std::printf("%-22s %12llu instructions in %7.3f s: %7.1f million instructions/s\n", w.name,
                static_cast<unsigned long long>(cpu.instructions()), seconds, cpu.instructions() / seconds / 1e6);
  }
  return timing_costs(argc > 2 ? std::max(1, std::atoi(argv[2])) : 15) ? 0 : 1;
}
