#include "platform/devices/clock.h"

#include <chrono>
#include <ctime>

namespace pc {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr int64_t US_PER_DAY = 86'400'000'000;

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

DosDate Clock::date() { return date_at(now_us(ClockReading::date)); }

DosTime Clock::time() { return time_at(now_us(ClockReading::time)); }

std::pair<DosDate, DosTime> Clock::file_stamp() {
  const int64_t us = now_us(ClockReading::file_stamp);
  return {date_at(us), time_at(us)};
}

DosDate Clock::date_at(int64_t us) {
  const sys_days day{days{floor_div(us, US_PER_DAY)}};
  const std::chrono::year_month_day ymd{day};
  const std::chrono::weekday wd{day};
  return DosDate{static_cast<uint16_t>(int(ymd.year())), static_cast<uint8_t>(unsigned(ymd.month())),
                 static_cast<uint8_t>(unsigned(ymd.day())), static_cast<uint8_t>(wd.c_encoding())};
}

DosTime Clock::time_at(int64_t us) {
  const int64_t of_day = us - floor_div(us, US_PER_DAY) * US_PER_DAY;
  const int64_t hundredths = of_day / 10'000;
  return DosTime{static_cast<uint8_t>(hundredths / 360'000), static_cast<uint8_t>(hundredths / 6000 % 60),
                 static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

uint32_t Clock::ticks_since_midnight() {
  const int64_t us = now_us(ClockReading::ticks);
  const int64_t of_day = us - floor_div(us, US_PER_DAY) * US_PER_DAY;
  return static_cast<uint32_t>(of_day * TICKS_PER_DAY / US_PER_DAY);
}

bool Clock::set_date(DosDate d) {
  const std::chrono::year_month_day ymd{std::chrono::year{d.year}, std::chrono::month{d.month},
                                        std::chrono::day{d.day}};
  if (!ymd.ok() || d.year < 1980 || d.year > 2099) return false;
  const int64_t us = now_us(ClockReading::setting);
  const int64_t of_day = us - floor_div(us, US_PER_DAY) * US_PER_DAY;
  const int64_t target = sys_days{ymd}.time_since_epoch().count() * US_PER_DAY + of_day;
  offset_us_ += target - us;
  return true;
}

bool Clock::set_time(DosTime t) {
  if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.hundredth > 99) return false;
  const int64_t us = now_us(ClockReading::setting);
  const int64_t midnight = floor_div(us, US_PER_DAY) * US_PER_DAY;
  const int64_t target = midnight + ((t.hour * 60 + t.minute) * 60 + t.second) * 1'000'000LL + t.hundredth * 10'000LL;
  offset_us_ += target - us;
  return true;
}

int64_t HostClock::source_us(ClockReading) { return host_local_time_us(); }

int64_t host_local_time_us() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return (static_cast<int64_t>(ts.tv_sec) + local.tm_gmtoff) * 1'000'000 + ts.tv_nsec / 1000;
}

ModelledTime::ModelledTime(uint32_t clock_hz, std::function<int64_t()> host_now_us)
    : clock_hz_(clock_hz), host_now_us_(std::move(host_now_us)) {
  left_at_us_ = host_now();
}

int64_t ModelledTime::host_now() const {
  if (host_now_us_) return host_now_us_();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ModelledTime::attach_processor(Counters counters) {
  detach_processor();
  counters_ = std::move(counters);
}

void ModelledTime::detach_processor() {
  if (counters_.cycles) detached_cycles_ += counters_.cycles();
  if (counters_.untimed_work) detached_untimed_ += counters_.untimed_work();
  counters_ = {};
}

void ModelledTime::processor_entered() {
  if (inside_) return;
  outside_us_ += host_now() - left_at_us_;
  inside_ = true;
}

void ModelledTime::processor_left() {
  if (!inside_) return;
  left_at_us_ = host_now();
  inside_ = false;
}

ModelledTime::Reading ModelledTime::read() {
  const uint64_t cycles = detached_cycles_ + (counters_.cycles ? counters_.cycles() : 0);
  Reading r;
  r.unmodelled_us = outside_us_ + (inside_ ? 0 : host_now() - left_at_us_);
  r.untimed_work = detached_untimed_ + (counters_.untimed_work ? counters_.untimed_work() : 0);
  r.elapsed_us = static_cast<int64_t>(cycles * 1'000'000 / clock_hz_) + r.unmodelled_us;
  return r;
}

ModelledClock::ModelledClock(std::shared_ptr<ModelledTime> time, int64_t start_us)
    : time_(std::move(time)), start_us_(start_us), last_time_reading_(time_->read()) {}

int64_t ModelledClock::source_us(ClockReading reading) {
  const ModelledTime::Reading now = time_->read();
  if (reading == ClockReading::time) {
    const int64_t elapsed = now.elapsed_us - last_time_reading_.elapsed_us;
    const int64_t unmodelled = now.unmodelled_us - last_time_reading_.unmodelled_us;
    interval_modelled_ = unmodelled * 100 <= elapsed && now.untimed_work == last_time_reading_.untimed_work;
    last_time_reading_ = now;
  }
  return start_us_ + now.elapsed_us;
}

VirtualClock::VirtualClock() { set(DosDate{1987, 6, 15, 1}, DosTime{9, 0, 0, 0}); }

void VirtualClock::set(DosDate d, DosTime t) {
  const std::chrono::year_month_day ymd{std::chrono::year{d.year}, std::chrono::month{d.month},
                                        std::chrono::day{d.day}};
  now_us_ = sys_days{ymd}.time_since_epoch().count() * US_PER_DAY +
            ((t.hour * 60 + t.minute) * 60 + t.second) * 1'000'000LL + t.hundredth * 10'000LL;
}

int64_t VirtualClock::source_us(ClockReading reading) {
  if (observer_) observer_(reading);
  const int64_t now = now_us_;
  if (reading != ClockReading::file_stamp) now_us_ += step_us_;
  return now;
}

}  // namespace pc
