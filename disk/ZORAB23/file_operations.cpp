#include "file_operations.h"

#include "common/stopwatch.h"
#include "file_calls.h"

namespace zorab23 {

namespace {

using Transfer = int (*)(pc::Pc&, int, pc::FarPtr, uint16_t);

// The open and close before the stopwatch: the file must open as the timed part will open it.
bool opens(pc::Pc& pc, const FileTest& test, uint8_t mode) {
  const int handle = dos_open(pc, test.scratch_name, mode);
  if (handle < 0) return false;
  dos_close(pc, handle);
  return true;
}

bool moved_in_full(int moved, const FileTest& test) { return moved == test.record_size; }

// Opens the file in `mode` (its stopwatch already running), moves every record in order with
// `transfer`, each at the table's position first when `random`, and closes it. The transfer is a
// template argument, so that each record's call is made from this loop itself.
template <Transfer transfer>
uint16_t timed_transfers(pc::Pc& pc, const FileTest& test, uint8_t mode, bool random) {
  const int handle = dos_open(pc, test.scratch_name, mode);
  if (handle < 0) return FAILED;
  for (uint16_t k = 0; k < test.record_count; ++k) {
    if (random) dos_seek_from_start(pc, handle, uint32_t{test.order[k]} * test.record_size);
    if (!moved_in_full(transfer(pc, handle, test.io_buffer, test.record_size), test)) {
      dos_close(pc, handle);
      return FAILED;
    }
  }
  dos_close(pc, handle);
  return kw::stopwatch_stop(pc);
}

template <Transfer transfer>
uint16_t timed_operation(pc::Pc& pc, const FileTest& test, uint8_t mode, bool random) {
  if (!opens(pc, test, mode)) return FAILED;
  kw::stopwatch_start(pc);
  return timed_transfers<transfer>(pc, test, mode, random);
}

}  // namespace

uint16_t seq_create(pc::Pc& pc, const FileTest& test) {
  dos_delete(pc, test.scratch_name);
  kw::stopwatch_start(pc);
  const int handle = dos_create(pc, test.scratch_name);
  if (handle < 0) return FAILED;
  for (uint16_t k = 0; k < test.record_count; ++k) {
    if (!moved_in_full(dos_write(pc, handle, test.io_buffer, test.record_size), test)) {
      dos_close(pc, handle);
      return FAILED;
    }
  }
  dos_close(pc, handle);
  return kw::stopwatch_stop(pc);
}

uint16_t seq_write(pc::Pc& pc, const FileTest& test) { return timed_operation<dos_write>(pc, test, OPEN_WRITE, false); }

uint16_t seq_read(pc::Pc& pc, const FileTest& test) { return timed_operation<dos_read>(pc, test, OPEN_READ, false); }

uint16_t rand_write(pc::Pc& pc, const FileTest& test) { return timed_operation<dos_write>(pc, test, OPEN_WRITE, true); }

uint16_t rand_read(pc::Pc& pc, const FileTest& test) { return timed_operation<dos_read>(pc, test, OPEN_READ, true); }

}  // namespace zorab23
