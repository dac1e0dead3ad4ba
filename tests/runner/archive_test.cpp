// The archive on SQLite and on a real PostgreSQL server: the same schema, the same queries, the
// same transactions.
#include "runner/archive.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "runner/import.h"
#include "runner/report.h"
#include "runner/terminal_text.h"
#include "tests/runner/postgresql_server.h"
#include "tests/support/temp_dir.h"

namespace {

using runner::Archive;
using runner::Database;

// Passes every statement on, until it is told to fail the nth one from then on.
class FailingDatabase : public Database {
 public:
  FailingDatabase(std::unique_ptr<Database> inner, int* fail_in) : inner_(std::move(inner)), fail_in_(fail_in) {}
  std::vector<runner::Row> query(const std::string& sql, const std::vector<runner::Value>& params) override {
    if (*fail_in_ > 0 && --*fail_in_ == 0) throw runner::ArchiveError("the connection broke");
    return inner_->query(sql, params);
  }
  std::string key_column() const override { return inner_->key_column(); }
  std::string begin_write() const override { return inner_->begin_write(); }
  void lock_schema() override { inner_->lock_schema(); }

 private:
  std::unique_ptr<Database> inner_;
  int* fail_in_;
};

runner::Run sample_run(const std::string& host = "lab-1") {
  runner::Run run;
  run.uuid = runner::new_uuid();
  run.started_at = "2026-12-20T10:00:00Z";
  run.engine = "native";
  run.version = "1.2.3";
  run.build = "abc1234";
  run.repeat = 2;
  run.label = "after the BIOS update";
  run.note = "fan at full speed";
  run.record = {{"engine", "native"}, {"governor", "performance"}, {"logical processors", "8"}};
  run.machine = {host, "Test CPU", 2400.5, 16'000'000, "Linux 6.18", "vda (Disk)"};
  return run;
}

runner::Measurement measurement(int test, const std::string& label, int repetition, uint64_t ns) {
  runner::Measurement m;
  m.test = test;
  m.program = "ZORAB" + std::to_string(test);
  m.label = label;
  m.ordinal = 1;
  m.repetition = repetition;
  m.hundredths = 895;
  m.pc_index = "3.6";
  m.at_index = ">1.0";
  m.ns = ns;
  return m;
}

runner::TestOutcome done(int test, int repetition) {
  return {test, "ZORAB" + std::to_string(test), repetition, "done", 0};
}

class ArchiveTest : public testing::TestWithParam<std::string> {
 public:
  // One server for the suite's PostgreSQL cases, started by the first of them.
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      if (server_ == nullptr) server_ = new test::PostgresqlServer;
      ASSERT_TRUE(server_->error().empty()) << server_->error();
      address_ = server_->new_database();
    } else {
      address_ = dir_.file("data/kestrelwick/results.db");
    }
  }
  std::unique_ptr<Database> database() { return runner::open_database(address_, true); }
  Archive archive() { return Archive(database()); }

  static test::PostgresqlServer* server_;
  test::TempDir dir_;
  std::string address_;
};

test::PostgresqlServer* ArchiveTest::server_ = nullptr;

TEST_P(ArchiveTest, ARunIsKeptWithItsMachineAndMeasurementsUnderAVersionedSchema) {
  runner::Run run = sample_run();
  {
    Archive a = archive();
    const int64_t id = a.begin_run(run);
    a.add_program(id, {measurement(28, "8086/8088 Instruction Set:", 1, 100)}, done(28, 1));
    a.add_program(id, {measurement(28, "8086/8088 Instruction Set:", 2, 300)}, done(28, 2));
    a.finish_run(id, "2026-12-20T10:05:00Z");
    // Another machine's run, so the archive holds two machines.
    a.finish_run(a.begin_run(sample_run("lab-2")), "2026-12-20T11:00:00Z");
  }
  // Opened again: the schema is there, of this program's version, and nothing is made twice.
  Archive again = archive();
  EXPECT_EQ(database()->query("SELECT version FROM schema_version", {}),
            std::vector<runner::Row>{{std::to_string(runner::SCHEMA_VERSION)}});
  const std::optional<runner::Run> loaded = again.load(run.uuid.substr(0, 8));
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->complete);
  EXPECT_EQ(loaded->finished_at, "2026-12-20T10:05:00Z");
  EXPECT_EQ(loaded->version, "1.2.3");
  EXPECT_EQ(loaded->build, "abc1234");
  EXPECT_EQ(loaded->record, run.record);
  EXPECT_EQ(loaded->machine, run.machine);
  EXPECT_EQ(loaded->measurements, (std::vector{measurement(28, "8086/8088 Instruction Set:", 1, 100),
                                               measurement(28, "8086/8088 Instruction Set:", 2, 300)}));
  EXPECT_EQ(loaded->outcomes, (std::vector{done(28, 1), done(28, 2)}));
  EXPECT_EQ(again.load("latest")->machine.hostname, "lab-2");
  EXPECT_EQ(again.load(std::to_string(loaded->id))->uuid, run.uuid);
  // Digits that are no run's number and can begin no uuid (a uuid's ninth character is a dash),
  // where two digits would begin one uuid in 256.
  EXPECT_FALSE(again.load("999999999"));
  const std::vector<runner::MachineRow> machines = again.machines();
  ASSERT_EQ(machines.size(), 2u);
  EXPECT_EQ(machines[0].runs, 1);
}

