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

int64_t HostClock::source_us(ClockReading) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return (static_cast<int64_t>(ts.tv_sec) + local.tm_gmtoff) * 1'000'000 + ts.tv_nsec / 1000;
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
