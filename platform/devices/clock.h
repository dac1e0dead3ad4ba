// The PC's clock: DOS date and time in hundredths, and the BIOS tick count derived from them.
//
// Setting the time or date only moves the PC's own offset from its time source; the host's clock
// is never touched. The time source is the host's wall clock or, for tests, a virtual one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace pc {

struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1;    // 1-12
  uint8_t day = 1;      // 1-31
  uint8_t weekday = 2;  // 0 = Sunday; 1 January 1980 was a Tuesday
};

struct DosTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredth = 0;
};

// 1,573,040 ticks (18.2065 a second) make a day; the BIOS count wraps to 0 at midnight.
inline constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// What a reading of the clock is for.
enum class ClockReading { date, time, ticks, setting, file_stamp };

class Clock {
 public:
  virtual ~Clock() = default;

  DosDate date();
  DosTime time();
  uint32_t ticks_since_midnight();
  // The date and time a file system stamps on a file it writes now: one reading of the clock that
  // is not the program's own (a virtual clock does not step for it).
  std::pair<DosDate, DosTime> file_stamp();

  // Both return false for a value DOS would refuse (month 13, 25 o'clock, ...).
  bool set_date(DosDate d);
  bool set_time(DosTime t);

  // How far "set date" and "set time" have moved the PC's clock from its time source. A child
  // program's process starts its clock at its parent's offset, so both tell the same time.
  int64_t offset_us() const { return offset_us_; }
  void set_offset_us(int64_t us) { offset_us_ = us; }

  // False when the time between the last two readings of the time of day does not tell how long
  // the machine's work took: a modelled machine's clock that ran, over that time, mostly on work
  // its model cannot time. Every other clock tells true time.
  virtual bool last_interval_modelled() const { return true; }
  // Whether this is a modelled machine's clock, whose time is the modelled processor's.
  virtual bool models_time() const { return false; }

 protected:
  // Microseconds since 1970-01-01 00:00:00 of local wall-clock time.
  virtual int64_t source_us(ClockReading reading) = 0;

 private:
  static DosDate date_at(int64_t us);
  static DosTime time_at(int64_t us);
  int64_t now_us(ClockReading reading) { return source_us(reading) + offset_us_; }
  int64_t offset_us_ = 0;
};

// Local time of the host.
class HostClock : public Clock {
 protected:
  int64_t source_us(ClockReading reading) override;
};

// The time of a modelled machine: its processor's cycles while the processor runs 16-bit code,
// and the host's time while it does not (the machine's own C++ work, which the model cannot
// time, or a program polling the clock from C++, which must see time pass). Time spent in the
// PC's services called from 16-bit code is not counted: a service takes no modelled time.
class ModelledTime {
 public:
  // `host_now_us`: a monotonic host clock (the steady clock by default).
  explicit ModelledTime(uint32_t clock_hz, std::function<int64_t()> host_now_us = {});

  struct Counters {
    std::function<uint64_t()> cycles;        // the processor's cycles
    std::function<uint64_t()> untimed_work;  // instructions whose time is not modelled
  };
  // The processor whose cycles count; none when it goes away (what it counted stays).
  void attach_processor(Counters counters);
  void detach_processor();
  // The outermost call into 16-bit code begins and ends.
  void processor_entered();
  void processor_left();

  struct Reading {
    int64_t elapsed_us = 0;     // since the machine started
    int64_t unmodelled_us = 0;  // of which host time outside the processor
    uint64_t untimed_work = 0;
  };
  Reading read();

 private:
  int64_t host_now() const;
  uint32_t clock_hz_;
  std::function<int64_t()> host_now_us_;
  Counters counters_;
  uint64_t detached_cycles_ = 0;
  uint64_t detached_untimed_ = 0;
  int64_t outside_us_ = 0;  // host time outside the processor, up to `left_at_us_`
  int64_t left_at_us_ = 0;  // when the processor last left (or the machine started)
  bool inside_ = false;
};

// The DOS clock of a modelled machine: the host's local time when it started, advanced by the
// modelled time.
class ModelledClock : public Clock {
 public:
  explicit ModelledClock(std::shared_ptr<ModelledTime> time, int64_t start_us);
  // Over the last interval the host's own work took more than 1% of the time, or coprocessor
  // instructions ran whose time is not modelled.
  bool last_interval_modelled() const override { return interval_modelled_; }
  bool models_time() const override { return true; }

 protected:
  int64_t source_us(ClockReading reading) override;

 private:
  std::shared_ptr<ModelledTime> time_;
  int64_t start_us_;
  ModelledTime::Reading last_time_reading_;
  bool interval_modelled_ = true;
};

// The host's local time, microseconds since 1970-01-01 00:00:00 local.
int64_t host_local_time_us();

// A clock that stands still until the test moves it. Every reading may also move it by a fixed
// step, so that a program polling the clock in a loop sees time pass and ends.
class VirtualClock : public Clock {
 public:
  VirtualClock();
  void set(DosDate d, DosTime t);
  void advance_us(int64_t us) { now_us_ += us; }
  // Where it stands, without taking a reading (no step).
  int64_t current_us() const { return now_us_; }
  void set_step_per_reading_us(int64_t us) { step_us_ = us; }
  // Called at every reading, before the time is taken: a test sees what the machine had done by
  // each reading (the work between a stopwatch's start and stop, for instance).
  void set_reading_observer(std::function<void(ClockReading)> observer) { observer_ = std::move(observer); }

 protected:
  int64_t source_us(ClockReading reading) override;

 private:
  std::function<void(ClockReading)> observer_;
  int64_t now_us_ = 0;
  int64_t step_us_ = 0;
};

}  // namespace pc
