// Instructions per second of the 8086 interpreter on the speed test's instruction loops, and the
// cost of cycle timing on the instruction mix.
//
// Each workload is a near routine run once through Interpreter::call; only that call is timed.
// The mix runs as an 8088 without timing and with the 4.77 MHz PC's, in 60 rounds of 100 passes
// each on the processor time of the thread, an untimed run and a timed one in each round. The
// cost is the median of the rounds' ratios: a shared host that changes the thread's speed for a
// while changes it for both runs of a round, which a ratio of the best rounds of each would not
// see. The rates are the best rounds', as the host's noise only slows.
// Usage: interpreter_bench [outer passes, default 200] [rounds of the mix, default 60]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "bench/bench_machine.h"
#include "cpu/ZORAB28/instruction_mix.h"
#include "platform/cpu/interpreter.h"
#include "platform/memory.h"
#include "platform/pc.h"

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

// Instructions a second of the mix in one round of 100 passes (after one that fills the caches).
double mix_rate(std::optional<pc::TimedMachine> timing) {
  pc::Pc pc(bench::bench_machine([timing](pc::Memory& memory, pc::InterruptSink& sink) {
    auto cpu = std::make_unique<pc::Interpreter>(memory, sink, pc::CpuModel::i8088);
    cpu->set_timing(timing);
    return cpu;
  }));
  double rate = 0;
  pc.run(
      [&](pc::Pc& p, const pc::Arguments&) {
        const pc::CodeSegment code = p.load_code(zorab28::instruction_mix_code());
        auto& cpu = dynamic_cast<pc::Interpreter&>(p.engine());
        pc::Regs first = p.program_regs();
        p.call(code, zorab28::instruction_mix_entry(), first);
        cpu.reset_counters();
        const double start = thread_seconds();
        for (int i = 0; i < 100; ++i) {
          pc::Regs r = p.program_regs();
          p.call(code, zorab28::instruction_mix_entry(), r);
        }
        rate = cpu.instructions() / (thread_seconds() - start);
        return 0;
      },
      {"interpreter_bench"}, {});
  return rate;
}

void timing_cost(int rounds) {
  double untimed = 0;
  double timed = 0;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const double u = mix_rate(std::nullopt);
    const double t = mix_rate(pc::TimedMachine::pc_4_77);
    untimed = std::max(untimed, u);
    timed = std::max(timed, t);
    ratios.push_back(u / t);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("%-22s %7.1f million instructions/s untimed, %7.1f timed: %.3f times the time\n",
              "instruction mix (8088)", untimed / 1e6, timed / 1e6, ratios[ratios.size() / 2]);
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
  timing_cost(argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);
  return 0;
}