TEST_P(ArchiveTest, AnInterruptedRunStaysIncompleteAndAFailedWriteLeavesNoHalf) {
  int fail_in = 0;
  Archive a(std::make_unique<FailingDatabase>(database(), &fail_in));
  const int64_t id = a.begin_run(sample_run());
  a.add_program(id, {measurement(28, "first", 1, 100)}, done(28, 1));
  // The second program's write breaks after its first measurement: none of it stays.
  fail_in = 3;  // BEGIN, the first measurement, then the second fails
  EXPECT_THROW(a.add_program(id, {measurement(21, "a", 1, 1), measurement(21, "b", 1, 2)}, done(21, 1)),
               runner::ArchiveError);
  const std::optional<runner::Run> loaded = archive().load(std::to_string(id));
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->complete);
  EXPECT_TRUE(loaded->finished_at.empty());
  EXPECT_EQ(loaded->measurements, std::vector{measurement(28, "first", 1, 100)});
  EXPECT_EQ(loaded->outcomes.size(), 1u);
}

TEST_P(ArchiveTest, ExportedRunsImportOnceIntoAnotherArchive) {
  runner::Run run = sample_run();
  Archive source = archive();
  const int64_t id = source.begin_run(run);
  runner::Measurement no_span = measurement(20, "Extended Read:", 1, 0);
  no_span.ns.reset();
  no_span.hundredths.reset();
  no_span.pc_index = "N/A";
  no_span.errors = 3;
  no_span.not_timed = true;
  runner::Measurement sectors = measurement(26, "Reading 1000 Random Sectors:", 1, 7);
  sectors.sector_source = "block device /dev/vda";
  source.add_program(id, {measurement(20, "Conventional Read:", 1, 5), no_span}, {20, "ZORAB20", 1, "timed out", 0});
  source.add_program(id, {sectors}, done(26, 1));
  source.add_program(id, {}, {23, "ZORAB23", 1, "measured nothing", 0});
  const std::string document = runner::export_runs({*source.load("latest")});

  test::TempDir other;
  Archive target(runner::open_sqlite(other.file("results.db")));
  const std::vector<runner::Run> runs = runner::import_document(document);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(target.import_run(runs[0]));
  EXPECT_FALSE(target.import_run(runner::import_document(document)[0]));
  ASSERT_EQ(target.runs().size(), 1u);
  const runner::Run imported = *target.load(run.uuid);
  const runner::Run original = *source.load(run.uuid);
  EXPECT_EQ(imported.measurements, original.measurements);
  EXPECT_EQ(imported.outcomes, original.outcomes);
  EXPECT_EQ(imported.machine, original.machine);
  EXPECT_EQ(imported.version, "1.2.3");
  EXPECT_EQ(imported.label, run.label);
  EXPECT_EQ(imported.note, run.note);
  EXPECT_EQ(imported.record, run.record);
  EXPECT_FALSE(imported.complete);
  EXPECT_EQ(runner::export_runs({imported}), document);
}

// A run is named by its number or by the beginning of its uuid, also one that begins with digits.
TEST_P(ArchiveTest, ARunIsFoundByItsNumberOrItsUuidsBeginningEvenOfDigits) {
  runner::Run run = sample_run();
  run.uuid = "12345678-9abc-4def-8123-456789abcdef";
  Archive a = archive();
  const int64_t id = a.begin_run(run);
  a.finish_run(id, "2026-12-20T10:05:00Z");
  const std::optional<runner::Run> by_uuid = a.load("12345678");
  ASSERT_TRUE(by_uuid);
  EXPECT_EQ(by_uuid->uuid, run.uuid);
  const std::optional<runner::Run> by_number = a.load(std::to_string(id));
  ASSERT_TRUE(by_number);
  EXPECT_EQ(by_number->uuid, run.uuid);
}

