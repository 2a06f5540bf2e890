// Two engines, one merge: the bulk engine and the row-by-row path run on copies of the same input,
// and both databases must end equal, table by table, identifiers included; the end message, the
// report and the summary must read the same. The row-by-row path is the oracle.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

#include "journal/JournalStore.h"
#include "journal/Settle.h"
#include "merge/bulk/Batches.h"
#include "merge/bulk/ListFunctions.h"
#include "schema/BulkStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/Connection.h"
#include "sql/ConnectionKinds.h"
#include "support/MergeCases.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Every table of a SQLite file, by name, each row's values joined, rows sorted: the order rows
// were written in is no part of the result.
QStringList Dump(const QString& path) {
    QStringList dump;
    const QStringList tables =
        Rows(path,
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
             "ORDER BY name");
    for (const QString& table : tables) {
        QStringList rows = Rows(path, "SELECT * FROM \"" + table + "\"");
        std::sort(rows.begin(), rows.end());
        dump << "== " + table;
        dump << rows;
    }
    return dump;
}

// The headless run's standard output without the lines naming the backup (its time stamp) and
// the journal (beside each engine's own copy).
QString WithoutBackupLine(const QString& out) {
    QStringList lines = out.split(u'\n');
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& line) {
                                   return line.contains(".bak") || line.contains(".velthorn-log");
                               }),
                lines.end());
    return lines.join(u'\n');
}

// The journal of a run, time stamps, engine and paths aside: the run's record (how it ended, the
// list's size and digest, the counts), every row it changed with its values before and after, and
// its report lines; rows sorted.
QStringList JournalDump(const QString& product) {
    const QString journal = product + ".velthorn-log";
    if (!QFile::exists(journal)) return {"no journal"};
    // A run appends each commit's writes as they came; read, they fold into one change per row
    // (the last entry of a run that failed once the product shows whether it was committed).
    {
        auto store = journal::JournalStore::Open(journal, false);
        sql::Connection connection{"cnData"};
        connection.Open(sql::AccessConnectionString(product, false, "x"));
        for (const journal::RunRecord& run : store->Runs())
            journal::SettleLastEntry(*store, run.run, connection);
        connection.Close();
        store->FoldPending();
    }
    QStringList dump = Rows(journal,
                            "SELECT run, kind, outcome, list_size, list_sha256, list_rows, "
                            "rows_seen, parts_updated, protected_updated, inserted_own, "
                            "inserted_replacement, inserted_alternate, groups_rewritten, "
                            "second_pass_rows, report_lines FROM runs ORDER BY run");
    // Each row's values before and after, packed with their kinds.
    QStringList changes = Rows(journal,
                               "SELECT run, tbl, hex(key_value), op, copies, hex(vals) FROM "
                               "changes");
    changes.sort();
    dump << changes;
    dump << Rows(journal, "SELECT * FROM report_lines ORDER BY run, line");
    return dump;
}

struct EngineRun {
    Outcome outcome;
    QStringList product, priceList, journal;
    QString trace;
};

// Runs one engine on copies of the workspace's two files, in a folder of its own.
EngineRun RunEngine(const Workspace& source, const QString& name, bool rowByRow,
                    const QStringList& extra = {}) {
    const QString dir = source.Path(name);
    QDir().mkpath(dir);
    const QString product = dir + "/Sarnovik.db";
    const QString list = dir + "/PriceList_DAIHATSU.db";
    const QString trace = dir + "/trace.sql";
    EXPECT_TRUE(QFile::copy(source.product(), product));
    EXPECT_TRUE(QFile::copy(source.priceList(), list));
    QStringList arguments = {"--price-list", list, "--data", product, "--trace", trace};
    if (rowByRow) arguments << "--row-by-row";
    arguments << extra;
    EngineRun run;
    run.outcome = RunVelthorn(arguments);
    run.product = Dump(product);
    run.priceList = Dump(list);
    run.journal = JournalDump(product);
    QFile file(trace);
    if (file.open(QIODevice::ReadOnly)) run.trace = QString::fromUtf8(file.readAll());
    return run;
}

// Lines of one dump missing from the other, for a readable failure.
QString Difference(const QStringList& bulk, const QStringList& rows) {
    QString text;
    QStringList onlyBulk = bulk, onlyRows = rows;
    for (const QString& line : rows)
        onlyBulk.removeOne(line);
    for (const QString& line : bulk)
        onlyRows.removeOne(line);
    for (const QString& line : onlyBulk.mid(0, 20))
        text += "  bulk only:       " + line + "\n";
    for (const QString& line : onlyRows.mid(0, 20))
        text += "  row-by-row only: " + line + "\n";
    return text;
}

