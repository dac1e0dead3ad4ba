// A PostgreSQL server of the test's own: Debian's postgresql binaries on a fresh cluster in a
// temporary directory, listening only on a Unix socket there, stopped and removed at the end.
// The server refuses to run as root, so under root it runs as the postgres user.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace test {

class PostgresqlServer {
 public:
  PostgresqlServer();
  ~PostgresqlServer();
  PostgresqlServer(const PostgresqlServer&) = delete;
  PostgresqlServer& operator=(const PostgresqlServer&) = delete;

  // Why the server did not start; empty when it runs.
  const std::string& error() const { return error_; }
  // A libpq address of a new, empty database on the server.
  std::string new_database();
  // The URL form of the same server with a password in it (trust ignores it).
  std::string url_with_password(const std::string& password) const;

 private:
  std::string run(const std::string& command) const;

  TempDir dir_;
  std::string bin_;
  std::string user_prefix_;  // runs a command as the postgres user, under root
  std::string error_;
  int databases_ = 0;
};

}  // namespace test
