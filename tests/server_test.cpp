// The server path for real: the exact connection strings reach a PostgreSQL server of the tests'
// own through its ODBC driver registered as "SQL Server", and a SQLite file through the SQLite
// ODBC driver; a whole run there gives what the embedded run gives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <iostream>
#include <map>

#include "journal/JournalPlace.h"
#include "journal/JournalStore.h"
#include "schema/Currency.h"
#include "schema/TableDefs.h"
#include "support/MergeCases.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

#define REQUIRE_SERVER()                                       \
    do {                                                       \
        const QString why = PostgresServer::Unavailable();     \
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString(); \
    } while (false)

// Every table a run touches, each row's values normalised (amounts exact, whatever their type).
QStringList Content(QSqlDatabase& db) {
    QStringList content;
    for (const char* table :
         {"System", "Brand", "LastID", "OldID", "Fac", "AltGX", "PriceList", "MovementStock", "SPG",
          "Price", "Sale", "Pta5", "Alt5", "AltG5", "FacD5"}) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        EXPECT_TRUE(query.exec(QString("SELECT * FROM %1").arg(table)))
            << table << ": " << query.lastError().text().toStdString();
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                const QVariant value = query.value(i);
                QString text = value.isNull() ? QStringLiteral("NULL") : value.toString();
                try {
                    if (!value.isNull()) text = schema::Currency::FromVariant(value).toString();
                } catch (...) {
                }
                values << text;
            }
            rows << values.join('|');
        }
        rows.sort();
        content << QString("== %1 (%2 rows)").arg(table).arg(rows.size()) << rows;
    }
    return content;
}

std::atomic<int> g_connections{0};