// An archive of the first schema, whose runs have no version, label, note or record, gains the
// columns when opened; its runs keep what they had and new runs record what they have.
TEST_P(ArchiveTest, AnArchiveOfTheFirstSchemaIsBroughtUpToDateKeepingItsRuns) {
  const runner::Run old_run = sample_run();
  archive().begin_run(old_run);
  for (const char* column :
       {"runs DROP COLUMN version", "runs DROP COLUMN label", "runs DROP COLUMN note", "runs DROP COLUMN record",
        "measurements DROP COLUMN not_timed", "measurements DROP COLUMN sector_source"})
    database()->query(std::string("ALTER TABLE ") + column, {});
  for (const char* index : {"measurements_run", "outcomes_run"})
    database()->query(std::string("DROP INDEX ") + index, {});
  database()->query("UPDATE schema_version SET version = 1", {});

  Archive a = archive();
  EXPECT_EQ(database()->query("SELECT version FROM schema_version", {}),
            std::vector<runner::Row>{{std::to_string(runner::SCHEMA_VERSION)}});
  const std::optional<runner::Run> kept = a.load(old_run.uuid);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->version, "");
  EXPECT_EQ(kept->label, "");
  EXPECT_TRUE(kept->record.empty());
  EXPECT_EQ(kept->build, "abc1234");
  const runner::Run new_run = sample_run();
  a.begin_run(new_run);
  EXPECT_EQ(archive().load(new_run.uuid)->version, "1.2.3");
  EXPECT_EQ(archive().load(new_run.uuid)->record, new_run.record);
  // A run's measurements and outcomes are found by index, whatever the archive's size.
  const std::string indexes =
      GetParam() == "sqlite" ? "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%_run' ORDER BY 1"
                             : "SELECT indexname FROM pg_indexes WHERE indexname LIKE '%_run' ORDER BY 1";
  const std::vector<runner::Row> found = database()->query(indexes);
  EXPECT_EQ(found, (std::vector<runner::Row>{{"measurements_run"}, {"outcomes_run"}}));
}

TEST_P(ArchiveTest, ASchemaNewerThanTheProgramIsRefused) {
  archive();
  database()->query("UPDATE schema_version SET version = 99", {});
  EXPECT_THROW(archive(), runner::ArchiveError);
}

// Holds each connection after its first run row until the other has made its own (or a while has
// passed, where the database lets only one writer in at a time), so two transactions each hold a
// row the other is about to add.
class MeetingDatabase : public Database {
 public:
  struct Meeting {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
  };
  MeetingDatabase(std::unique_ptr<Database> inner, Meeting* meeting) : inner_(std::move(inner)), meeting_(meeting) {}
  std::vector<runner::Row> query(const std::string& sql, const std::vector<runner::Value>& params) override {
    std::vector<runner::Row> rows = inner_->query(sql, params);
    if (sql.rfind("INSERT INTO runs", 0) == 0 && !met_) {
      met_ = true;
      std::unique_lock lock(meeting_->mutex);
      ++meeting_->count;
      meeting_->arrived.notify_all();
      meeting_->arrived.wait_for(lock, std::chrono::seconds(2), [&] { return meeting_->count >= 2; });
    }
    return rows;
  }
  std::string key_column() const override { return inner_->key_column(); }
  std::string begin_write() const override { return inner_->begin_write(); }
  void lock_schema() override { inner_->lock_schema(); }

 private:
  std::unique_ptr<Database> inner_;
  Meeting* meeting_;
  bool met_ = false;
};

