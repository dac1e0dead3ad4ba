// The boundaries the folders' READMEs state, held against the includes of the source: a layer
// never includes one above it. A new include that crosses one fails here with its file and line,
// before the README and the code part ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
  std::string file;  // relative to the source tree
  int line;
  std::string target;  // as the include writes it
};

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Every quoted include of the C++ and assembler files below `folder`.
std::vector<Include> includes_below(const fs::path& root, const std::string& folder) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".S")) continue;
    std::ifstream in(entry.path());
    int number = 0;
    std::smatch match;
    for (std::string text; std::getline(in, text);) {
      ++number;
      if (std::regex_search(text, match, include))
        found.push_back({fs::relative(entry.path(), root).string(), number, match[1]});
    }
  }
  return found;
}

// The files directly in platform/ that every layer may use; they include no layer themselves.
bool shared_platform_file(const std::string& file) {
  return starts_with(file, "platform/") && file.find('/', 9) == std::string::npos &&
         !starts_with(file, "platform/pc.") && !starts_with(file, "platform/service_table.");
}

TEST(Layering, NoFolderIncludesWhatItsReadmeForbids) {
  const fs::path root = KW_SOURCE_DIR;
  const struct {
    const char* folder;                  // whose files
    std::vector<std::string> forbidden;  // may not include these (prefixes of the include)
    std::vector<std::string> allowed;    // save these, which a README names
  } rules[] = {
      {"runner", {"platform/"}, {}},
      {"host_helpers", {"platform/", "runner/"}, {}},
      {"platform/results", {"platform/"}, {}},
      {"platform/devices",
       {"platform/host/", "platform/frontend/", "platform/machine/", "platform/dos/", "platform/bios/",
        "platform/storage/", "platform/processor/", "platform/page_printer/"},
       {"platform/bios/bios_data_area.h"}},
      {"platform/storage",
       {"platform/machine/", "platform/host/", "platform/frontend/", "platform/bios/", "platform/dos/",
        "platform/page_printer/", "platform/processor/"},
       {"platform/dos/dos_errors.h"}},
      {"platform/page_printer",
       {"platform/machine/", "platform/host/", "platform/frontend/", "platform/dos/", "platform/bios/",
        "platform/storage/", "platform/processor/"},
       {}},
      {"platform/frontend",
       {"platform/machine/", "platform/host/", "platform/dos/", "platform/bios/", "platform/storage/",
        "platform/processor/", "platform/page_printer/"},
       {}},
      {"platform/processor",
       {"platform/machine/", "platform/host/", "platform/frontend/", "platform/dos/", "platform/bios/",
        "platform/storage/", "platform/page_printer/"},
       {}},
      {"platform/bios", {"platform/dos/", "platform/machine/", "platform/host/", "platform/frontend/"}, {}},
      {"platform/dos", {"platform/machine/", "platform/host/", "platform/frontend/", "platform/page_printer/"}, {}},
  };
  for (const auto& rule : rules) {
    for (const Include& i : includes_below(root, rule.folder)) {
      for (const std::string& forbidden : rule.forbidden) {
        if (!starts_with(i.target, forbidden) || starts_with(i.target, std::string(rule.folder) + "/")) continue;
        bool named = false;
        for (const std::string& allowed : rule.allowed) named = named || i.target == allowed;
        if (!named) ADD_FAILURE() << i.file << ":" << i.line << " includes " << i.target;
      }
    }
  }
  // The host side includes the machine's description only for the entry point, which builds the
  // host PC; the shared files directly in platform/ include no layer at all.
  for (const Include& i : includes_below(root, "platform")) {
    if (starts_with(i.file, "platform/host/") && !starts_with(i.file, "platform/host/host_main.") &&
        starts_with(i.target, "platform/machine/"))
      ADD_FAILURE() << i.file << ":" << i.line << " includes " << i.target;
    if (shared_platform_file(i.file) && starts_with(i.target, "platform/") &&
        i.target.find('/', 9) != std::string::npos)
      ADD_FAILURE() << i.file << ":" << i.line << " includes " << i.target;
  }
}

}  // namespace