// Opens a database of `driver` named `name` under a connection of its own, hands it to `use`,
// and lets the connection go.
template <typename Use>
void OnDatabase(const QString& driver, const QString& name, Use use) {
    const QString connection = QString("server-test-%1").arg(++g_connections);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
        db.setDatabaseName(name);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        use(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

QStringList ContentOf(const QString& driver, const QString& name) {
    QStringList content;
    OnDatabase(driver, name, [&content](QSqlDatabase& db) { content = Content(db); });
    return content;
}

void ExpectSameContent(const QStringList& actual, const QStringList& expected) {
    if (actual.size() != expected.size()) {
        QStringList a = actual, e = expected;
        for (const QString& line : expected)
            a.removeOne(line);
        for (const QString& line : actual)
            e.removeOne(line);
        for (const QString& line : a)
            std::cerr << "only actual: " << line.toStdString() << "\n";
        for (const QString& line : e)
            std::cerr << "only expected: " << line.toStdString() << "\n";
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "line " << i;
}

// A run's standard output without the lines naming its backup and its journal: a file gets a
// backup, and a file's journal lies beside it, a server's in the data folder.
QStringList WithoutFileLines(const QString& out) {
    QStringList lines = out.split('\n');
    lines.removeIf([](const QString& line) {
        return line.startsWith(QStringLiteral("สำรองข้อมูล")) ||
               line.startsWith(QStringLiteral("บันทึกการเปลี่ยนแปลง"));
    });
    return lines;
}

demo::DemoOptions Options(const QString& dir, const char* version, int parts = 600) {
    demo::DemoOptions options;
    options.dir = dir;
    options.version = version;
    options.parts = parts;
    options.chunkRows = 250;
    return options;
}

struct ServerCase {
    const char* version;
    bool serverMachine;  // the "SQL Server" ODBC kind; else the OLE DB kind
};

class WholeRunOnAServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(WholeRunOnAServer, GivesWhatTheEmbeddedRunGives) {
    REQUIRE_SERVER();
    const ServerCase& c = GetParam();
    Workspace workspace;
    PostgresServer server;
    server.CreateDatabase("stock");
    OdbcRegistration registration(OdbcRegistration::PostgresDriver());

    const demo::DemoResult embedded =
        demo::WriteDemo(Options(workspace.Path("embedded"), c.version));
    demo::DemoOptions onServer = Options(workspace.Path("server"), c.version);
    onServer.odbc = server.OdbcString("stock");
    const demo::DemoResult served = demo::WriteDemo(onServer);

    const Outcome local = RunVelthorn(
        {"--price-list", embedded.priceListPath, "--data", embedded.productPath, "--reorganise"});
    ASSERT_EQ(local.exitCode, 0) << local.err.toStdString();
    QStringList arguments = {"--price-list",     served.priceListPath, "--server",
                             server.socketDir(), "--database",         "stock",
                             "--login",          server.user(),        "--password",
                             server.password(),  "--reorganise"};
    if (!c.serverMachine) arguments << "--client-machine";
    const Outcome remote = RunVelthorn(arguments);
    ASSERT_EQ(remote.exitCode, 0) << remote.err.toStdString();
    // The same report and summary; only the file gets a backup. Each names its own journal,
    // and both hold the run's rows (the server's found by comparing its tables).
    EXPECT_FALSE(remote.out.contains(QStringLiteral("ย้อนกลับไม่ได้")));
    EXPECT_FALSE(local.out.contains(QStringLiteral("ย้อนกลับไม่ได้")));
    EXPECT_EQ(WithoutFileLines(remote.out), WithoutFileLines(local.out));

    ExpectSameContent(ContentOf("QODBC", server.OdbcString("stock")),
                      ContentOf("QSQLITE", embedded.productPath));
    EXPECT_EQ(Rows(served.priceListPath, "SELECT * FROM PriceListAll ORDER BY PartNO"),
              Rows(embedded.priceListPath, "SELECT * FROM PriceListAll ORDER BY PartNO"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholeRunOnAServer,
                         ::testing::Values(ServerCase{"P.64 (Bar)", true},
                                           ServerCase{"V.31", false}),
                         [](const auto& info) {
                             return std::string(info.param.serverMachine ? "OdbcKindP64"
                                                                         : "OleDbKindV31");
                         });

// The bulk engine on the server against the row-by-row path on a file: the same end state where
// every rule of the merge shows.
TEST(BulkOnAServer, EndsWhereTheRowByRowPathEndsOnAFile) {
    REQUIRE_SERVER();
    for (const char* version : {"P.64 (Bar)", "V.31", "P.49 (Bar)"}) {
        SCOPED_TRACE(version);
        Workspace workspace;
        PostgresServer server;
        server.CreateDatabase("stock");
        OdbcRegistration registration(OdbcRegistration::PostgresDriver());
        QDir().mkpath(workspace.Path("server"));
        WriteMergeCases(demo::WriteTarget::File(workspace.product()), workspace.priceList(),
                        version);
        const QString serverList = workspace.Path("server/PriceList_DAIHATSU.db");
        WriteMergeCases(demo::WriteTarget::Odbc(server.OdbcString("stock")), serverList, version);

        const Outcome local = RunVelthorn({"--price-list", workspace.priceList(), "--data",
                                           workspace.product(), "--reorganise", "--row-by-row"});
        ASSERT_EQ(local.exitCode, 0) << local.err.toStdString();
        const QString trace = workspace.Path("trace.sql");
        const Outcome remote =
            RunVelthorn({"--price-list", serverList, "--server", server.socketDir(), "--database",
                         "stock", "--login", server.user(), "--password", server.password(),
                         "--reorganise", "--trace", trace});
        ASSERT_EQ(remote.exitCode, 0) << remote.err.toStdString();
        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains("Engine = bulk (PostgreSQL)"));
        EXPECT_EQ(WithoutFileLines(remote.out), WithoutFileLines(local.out));
        ExpectSameContent(ContentOf("QODBC", server.OdbcString("stock")),
                          ContentOf("QSQLITE", workspace.product()));
        EXPECT_EQ(Rows(serverList, "SELECT * FROM PriceListAll ORDER BY PartNO"),
                  Rows(workspace.priceList(), "SELECT * FROM PriceListAll ORDER BY PartNO"));
    }
}

// Each part's price on the server, by its identifier.
std::map<int, double> PricesOn(const QString& odbc) {
    std::map<int, double> prices;
    OnDatabase("QODBC", odbc, [&prices](QSqlDatabase& db) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec("SELECT PartID, Price FROM Pta5"));
        while (query.next())
            prices[query.value(0).toInt()] = query.value(1).toDouble();
    });
    return prices;
}

// The tables of the server's database whose names start with `prefix`.
QStringList TablesStartingWith(const QString& odbc, const QString& prefix) {
    QStringList found;
    OnDatabase("QODBC", odbc, [&found, &prefix](QSqlDatabase& db) {
        for (const QString& table : db.tables()) {
            if (table.startsWith(prefix, Qt::CaseInsensitive)) found << table;
        }
    });
    return found;
}

// The demo on a server of the test's own, and the arguments that reach its database.
struct DemoOnServer {
    explicit DemoOnServer(int parts) {
        server.CreateDatabase("stock");
        demo::DemoOptions options = Options(workspace.Path("server"), "P.64 (Bar)", parts);
        options.odbc = odbc();
        served = demo::WriteDemo(options);
        at = {"--server", server.socketDir(), "--database", "stock",
              "--login",  server.user(),      "--password", server.password()};
    }
    QString odbc() const { return server.OdbcString("stock"); }
    QStringList content() const { return ContentOf("QODBC", odbc()); }

    Workspace workspace;
    PostgresServer server;
    OdbcRegistration registration{OdbcRegistration::PostgresDriver()};
    demo::DemoResult served;
    QStringList at;
};

// A run on a server is journalled with its rows, as one on a file is (found by comparing the
// tables it writes before and after): its changes workbook counts the prices that moved, and
// undo with --remove-added gives back the database before the run, with either engine.
class JournalOnAServer : public ::testing::TestWithParam<bool> {};

TEST_P(JournalOnAServer, TheChangesWorkbookReadsTheRunAndUndoGivesTheDatabaseBeforeIt) {
    REQUIRE_SERVER();
    const bool rowByRow = GetParam();
    DemoOnServer demo(300);
    const QStringList& at = demo.at;
    const QStringList before = demo.content();
    const std::map<int, double> pricesBefore = PricesOn(demo.odbc());

    const QString trace = demo.workspace.Path("trace.sql");
    QStringList run =
        QStringList{"--price-list", demo.served.priceListPath, "--reorganise", "--trace", trace} +
        at;
    if (rowByRow) run << "--row-by-row";
    const Outcome ran = RunVelthorn(run);
    ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_FALSE(ran.out.contains(QStringLiteral("ย้อนกลับไม่ได้"))) << ran.out.toStdString();
    // The tables were copied and compared on the server, and the copies are gone.
    const QString traced = QString::fromUtf8(test::ContentOf(trace));
    EXPECT_TRUE(traced.contains("CREATE TABLE vtj_")) << "no copy made on the server";
    EXPECT_TRUE(traced.contains(" EXCEPT SELECT * FROM vtj_")) << "not compared on the server";
    EXPECT_EQ(TablesStartingWith(demo.odbc(), "vtj_"), QStringList());
    ASSERT_NE(demo.content(), before);
    int rose = 0, fell = 0;
    for (const auto& [part, price] : PricesOn(demo.odbc())) {
        const auto was = pricesBefore.find(part);
        if (was == pricesBefore.end()) continue;
        rose += price > was->second;
        fell += price < was->second;
    }
    ASSERT_GT(rose + fell, 0);

    const QString book = demo.workspace.Path("changes.xlsx");
    const Outcome written = RunVelthorn(QStringList{"--changes", book} + at);
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (!soffice.isEmpty()) {
        const QString folder = demo.workspace.Path("csv");
        const Outcome converted =
            ConvertSheetsToCsv(soffice, book, folder, demo.workspace.Path("lo"));
        ASSERT_EQ(converted.exitCode, 0) << converted.err.toStdString();
        EXPECT_EQ(CsvLines(folder + QStringLiteral("/changes-ราคาขึ้น.csv")).size() - 1, rose);
        EXPECT_EQ(CsvLines(folder + QStringLiteral("/changes-ราคาลง.csv")).size() - 1, fell);
    }

    const Outcome undone = RunVelthorn(QStringList{"--undo", "last", "--remove-added"} + at);
    ASSERT_EQ(undone.exitCode, 0) << undone.err.toStdString();
    ExpectSameContent(demo.content(), before);
}

// Killed half-way, the run's journal holds the tables as they were before it wrote: undo
// compares them with the server's and gives back the database before the run.
TEST_P(JournalOnAServer, AKilledRunIsUndoneToTheDatabaseBeforeIt) {
    REQUIRE_SERVER();
    const bool rowByRow = GetParam();
    DemoOnServer demo(1200);
    const QStringList& at = demo.at;
    const QStringList before = demo.content();

    QStringList run = QStringList{"--price-list", demo.served.priceListPath} + at;
    if (rowByRow) run << "--row-by-row";
    QProcess process;
    process.setReadChannel(QProcess::StandardError);
    process.start(Program("velthorn"), run);
    ASSERT_TRUE(process.waitForStarted());
    // Into the third chunk: the first two are merged and committed.
    const QByteArray point = QStringLiteral("DAIHATSU_3").toUtf8();
    QByteArray seen;
    while (!seen.contains(point) && process.state() == QProcess::Running) {
        process.waitForReadyRead(20);
        seen += process.readAllStandardError();
    }
    process.kill();
    process.waitForFinished();
    ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "the run ended before it was killed";
    ASSERT_NE(demo.content(), before);

    // The copies the killed run made are compared by the undo, then dropped.
    EXPECT_NE(TablesStartingWith(demo.odbc(), "vtj_"), QStringList());
    const Outcome undone = RunVelthorn(QStringList{"--undo", "last", "--remove-added"} + at);
    ASSERT_EQ(undone.exitCode, 0) << undone.err.toStdString();
    ExpectSameContent(demo.content(), before);
    EXPECT_EQ(TablesStartingWith(demo.odbc(), "vtj_"), QStringList());
}

// Where the server cannot compare a table's rows (PostgreSQL has no equality for json, as SQL
// Server has none for ntext), the copy is read back whole and compared here: undo still gives
// the database before the run.
TEST(JournalOnAServerTable, ThatTheServerCannotCompareIsComparedHere) {
    REQUIRE_SERVER();
    DemoOnServer demo(300);
    const QStringList& at = demo.at;
    OnDatabase("QODBC", demo.odbc(), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("ALTER TABLE Pta5 ADD COLUMN Extra json"))
            << query.lastError().text().toStdString();
    });
    const QStringList before = demo.content();
    const Outcome ran = RunVelthorn(QStringList{"--price-list", demo.served.priceListPath} + at);
    ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    ASSERT_NE(demo.content(), before);
    const Outcome undone = RunVelthorn(QStringList{"--undo", "last", "--remove-added"} + at);
    ASSERT_EQ(undone.exitCode, 0) << undone.err.toStdString();
    ExpectSameContent(demo.content(), before);
    EXPECT_EQ(TablesStartingWith(demo.odbc(), "vtj_"), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Engines, JournalOnAServer, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "RowByRow" : "Bulk");
                         });

