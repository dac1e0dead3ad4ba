// The workload on either path: the host's x87 coprocessor, or the software emulation of the
// coprocessor, which computes with integer instructions only.
#pragma once

#include <cstdint>

#include "workload.h"

namespace fpu {

enum class FloatingPointMode { coprocessor, software };

// coprocessor_path.cpp
void run_passes_on_coprocessor(const WorkloadCells& cells, int16_t count, MathErrors& errors);
void perform_on_coprocessor(Operation operation, const WorkloadCells& cells, MathErrors& errors);

// software_path.cpp, compiled without floating-point registers
void run_passes_in_software(const WorkloadCells& cells, int16_t count, MathErrors& errors);
void perform_in_software(Operation operation, const WorkloadCells& cells, MathErrors& errors);

inline void run_passes(FloatingPointMode mode, const WorkloadCells& cells, int16_t count, MathErrors& errors) {
  if (mode == FloatingPointMode::coprocessor) {
    run_passes_on_coprocessor(cells, count, errors);
  } else {
    run_passes_in_software(cells, count, errors);
  }
}

inline void perform(FloatingPointMode mode, Operation operation, const WorkloadCells& cells, MathErrors& errors) {
  if (mode == FloatingPointMode::coprocessor) {
    perform_on_coprocessor(operation, cells, errors);
  } else {
    perform_in_software(operation, cells, errors);
  }
}

}  // namespace fpu