// Two imports of the same two runs in opposite orders: each transaction holds the run the other
// adds next. The server ends one of them as a deadlock; begun again, it finds both runs there.
TEST_P(ArchiveTest, ImportsThatWaitForEachOtherBothEndWithEveryRunOnce) {
  archive();
  runner::Run first = sample_run();
  runner::Run second = sample_run();
  MeetingDatabase::Meeting meeting;
  std::array<int, 2> added{};
  std::array<std::string, 2> failed;
  const auto import = [&](size_t which, std::vector<runner::Run> runs) {
    try {
      Archive a(std::make_unique<MeetingDatabase>(database(), &meeting));
      added[which] = a.import_runs(runs);
    } catch (const std::exception& e) {
      failed[which] = e.what();
    }
  };
  std::thread one(import, 0, std::vector{first, second});
  std::thread other(import, 1, std::vector{second, first});
  one.join();
  other.join();
  EXPECT_EQ(failed, (std::array<std::string, 2>{}));
  EXPECT_EQ(added[0] + added[1], 2);
  EXPECT_EQ(archive().runs().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Databases, ArchiveTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(ArchiveAddress, PasswordsAreMaskedInEveryForm) {
  const struct {
    const char* address;
    const char* shown;
  } cases[] = {
      {"postgresql://lab:s3cret@db.example/results", "postgresql://lab:***@db.example/results"},
      {"Postgresql://lab:TopSecret9@127.0.0.1:55432/results", "Postgresql://lab:***@127.0.0.1:55432/results"},
      // A password holding the characters that end other parts of a URL.
      {"postgresql://alice:S3c?retPW@127.0.0.1:1/db", "postgresql://alice:***@127.0.0.1:1/db"},
      {"postgresql://alice:pa/ss@wo@rd@db/results", "postgresql://alice:***@db/results"},
      {"postgres://lab@db/results?password=s3cret&sslmode=require",
       "postgres://lab@db/results?password=***&sslmode=require"},
      {"postgres://db/results?sslmode=require&sslpassword=k3y",
       "postgres://db/results?sslmode=require&sslpassword=***"},
      {"postgres://db/results?pass%77ord=s3cret", "postgres://db/results?pass%77ord=***"},
      {"host=db dbname=results password='s 3cret' user=lab", "host=db dbname=results password=*** user=lab"},
      {"host=db dbname=results PASSWORD=s3cret", "host=db dbname=results PASSWORD=***"},
      {"host=db sslpassword = k3y&more dbname=results", "host=db sslpassword = *** dbname=results"},
      {"mysql://root:hunter2@db/lab", "mysql://root:***@db/lab"},
      {"postgresql://lab@db/results", "postgresql://lab@db/results"},
      {"/home/lab/results.db", "/home/lab/results.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(runner::masked_address(c.address), c.shown);
}

// Only a PostgreSQL address or a plain path is taken; an address of another kind, or one libpq
// would misread, is refused before anything is made or connected, and its message hides the
// password.
TEST(ArchiveAddress, AnAddressOfAnotherKindIsRefused) {
  const struct {
    const char* address;
    const char* secret;  // must not show
  } cases[] = {
      {"mysql://root:hunter2@db/lab", "hunter2"},
      {"sqlite:results.db", nullptr},
      {"file:results.db", nullptr},
      {"postgresql:results", nullptr},
      {"host=db dbname=results PASSWORD=hunter2", "hunter2"},
      {"results=2026.db", nullptr},
      {"postgresql://alice:hun/ter2@127.0.0.1:1/db", "hun"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    try {
      runner::open_database(c.address);
      ADD_FAILURE() << c.address << " was taken";
    } catch (const runner::AddressError& e) {
      if (c.secret != nullptr) {
        EXPECT_EQ(std::string(e.what()).find(c.secret), std::string::npos) << e.what();
      }
    }
  }
}

TEST(ArchiveAddress, AFailedConnectionNamesTheServerWithoutThePassword) {
  test::TempDir dir;
  std::string socket;
  for (const char c : dir.path().string() + "/nonexistent") socket += c == '/' ? std::string("%2F") : std::string(1, c);
  const std::string host = "host=" + dir.path().string() + "/nonexistent";
  const struct {
    std::string address;
    const char* shown;
  } cases[] = {
      {"postgresql://lab:s3cret@" + socket + "/results", "lab:***@"},
      {"POSTGRES://lab:s3c%3Fret@" + socket + "/results", "lab:***@"},
      {"postgresql://lab@" + socket + "/results?password=s3cret", "password=***"},
      {host + " dbname=results sslpassword=s3cret password='s3 cret'", "password=***"},
  };
  for (const auto& c : cases) {
    try {
      runner::open_database(c.address);
      ADD_FAILURE() << "connected";
    } catch (const runner::AddressError& e) {
      ADD_FAILURE() << "refused " << c.address << ": " << e.what();
    } catch (const runner::ArchiveError& e) {
      for (const char* secret : {"s3cret", "s3c?ret", "s3c%3Fret", "s3 cret"})
        EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.shown), std::string::npos) << e.what();
    }
  }
}

TEST(ArchiveText, ControlCharactersAreShownEscaped) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"lab-1", "lab-1"},
      {"\x1b]0;PWNED\x07\x1b[2J", "\\x1b]0;PWNED\\x07\\x1b[2J"},
      {"tab\there\nnewline\x7f", "tab\\x09here\\x0anewline\\x7f"},
      {"\xc2\x9b"
       "2J",
       "\\u009b2J"},  // C1 CSI in UTF-8
      {"\x9b"
       "2J",
       "\\x9b2J"},  // a byte that is no UTF-8
      {"Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x86\x92 \xf0\x9f\x96\xa5",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x86\x92 \xf0\x9f\x96\xa5"},
      {"\xe2\x86", "\\xe2\\x86"},  // cut short
      {"\xc0\x9b", "\\xc0\\x9b"},  // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(runner::shown(c.text), c.shown);
}

// An import document with one value no export holds: the whole document is refused, naming the
// run and the field, and nothing of it is added, not even the good run before it.
TEST(ArchiveImport, ADocumentWithAValueNoExportHoldsIsRefusedWhole) {
  runner::Run good = sample_run();
  good.measurements = {measurement(28, "mix", 1, 100)};
  good.outcomes = {done(28, 1)};
  runner::Run bad = good;
  bad.uuid = "0badc0de-0000-4000-8000-000000000000";
  const nlohmann::json valid = nlohmann::json::parse(runner::export_runs({good, bad}));
  const struct {
    const char* pointer;  // in the second run
    nlohmann::json value;
    const char* named;
  } cases[] = {
      {"/measurements/0/hundredths", -1, "measurements[0].hundredths"},
      {"/measurements/0/hundredths", 1ULL << 40, "measurements[0].hundredths"},
      {"/measurements/0/ns", nlohmann::json::parse("1180591620717411303424"), "measurements[0].ns"},
      {"/measurements/0/ns", 9223372036854775808ULL, "measurements[0].ns"},
      {"/measurements/0/ns", 1.5, "measurements[0].ns"},
      {"/measurements/0/errors", "3", "measurements[0].errors"},
      {"/measurements/0/label", std::string("ho\0st", 5), "measurements[0].label"},
      {"/measurements/0/test", 21, "measurements[0]: test 21, repetition 1 has no outcome"},
      {"/measurements/0/ordinal", 0, "measurements[0].ordinal"},
      {"/machine/memory_kb", -1, "machine.memory_kb"},
      {"/machine/hostname", std::string("ho\0st", 5), "machine.hostname"},
      {"/machine/cpu_mhz", "fast", "machine.cpu_mhz"},
      {"/repeat", -5, "repeat"},
      {"/outcomes/0/status", "exploded", "outcomes[0].status"},
      {"/outcomes/0/exit_code", 1000, "outcomes[0].exit_code"},
      {"/outcomes/0/repetition", 0, "outcomes[0].repetition"},
      {"/complete", 1, "complete"},
      {"/uuid", "\x1b[2J", "uuid"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    nlohmann::json document = valid;
    document["runs"][1][nlohmann::json::json_pointer(c.pointer)] = c.value;
    const std::string file = dir.file("export.json");
    std::ofstream(file) << document.dump();
    const std::string archive_file = dir.file("results.db");
    try {
      runner::import_file(file, [&] { return Archive(runner::open_sqlite(archive_file)); });
      ADD_FAILURE() << c.pointer << " = " << c.value.dump() << " was taken";
    } catch (const runner::ArchiveError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("run 2"), std::string::npos) << message;
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
      EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    }
    EXPECT_FALSE(std::filesystem::exists(archive_file)) << c.pointer;
  }
}

TEST(ArchiveImport, AFileThatIsNoExportSaysWhatWasExpected) {
  test::TempDir dir;
  for (const char* text : {"not json at all", "[1, 2]", "{\"runs\": []}", "{\"kestrelwick_runs\": 1, \"runs\": {}}",
                           "{\"kestrelwick_runs\": 1, \"runs\": [3]}"}) {
    std::ofstream(dir.file("x.json")) << text;
    try {
      runner::import_file(dir.file("x.json"), [&]() -> Archive { throw std::logic_error("opened"); });
      ADD_FAILURE() << text;
    } catch (const runner::ArchiveError& e) {
      const std::string message = e.what();
      EXPECT_TRUE(message.find("\"kestrelwick_runs\": 1") != std::string::npos ||
                  message.find("run 1") != std::string::npos)
          << message;
      EXPECT_NE(message.find(dir.file("x.json")), std::string::npos) << message;
    }
  }
}

}  // namespace
