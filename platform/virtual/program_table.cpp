#include "platform/virtual/program_table.h"

#include <algorithm>

namespace pc {

void ProgramTable::add(const std::string& file_name, ProgramMain program) {
  remove(file_name);
  programs_.emplace_back(file_name, std::move(program));
}

void ProgramTable::remove(std::string_view file_name) {
  std::erase_if(programs_, [&](const auto& entry) { return entry.first == file_name; });
}

std::optional<std::string> ProgramTable::find(Pc&, std::string_view dos_name) {
  const std::pair<std::string, ProgramMain>* best = nullptr;
  int best_match = 0;
  for (const auto& entry : programs_) {
    const int match = dos_name_match(dos_name, entry.first);
    if (match > best_match || (match == best_match && match > 0 && entry.first < best->first)) {
      best = &entry;
      best_match = match;
    }
  }
  if (best == nullptr) return std::nullopt;
  return best->first;
}

LaunchResult ProgramTable::launch(Pc& pc, const std::string& program, const Arguments& args,
                                  const ProgramImage& image) {
  const auto entry = std::find_if(programs_.begin(), programs_.end(),
                                  [&](const auto& e) { return e.first == program; });
  if (entry == programs_.end()) return {dos_error::FILE_NOT_FOUND, 0, 0};
  // A copy: the program may change the table while it runs.
  const ProgramMain main = entry->second;
  return {0, static_cast<uint8_t>(pc.run_loaded(main, args, image)), 0};
}

}  // namespace pc