// Both engines on the same input, each ending with `exitCode`; the bulk engine must really have
// run.
void ExpectSameResult(const Workspace& source, int exitCode, const QStringList& extra = {}) {
    const EngineRun bulk = RunEngine(source, "bulk", false, extra);
    const EngineRun rows = RunEngine(source, "rows", true, extra);
    EXPECT_TRUE(bulk.trace.contains("Engine = bulk")) << bulk.outcome.err.toStdString();
    // On two embedded files the bulk engine reads the list attached to the product database,
    // where the build can attach one; elsewhere it reads the list's rows itself.
    EXPECT_EQ(bulk.trace.contains("ATTACH DATABASE"), merge::ListsCanBeAttached());
    EXPECT_EQ(bulk.outcome.exitCode, exitCode) << bulk.outcome.err.toStdString();
    EXPECT_TRUE(rows.trace.contains("Engine = row by row"));
    EXPECT_EQ(bulk.outcome.exitCode, rows.outcome.exitCode)
        << "bulk: " << bulk.outcome.err.toStdString()
        << "\nrow by row: " << rows.outcome.err.toStdString();
    EXPECT_EQ(WithoutBackupLine(bulk.outcome.out), WithoutBackupLine(rows.outcome.out));
    EXPECT_TRUE(bulk.product == rows.product)
        << Difference(bulk.product, rows.product).toStdString();
    EXPECT_TRUE(bulk.priceList == rows.priceList)
        << Difference(bulk.priceList, rows.priceList).toStdString();
    // Both write the same journal: the same rows, each from its first value to its last (seen
    // as SQLite makes them, or found by comparing where this build has no hook): rows_seen, the
    // seventh column of the run's record.
    ASSERT_FALSE(bulk.journal.isEmpty());
    EXPECT_EQ(bulk.journal[0].split(u'|').value(6), "1") << bulk.journal[0].toStdString();
    EXPECT_GT(bulk.journal.size(), 1);
    EXPECT_TRUE(bulk.journal == rows.journal)
        << Difference(bulk.journal, rows.journal).toStdString();
}

class BothEngines : public ::testing::TestWithParam<const char*> {};

TEST_P(BothEngines, EndInTheSameDatabasesOnADemo) {
    DemoWorkspace demo(GetParam(), 300, 70);
    ExpectSameResult(demo.workspace, 0, {"--reorganise"});
}

TEST_P(BothEngines, EndInTheSameDatabasesWhereTheRulesShow) {
    Workspace workspace;
    WriteMergeCases(demo::WriteTarget::File(workspace.product()), workspace.priceList(),
                    GetParam());
    ExpectSameResult(workspace, 0, {"--reorganise"});
}

std::vector<const char*> VersionTexts() {
    static std::vector<QByteArray> texts;
    std::vector<const char*> result;
    if (texts.empty()) {
        for (const schema::VersionInfo& version : schema::SupportedVersions())
            texts.push_back(version.text.toUtf8());
    }
    for (const QByteArray& text : texts)
        result.push_back(text.constData());
    return result;
}

