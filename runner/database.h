// The archive's database: SQLite in one file, or a shared PostgreSQL server. Both run the same
// statements, with parameters written $1, $2, ...; the archive never knows which it talks to.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace runner {

using Value = std::optional<std::string>;  // none: SQL NULL
using Row = std::vector<Value>;

// A failure of the archive; its message never holds a password.
struct ArchiveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  virtual ~Database() = default;
  // Runs one statement and returns its rows, every value as text.
  virtual std::vector<Row> query(const std::string& sql, const std::vector<Value>& params = {}) = 0;
  // The column type of a table's own key, which numbers new rows.
  virtual std::string key_column() const = 0;
};

std::unique_ptr<Database> open_sqlite(const std::string& path);
std::unique_ptr<Database> open_postgresql(const std::string& address);

// postgresql:// or postgres:// (a URL), or "host=... dbname=..." pairs with a dbname: the server;
// anything else: the path of an SQLite file, made with its directory when missing.
std::unique_ptr<Database> open_database(const std::string& address);

// The address with any password replaced by "***", for messages.
std::string masked_address(const std::string& address);

}  // namespace runner
