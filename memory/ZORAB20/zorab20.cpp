#include "zorab20.h"

#include <array>
#include <string>

#include "common/console.h"
#include "common/dos_keys.h"
#include "common/program_heap.h"
#include "common/program_statics.h"
#include "common/reference_times.h"
#include "common/screen.h"
#include "conventional_blocks.h"
#include "ems_calls.h"
#include "extended_calls.h"
#include "memory_loops.h"
#include "program_data.h"
#include "record_table.h"
#include "ticks.h"

namespace zorab20 {

namespace {

constexpr uint16_t EXPANDED_PAGES_NEEDED = BLOCK_COUNT;
constexpr uint16_t EXTENDED_KB_NEEDED = 256;
constexpr uint16_t EXTENDED_BASE_HIGH = 0x0010;  // 100000h, the first byte above 1 MB
constexpr uint16_t WARNING_COLUMN = 8;
constexpr uint16_t WARNING_ROWS = 4;
constexpr uint16_t WARNING_ROWS_ABOVE_CURSOR = 3;
constexpr uint16_t ERASED_COLUMNS = 64;
constexpr uint16_t ANSWER_WAIT_SECONDS = 3;

constexpr std::array TITLE = {
    "\n\tZORAB20 -- Memory Access Speed Benchmark Test -- Version 1.12",
    "\n\t-------------------------------------------------------------\n\n",
    "\tThis benchmark allocates 256K bytes of conventional, Lotus/Intel/\n",
    "\tMicrosoft expanded, and AT-type extended memory and treats it as\n",
    "\ta series of 64-byte records.  16,384 random records are then read\n",
    "\tinto and written from local memory.  Speed indices for expanded\n",
    "\tand extended memory are based on the Intel Above Boards.\n\n",
};

void print(pc::Pc& pc, std::string_view text) { kw::dos_write(pc, text); }

void set_word(pc::Pc& pc, uint16_t offset, uint16_t value) {
  pc.memory().write16(kw::static_word_address(pc, offset), value);
}
uint16_t word(pc::Pc& pc, uint16_t offset) { return pc.memory().read16(kw::static_word_address(pc, offset)); }

// The Y/N answer to the warning, after the keys typed before it was asked are thrown away.
uint8_t read_yes_no(pc::Pc& pc) {
  while (kw::key_waiting(pc)) kw::read_key(pc);
  for (;;) {
    const uint8_t key = kw::read_upper_key(pc);
    if (key == 'Y' || key == 'N') return key;
  }
}

// Asks before the destructive test, then erases the warning, the question and the answer: the
// next output starts on the warning's row.
void ask_about_extended_write(pc::Pc& pc) {
  print(pc, "\n\tPLEASE NOTE: THE LAST TEST WILL DESTROY THE CONTENTS OF");
  print(pc, "\n\t\tRAM DISKS OR OTHER PROGRAMS IN EXTENDED MEMORY!!!!!.\n");
  print(pc, "\n\tIS THIS OK? ");
  const uint8_t answer = read_yes_no(pc);
  print(pc, std::string(1, static_cast<char>(answer)));
  if (answer == 'Y') {
    set_word(pc, DESTRUCTIVE, 1);
  } else {
    print(pc, "o -- Test will do non-destructive reads only.");
    wait_seconds(pc, ANSWER_WAIT_SECONDS);
  }
  // Signed, as the row is a 16-bit int: with the text going to a file the cursor has not moved
  // from the top, and the rows above it are simply not there.
  const int first = kw::get_cursor_row(pc) - WARNING_ROWS_ABOVE_CURSOR;
  for (int row = first; row < first + WARNING_ROWS; ++row) {
    kw::set_cursor(pc, static_cast<uint16_t>(row), WARNING_COLUMN);
    print(pc, std::string(ERASED_COLUMNS, ' '));
  }
  kw::set_cursor(pc, static_cast<uint16_t>(first), 0);
}

void conventional_tests(pc::Pc& pc, pc::FarPtr local_record, uint16_t record_table) {
  print(pc, "\tConventional Read:\t");
  uint16_t allocated = 0;
  for (; allocated < BLOCK_COUNT; ++allocated) {
    const uint16_t segment = alloc_block(pc, BLOCK_BYTES);
    if (segment == NO_BLOCK) break;
    set_word(pc, static_cast<uint16_t>(BLOCK_TABLE + 2 * allocated), segment);
  }
  if (allocated < BLOCK_COUNT) {
    print(pc, "\tNot enough Conventional memory!\n");
  } else {
    kw::print_result(pc, RESULT_FORMAT, kw::reference::CONVENTIONAL_MEMORY,
                     conv_read(pc, local_record, BLOCK_TABLE, record_table, ACCESS_COUNT, RECORD_BYTES));
    print(pc, "\tConventional Write:\t");
    kw::print_result(pc, RESULT_FORMAT, kw::reference::CONVENTIONAL_MEMORY,
                     conv_write(pc, local_record, BLOCK_TABLE, record_table, ACCESS_COUNT, RECORD_BYTES));
  }
  for (uint16_t b = 0; b < allocated; ++b) free_block(pc, word(pc, static_cast<uint16_t>(BLOCK_TABLE + 2 * b)));
}

void expanded_tests(pc::Pc& pc, pc::FarPtr local_record, uint16_t record_table) {
  print(pc, "\tExpanded Read:\t\t");
  if (ems_free_pages(pc) < EXPANDED_PAGES_NEEDED) {
    print(pc, "\tNot enough Expanded Memory!\n");
    return;
  }
  const uint16_t handle = ems_alloc(pc, EXPANDED_PAGES_NEEDED);
  if (ems_status(pc) != 0) {
    print(pc, "Error in Expanded Memory allocation\n");
    return;
  }
  const uint16_t frame = ems_page_frame(pc);
  kw::print_result(pc, RESULT_FORMAT, kw::reference::EXPANDED_MEMORY,
                   ems_read(pc, local_record, frame, record_table, ACCESS_COUNT, RECORD_BYTES, handle));
  print(pc, "\tExpanded Write:\t\t");
  kw::print_result(pc, RESULT_FORMAT, kw::reference::EXPANDED_MEMORY,
                   ems_write(pc, local_record, frame, record_table, ACCESS_COUNT, RECORD_BYTES, handle));
  ems_release(pc, handle);
}

void extended_tests(pc::Pc& pc, pc::FarPtr local_record, uint16_t record_table) {
  print(pc, "\tExtended Read:\t\t");
  if (ext_memory_kb(pc) < EXTENDED_KB_NEEDED) {
    print(pc, "\tNot enough extended memory!\n");
    return;
  }
  kw::print_result(pc, RESULT_FORMAT, kw::reference::EXTENDED_MEMORY,
                   ext_read(pc, local_record, EXTENDED_BASE_HIGH, record_table, ACCESS_COUNT, RECORD_BYTES));
  if (word(pc, DESTRUCTIVE) == 0) return;
  print(pc, "\tExtended Write:\t\t");
  kw::print_result(pc, RESULT_FORMAT, kw::reference::EXTENDED_MEMORY,
                   ext_write(pc, local_record, EXTENDED_BASE_HIGH, record_table, ACCESS_COUNT, RECORD_BYTES));
}

}  // namespace

int run(pc::Pc& pc, const pc::Arguments& args) {
  set_word(pc, EMS_STATUS, 0);
  set_word(pc, DESTRUCTIVE, 0);
  kw::heap_init(pc, HEAP_BEGIN);
  init_move_descriptors(pc);
  const pc::StackFrame local_record(pc, RECORD_BYTES);  // never set: the loops copy whatever it holds

  kw::show_banner(pc, args);
  for (const char* line : TITLE) print(pc, line);

  print(pc, "\tExpanded Memory (Lotus/Intel EMS):\t");
  const bool expanded = ems_present(pc) == 0;
  if (expanded) {
    kw::dos_printf(pc, "%6dK total, %dK free.\n", ems_total_pages(pc) * 16, ems_free_pages(pc) * 16);
  } else {
    print(pc, "\t-- None --\n");
  }

  print(pc, "\tExtended Memory (Protected Mode 80286):\t");
  const uint16_t extended_kb = ext_memory_kb(pc);
  if (extended_kb == 0) {
    print(pc, "\t-- None --\n\n");
  } else {
    kw::dos_printf(pc, "%6dK total installed.\n", extended_kb);
    ask_about_extended_write(pc);
  }

  print(pc, "\tInitializing random numbers ....");
  const uint16_t record_table = kw::heap_alloc(pc, RECORD_TABLE_BYTES);
  if (record_table == 0) {
    print(pc, "\n\nNot enough memory for random numbers.");
    print(pc, "\n\nCan't continue.");
    return EXIT_NO_RECORD_TABLE;
  }
  fill_record_table(pc.memory(), pc::Memory::linear(pc.data_segment(), record_table));
  print(pc, "\r");

  kw::print_result_headers(pc, RESULT_FORMAT);
  conventional_tests(pc, local_record.address(), record_table);
  if (expanded) expanded_tests(pc, local_record.address(), record_table);
  if (extended_kb != 0) extended_tests(pc, local_record.address(), record_table);
  return EXIT_DONE;
}

}  // namespace zorab20
