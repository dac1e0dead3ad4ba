#include "platform/helper_library.h"

#include <dlfcn.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace pc {

std::vector<std::string> program_search_path() {
  std::vector<std::string> directories;
  void* program = dlopen(nullptr, RTLD_NOW);
  if (program == nullptr) return directories;
  Dl_serinfo size{};
  if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) directories.emplace_back(info->dls_serpath[i].dls_name);
    }
  }
  dlclose(program);
  return directories;
}

// By its file name alone: the programs' run path names their own directory ($ORIGIN once
// installed, build/bin/ in the build tree). The loader takes the run path of the object that
// calls dlopen, which is not ours when a sanitizer's runtime stands in for dlopen: then the
// program's search path is tried directory by directory. A library already loaded is only
// counted again.
const void* helper_library_table(const char* file, const char* entry) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const std::string reason = dlerror();
    for (const std::string& directory : program_search_path()) {
      library = dlopen((directory + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library) break;
    }
    if (!library) throw std::runtime_error(std::string("cannot load ") + file + ": " + reason);
  }
  const auto table = reinterpret_cast<const void* (*)()>(dlsym(library, entry));
  if (!table) throw std::runtime_error(std::string(file) + " has no " + entry);
  return table();
}

}  // namespace pc