INSTANTIATE_TEST_SUITE_P(AllVersions, BothEngines, ::testing::ValuesIn(VersionTexts()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             QString name = QString::fromUtf8(info.param);
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

// Input the run refuses, or a database that refuses a write: both engines stop at the same list
// row, keep what came before it, and say the same.
struct BadCase {
    const char* name;
    const char* onList;             // a statement on the price list, or empty
    const char* onProduct;          // a statement on the product database, or empty
    const char* version = nullptr;  // the one version it is a bad input of, where not all
    int exitCode = 1;
};

const BadCase kBadCases[] = {
    {"null_name", "UPDATE PriceList_2 SET TName = NULL WHERE PartNO = 'N13'", ""},
    {"amount_not_a_number", "UPDATE PriceList_1 SET Price = 'abc' WHERE PartNO = 'N6'", ""},
    {"negative_sale", "UPDATE PriceList_2 SET Sale = -1 WHERE PartNO = 'N14'", ""},
    {"hidden_character", "UPDATE PriceList_1 SET lAtNO = 'N1' || char(8203) WHERE PartNO = 'P3'",
     ""},
    {"empty_number", "UPDATE PriceList_2 SET PartNO = '  ' WHERE PartNO = 'N14'", ""},
    // Only where a Thai search key is made of the name.
    {"name_too_long_for_its_key",
     "UPDATE PriceList_1 SET TName = replace(hex(zeroblob(20000)), '0', 'เเ') WHERE PartNO = 'P3'",
     "", "V.31"},
    {"missing_chunk", "INSERT INTO PriceList_Count VALUES (7)", ""},
    {"protection_flag_unreadable", "", "UPDATE Pta5 SET UpRec = 70000 WHERE PartID = 4"},
    {"no_counter", "", "DROP TABLE LastID"},
    {"no_pool", "", "DROP TABLE OldID"},
    {"counter_at_its_end", "", "UPDATE LastID SET LastID = 2147483646"},
    // Values stored otherwise than as the list's writer stores them, which the run still takes:
    // a chunk holding one is read row by row in the program, the chunks around it in SQL.
    {"number_stored_as_bytes",
     "UPDATE PriceList_1 SET PartNO = CAST(PartNO AS BLOB) WHERE PartNO = 'P3'", "", nullptr, 0},
    {"tab_in_a_name", "UPDATE PriceList_2 SET TName = 'a' || char(9) || 'b' WHERE PartNO = 'N13'",
     "", nullptr, 0},
    {"name_not_utf8", "UPDATE PriceList_1 SET EName = CAST(x'41ff42' AS TEXT) WHERE PartNO = 'N6'",
     "", nullptr, 0},
    {"amount_as_text_with_blanks",
     "UPDATE PriceList_2 SET Price = CAST(' 12.5 ' AS BLOB) WHERE PartNO = 'N14'", "", nullptr, 0},
};

class BothEnginesOnBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BothEnginesOnBadInput, StopAtTheSameRowAndKeepTheSame) {
    for (const char* version : {"P.64 (Bar)", "V.31"}) {
        if (GetParam().version && QString(GetParam().version) != version) continue;
        SCOPED_TRACE(version);
        Workspace workspace;
        WriteMergeCases(demo::WriteTarget::File(workspace.product()), workspace.priceList(),
                        version);
        if (*GetParam().onList) Exec(workspace.priceList(), GetParam().onList);
        if (*GetParam().onProduct) Exec(workspace.product(), GetParam().onProduct);
        ExpectSameResult(workspace, GetParam().exitCode, {"--reorganise"});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BothEnginesOnBadInput, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

// The engine follows the database system the driver names; what takes no bulk statements (an
// Access file through its driver, a system the driver does not name) is merged row by row. The
// yes/no notation follows the connection string's kind, whatever the system.
TEST(Dialect, TheSystemTheDriverNamesAndTheConnectionStringsKind) {
    using schema::System;
    struct Case {
        const char* dbms;
        bool sqlServerKind;
        System system;
        bool setStatements;
        const char* yes;
    };
    for (const Case& c : {Case{"SQLite", true, System::SqliteOdbc, true, "1"},
                          Case{"PostgreSQL", true, System::PostgreSql, true, "1"},
                          Case{"Microsoft SQL Server", true, System::SqlServer, true, "1"},
                          Case{"ACCESS", false, System::AccessFile, false, "True"},
                          Case{"", false, System::Other, false, "True"}}) {
        SCOPED_TRACE(c.dbms);
        const schema::Dialect dialect = schema::Dialect::ForOdbc(c.dbms, c.sqlServerKind);
        EXPECT_EQ(dialect.system(), c.system);
        EXPECT_EQ(dialect.takesSetStatements(), c.setStatements);
        EXPECT_EQ(schema::YesNo(true, dialect), QString::fromLatin1(c.yes));
    }
    EXPECT_TRUE(schema::Dialect().takesSetStatements()) << "an embedded file";
    EXPECT_FALSE(schema::Dialect().serverTypes());
}

// Work tables are the connection's own on every backend, each in its own way.
TEST(BulkEngine, WorkTablesAreTemporaryOnEveryBackend) {
    using schema::Dialect;
    using schema::System;
    const auto& columns = schema::bulk::CheckColumns();
    EXPECT_EQ(schema::bulk::CreateWork(Dialect(), "vt_check", columns),
              "CREATE TEMP TABLE vt_check (ord INTEGER PRIMARY KEY, kind TEXT, num TEXT)");
    EXPECT_EQ(schema::bulk::CreateWork(Dialect{System::SqliteOdbc, true}, "vt_check", columns),
              "CREATE TEMP TABLE vt_check (ord INTEGER PRIMARY KEY, kind TEXT, num TEXT)");
    EXPECT_EQ(schema::bulk::CreateWork(Dialect{System::PostgreSql, true}, "vt_check", columns),
              "CREATE TEMPORARY TABLE vt_check (ord integer PRIMARY KEY, kind text, num text)");
    EXPECT_EQ(schema::bulk::CreateWork(Dialect{System::SqlServer, true}, "vt_check", columns),
              "CREATE TABLE #vt_check (ord int PRIMARY KEY, kind nvarchar(max), num "
              "nvarchar(max))");
    EXPECT_EQ(schema::bulk::IndexWork(Dialect{System::SqlServer, true}, "vt_match", "ord"),
              "CREATE INDEX vt_match_ord ON #vt_match (ord)");
}

// A few statements per batch of list rows, not a few per row: the run's statements stay far
// below one for every four list rows.
TEST(BulkEngine, SendsAFewStatementsPerBatchOfListRows) {
    DemoWorkspace demo("P.64 (Bar)", 3000, 20000);
    const EngineRun bulk = RunEngine(demo.workspace, "bulk", false);
    ASSERT_EQ(bulk.outcome.exitCode, 0) << bulk.outcome.err.toStdString();
    const qsizetype statements =
        bulk.trace.count(QRegularExpression("^/\\* cn", QRegularExpression::MultilineOption));
    EXPECT_GT(statements, 20);
    EXPECT_LT(statements, 3000 / 4);
}

}  // namespace
