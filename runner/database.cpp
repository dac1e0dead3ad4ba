#include "runner/database.h"

#include <regex>

namespace runner {

namespace {

bool is_postgresql(const std::string& address) {
  return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0 ||
         (address.find("dbname=") != std::string::npos && address.find('=') < address.find('/'));
}

}  // namespace

std::unique_ptr<Database> open_database(const std::string& address) {
  if (is_postgresql(address)) return open_postgresql(address);
  return open_sqlite(address);
}

std::string masked_address(const std::string& address) {
  // user:password@ in a URL, password=... as a key or a URL query parameter.
  static const std::regex url_password(R"(^(postgres(?:ql)?://[^:/@?]*):[^@/?]*@)");
  static const std::regex key_password(R"((^|[\s?&])password\s*=\s*('([^'\\]|\\.)*'|[^\s&]*))");
  std::string masked = std::regex_replace(address, url_password, "$1:***@");
  return std::regex_replace(masked, key_password, "$1password=***");
}

}  // namespace runner
