/*
 * Runs a private PostgreSQL cluster through shell commands and makes addresses for it. The
 * constructor finds the binaries, sets the user prefix under root, then starts the server; the
 * first step that fails leaves its reason in error_. The destructor reads error_ to know whether
 * there is a server to stop, and new_database needs one that started.
 */
#include "tests/runner/postgresql_server.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "runner/database.h"

namespace test {

namespace {

// The newest PostgreSQL of the Debian packages, by its major version's directory.
std::string postgresql_bin() {
  std::string best;
  // Given an error code, the iterator treats a missing directory as empty instead of throwing, and
  // the constructor then meets an empty path.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
    const std::string bin = (entry.path() / "bin").string();
    if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
  }
  return best;
}

}  // namespace

PostgresqlServer::PostgresqlServer() : bin_(postgresql_bin()) {
  if (bin_.empty()) {
    error_ = "no PostgreSQL server under /usr/lib/postgresql (Debian's postgresql package)";
    return;
  }
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (pw == nullptr) {
      error_ = "running as root, and there is no postgres user to run the server as";
      return;
    }
    // The postgres user creates the cluster and its logs in here, so ownership changes before the
    // first command.
    if (chown(dir_.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      error_ = "cannot give the server's directory to the postgres user";
      return;
    }
    user_prefix_ = "runuser -u postgres -- ";
  }
  const std::string data = dir_.file("data");
  // The && chain echoes the word only if both commands succeed, and -w waits until the server is
  // ready.
  const std::string out =
      run(bin_ + "/initdb -D '" + data + "' -A trust -U kw --no-sync >'" + dir_.file("initdb.log") + "' 2>&1 && " +
          bin_ + "/pg_ctl -D '" + data + "' -l '" + dir_.file("server.log") + "' -w -o \"-k '" + dir_.path().string() +
          "' -c listen_addresses='' -c fsync=off -c full_page_writes=off\" start >/dev/null 2>&1 "
          "&& echo started");
  if (out.find("started") == std::string::npos) error_ = "the server did not start; see " + dir_.file("server.log");
}

PostgresqlServer::~PostgresqlServer() {
  // Waiting matters: dir_ is removed after this body, when the server must be gone.
  if (error_.empty()) run(bin_ + "/pg_ctl -D '" + dir_.file("data") + "' -m immediate -w stop >/dev/null 2>&1");
}

std::string PostgresqlServer::run(const std::string& command) const {
  std::string output;
  const std::string line = user_prefix_ + "sh -c \"" + [&] {
    std::string escaped;
    for (const char c : command) {
      // These four characters keep a meaning inside double quotes; escaped, they reach the inner
      // sh as written.
      if (c == '"' || c == '\\' || c == '$' || c == '`') escaped += '\\';
      escaped += c;
    }
    return escaped;
  }() + "\"";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 256> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  pclose(pipe);
  return output;
}

std::string PostgresqlServer::new_database() {
  const std::string name = "archive" + std::to_string(++databases_);
  const std::string server = "host=" + dir_.path().string() + " user=kw dbname=";
  // CREATE DATABASE needs a connection to an existing database, here initdb's own "postgres".
  runner::open_postgresql(server + "postgres")->query("CREATE DATABASE " + name, {});
  return server + name;
}

std::string PostgresqlServer::url_with_password(const std::string& password) const {
  std::string socket;
  // A bare slash would end the URL's host, so /tmp/a becomes %2Ftmp%2Fa.
  for (const char c : dir_.path().string()) socket += c == '/' ? std::string("%2F") : std::string(1, c);
  return "postgresql://kw:" + password + "@" + socket + "/postgres";
}

}  // namespace test
