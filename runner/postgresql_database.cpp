#include <libpq-fe.h>

#include "runner/database.h"

namespace runner {

namespace {

class PostgresqlDatabase : public Database {
 public:
  explicit PostgresqlDatabase(const std::string& address) : connection_(PQconnectdb(address.c_str())) {
    if (PQstatus(connection_) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(connection_);
      PQfinish(connection_);
      throw ArchiveError("archive " + masked_address(address) + ": " + trimmed(message));
    }
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);  // "already exists" notices
  }
  ~PostgresqlDatabase() override { PQfinish(connection_); }

  std::vector<Row> query(const std::string& sql, const std::vector<Value>& params) override {
    std::vector<const char*> values;
    for (const Value& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* result = PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const std::string message = PQresultErrorMessage(result);
      PQclear(result);
      throw ArchiveError("archive: " + trimmed(message));
    }
    std::vector<Row> rows;
    for (int r = 0; r < PQntuples(result); ++r) {
      Row row;
      for (int c = 0; c < PQnfields(result); ++c) {
        row.push_back(PQgetisnull(result, r, c) ? std::nullopt : Value(PQgetvalue(result, r, c)));
      }
      rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
  }

  std::string key_column() const override { return "BIGSERIAL PRIMARY KEY"; }

 private:
  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  PGconn* connection_;
};

}  // namespace

std::unique_ptr<Database> open_postgresql(const std::string& address) {
  return std::make_unique<PostgresqlDatabase>(address);
}

}  // namespace runner