TEST(SqliteOdbcDriver, FileDatabaseThroughOdbcGivesWhatTheEmbeddedRunGives) {
    if (const QString why = OdbcRegistration::SqliteDriverUnavailable(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    Workspace workspace;
    OdbcRegistration registration(OdbcRegistration::SqliteDriver());
    const demo::DemoResult embedded =
        demo::WriteDemo(Options(workspace.Path("embedded"), "P.49 (Bar)"));
    const demo::DemoResult viaOdbc = demo::WriteDemo(Options(workspace.Path("odbc"), "P.49 (Bar)"));
    ASSERT_EQ(RunVelthorn({"--price-list", embedded.priceListPath, "--data", embedded.productPath})
                  .exitCode,
              0);
    const QString trace = workspace.Path("trace.sql");
    const Outcome outcome =
        RunVelthorn({"--price-list", viaOdbc.priceListPath, "--server", "localhost", "--database",
                     viaOdbc.productPath, "--login", "sa", "--password", "pw", "--trace", trace});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    ExpectSameContent(ContentOf("QSQLITE", viaOdbc.productPath),
                      ContentOf("QSQLITE", embedded.productPath));
    // Yes/no values went to the server kind as 1 and 0.
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("-- cnData: QueryTimeout = 100"));
    EXPECT_FALSE(text.contains(", True, "));
}

// The changes a journal holds for its first run: each row's table, key and operation, and its
// columns' values before and after as the operator reads them (a driver may hand a number over
// as its text); sorted.
QStringList JournalledChanges(const QString& journalPath) {
    auto store = journal::JournalStore::Open(journalPath, false);
    store->FoldPending();
    QStringList lines;
    for (const journal::RowChange& change : store->ChangesOf(1)) {
        QStringList line = {change.table, change.KeyShown(),
                            journal::OperationName(change.operation),
                            QString::number(change.copies)};
        for (const journal::ColumnChange& column : change.columns) {
            line << column.column + ":" + column.before.Shown() + ">" + column.after.Shown();
        }
        lines << line.join('|');
    }
    lines.sort();
    return lines;
}

// Where no hook shows a run's rows (the file reached through the SQLite ODBC driver), both
// engines journal, by comparing the tables, exactly the rows the hook journals on the file.
TEST(SqliteOdbcDriver, BothEnginesJournalWhatTheHookJournals) {
    if (const QString why = OdbcRegistration::SqliteDriverUnavailable(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    OdbcRegistration registration(OdbcRegistration::SqliteDriver());
    for (const char* version : {"P.64 (Bar)", "V.31", "V.46 (Bar)"}) {
        SCOPED_TRACE(version);
        Workspace workspace;
        const auto files = [&workspace, version](const QString& name) {
            QDir().mkpath(workspace.Path(name));
            const QString product = workspace.Path(name + "/Sarnovik.db");
            const QString list = workspace.Path(name + "/PriceList_DAIHATSU.db");
            WriteMergeCases(demo::WriteTarget::File(product), list, version);
            return std::make_pair(product, list);
        };
        const auto [hooked, hookedList] = files("hooked");
        ASSERT_EQ(
            RunVelthorn({"--price-list", hookedList, "--data", hooked, "--reorganise"}).exitCode,
            0);
        const QStringList expected = JournalledChanges(hooked + ".velthorn-log");
        ASSERT_FALSE(expected.isEmpty());
        for (const bool rowByRow : {false, true}) {
            SCOPED_TRACE(rowByRow ? "row by row" : "bulk");
            const auto [product, list] = files(rowByRow ? "rows" : "bulk");
            QStringList arguments = {"--price-list", list,    "--server",    "localhost",
                                     "--database",   product, "--login",     "sa",
                                     "--password",   "pw",    "--reorganise"};
            if (rowByRow) arguments << "--row-by-row";
            const Outcome outcome = RunVelthorn(arguments);
            ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
            const QStringList journalled =
                JournalledChanges(journal::JournalOfServer("localhost", product));
            EXPECT_EQ(journalled, expected);
        }
    }
}

TEST(SqliteOdbcDriver, PreviewIsRefusedWhereTheDriverCannotNestTransactions) {
    if (const QString why = OdbcRegistration::SqliteDriverUnavailable(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    Workspace workspace;
    OdbcRegistration registration(OdbcRegistration::SqliteDriver());
    const demo::DemoResult viaOdbc = demo::WriteDemo(Options(workspace.Path(""), "V.31", 100));
    const QStringList before = ContentOf("QSQLITE", viaOdbc.productPath);
    const Outcome outcome =
        RunVelthorn({"--preview", "--price-list", viaOdbc.priceListPath, "--server", "localhost",
                     "--database", viaOdbc.productPath, "--login", "sa", "--password", "pw"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("preview is not possible")) << outcome.err.toStdString();
    EXPECT_EQ(ContentOf("QSQLITE", viaOdbc.productPath), before);
}

TEST(ServerFailures, WrongLoginOrDatabaseFailsOnceWithTheDetail) {
    REQUIRE_SERVER();
    Workspace workspace;
    PostgresServer server;
    server.CreateDatabase("stock");
    OdbcRegistration registration(OdbcRegistration::PostgresDriver());
    demo::WritePriceList(workspace.priceList(), {});
    struct Case {
        const char* database;
        const char* password;
        const char* detail;
    };
    for (const Case& c : {Case{"stock", "wrong-password", "password authentication failed"},
                          Case{"nostock", nullptr, "does not exist"}}) {
        SCOPED_TRACE(c.detail);
        const QString password = c.password ? QString(c.password) : server.password();
        const QString trace = workspace.Path("trace.sql");
        const Outcome outcome = RunVelthorn(
            {"--price-list", workspace.priceList(), "--server", server.socketDir(), "--database",
             c.database, "--login", server.user(), "--password", password, "--trace", trace});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, QStringLiteral("ไม่สามรถบันทึกได้\n"));
        EXPECT_TRUE(outcome.err.contains(c.detail)) << outcome.err.toStdString();
        EXPECT_FALSE(outcome.err.contains(password)) << outcome.err.toStdString();
        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()).count("-- cnData: Open "), 1);  // no retry
    }
}

TEST(ServerPassword, TakenFromTheEnvironmentWhenNotOnTheCommandLine) {
    REQUIRE_SERVER();
    Workspace workspace;
    PostgresServer server;
    server.CreateDatabase("stock");
    OdbcRegistration registration(OdbcRegistration::PostgresDriver());
    {
        demo::DemoOptions options;
        options.dir = workspace.Path("");
        options.odbc = server.OdbcString("stock");
        options.parts = 50;
        demo::WriteDemo(options);
    }
    const QString trace = workspace.Path("trace.sql");
    const QStringList arguments = {"--price-list", workspace.priceList(),
                                   "--server",     server.socketDir(),
                                   "--database",   "stock",
                                   "--login",      server.user(),
                                   "--trace",      trace};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELTHORN_PASSWORD", server.password());
    const Outcome outcome = RunProgram(Program("velthorn"), arguments, {}, {}, environment);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString traced = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(traced.contains("3cret")) << "a piece of the password is in the trace";
    EXPECT_TRUE(traced.contains("pwd=********;database=stock;"));
    // Without it, on a terminal, the password is asked for and read unseen.
    environment.remove("VELTHORN_PASSWORD");
    if (!QStandardPaths::findExecutable("script").isEmpty()) {
        QStringList words = {Program("velthorn")};
        for (const QString& argument : arguments)
            words << "'" + argument + "'";
        QProcess terminal;
        terminal.setProcessEnvironment(environment);
        terminal.start("script", {"-qec", words.join(' '), "/dev/null"});
        ASSERT_TRUE(terminal.waitForStarted());
        QString said;
        while (!said.contains("Password for") && terminal.waitForReadyRead(30000))
            said += QString::fromUtf8(terminal.readAll());
        terminal.write(server.password().toUtf8() + "\n");
        ASSERT_TRUE(terminal.waitForFinished(120000));
        said += QString::fromUtf8(terminal.readAll());
        EXPECT_EQ(terminal.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Password for " + server.user())) << said.toStdString();
        EXPECT_FALSE(said.contains("3cret")) << said.toStdString();
    }
    // With no terminal to ask on, there is no password: the server says so.
    const Outcome refused = RunProgram(Program("velthorn"), arguments, {}, {}, environment);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("password")) << refused.err.toStdString();
}

TEST(ServerFailures, ServerGoingAwayMidRunEndsInTheFailurePath) {
    REQUIRE_SERVER();
    Workspace workspace;
    auto server = std::make_unique<PostgresServer>();
    server->CreateDatabase("stock");
    OdbcRegistration registration(OdbcRegistration::PostgresDriver());
    demo::DemoOptions options = Options(workspace.Path(""), "P.64 (Bar)", 4000);
    // Eighty chunks of list rows: when the first is merged, more work is left than the server
    // takes to go, however fast the engine.
    options.rows = 20000;
    options.odbc = server->OdbcString("stock");
    const demo::DemoResult served = demo::WriteDemo(options);

    QProcess process;
    process.setReadChannel(QProcess::StandardError);
    process.start(Program("velthorn"), {"--price-list", served.priceListPath, "--server",
                                        server->socketDir(), "--database", "stock", "--login",
                                        server->user(), "--password", server->password()});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray seen;
    while (!seen.contains(QStringLiteral("กำลังเปลี่ยนราคา").toUtf8()) &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardError();
    }
    // At once: the merge of the chunk, the adding and the checks are still to come, however
    // fast the machine (a pause here let a quick run finish first).
    server->StopNow();
    ASSERT_TRUE(process.waitForFinished(120000));
    seen += process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("ไม่สามรถบันทึกได้\n"));
    const QString err = QString::fromUtf8(seen);
    // The driver's own words reach the operator.
    // psqlODBC words it by the moment it notices: the server closed the connection, or the
    // connection has been (or is) lost.
    EXPECT_TRUE(err.contains("closed the connection") || err.contains("connection has been lost") ||
                err.contains("connection lost"))
        << err.toStdString();
}

TEST(ServerSettings, CommandTimeOutReachesTheDriverAsQueryTimeOut) {
    REQUIRE_SERVER();
    Workspace workspace;
    PostgresServer server;
    server.CreateDatabase("stock");
    const QString driverTrace = workspace.Path("odbc-trace.log");
    OdbcRegistration registration(OdbcRegistration::PostgresDriver(), driverTrace);
    demo::DemoOptions options = Options(workspace.Path(""), "V.31", 20);
    options.odbc = server.OdbcString("stock");
    const demo::DemoResult served = demo::WriteDemo(options);
    QFile::remove(driverTrace);
    const Outcome outcome = RunVelthorn({"--price-list", served.priceListPath, "--server",
                                         server.socketDir(), "--database", "stock", "--login",
                                         server.user(), "--password", server.password()});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    QFile file(driverTrace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // SQL_ATTR_QUERY_TIMEOUT is attribute 0; 100 seconds is 0x64.
    EXPECT_TRUE(
        log.contains(QRegularExpression("SQLSetConnectAttr.c.*\\n\\s+Entry:\\n\\s+Connection = "
                                        "\\S+\\n\\s+Attribute = 0\\n\\s+Value = 0x64")))
        << log.left(2000).toStdString();
}

TEST(ServerDemo, CreatesItsTablesOnlyInAnEmptyDatabase) {
    REQUIRE_SERVER();
    Workspace workspace;
    PostgresServer server;
    server.CreateDatabase("stock");
    OdbcRegistration registration(OdbcRegistration::PostgresDriver());
    const QStringList arguments = {
        workspace.Path(""),        "--parts", "30", "--version", "P.45 (Bar)", "--odbc",
        server.OdbcString("stock")};
    QProcess first;
    first.start(Program("velthorn-demo"), arguments);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_FALSE(QString::fromUtf8(first.readAllStandardOutput()).contains(server.password()));
    const QStringList content = ContentOf("QODBC", server.OdbcString("stock"));
    EXPECT_TRUE(content.contains("== Pta5 (30 rows)"))
        << content.join('\n').left(500).toStdString();
    EXPECT_TRUE(content.contains("P.45 (Bar)"));
    QProcess second;
    second.start(Program("velthorn-demo"), arguments);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("already has a table"));
}

}  // namespace
