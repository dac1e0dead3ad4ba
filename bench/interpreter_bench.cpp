// Instructions per second of the 8086 interpreter on the speed test's instruction loops.
//
// Each workload is a near routine run once through Interpreter::call; only that call is timed.
// Usage: interpreter_bench [outer passes, default 200]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/cpu/interpreter.h"
#include "platform/memory.h"

namespace {

constexpr uint16_t CODE = 0x1000;
constexpr uint16_t STACK = 0x2000;
constexpr uint16_t RETURN_IP = 0xFFF0;

struct NoServices : pc::InterruptSink {
  void service_interrupt(uint8_t, pc::Regs&) override {}
};

// PUSH BP; MOV BP, SP; SUB SP, 8; <setup>; MOV BX, passes;
// outer: MOV CX, 4096; inner: <body>; LOOP inner; DEC BX; JNZ outer; MOV SP, BP; POP BP; RET
std::vector<uint8_t> loop_routine(const std::vector<uint8_t>& setup, const std::vector<uint8_t>& body, uint16_t passes) {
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
  return 0;
}
