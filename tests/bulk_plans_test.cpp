// What the bulk engine works out in memory, called directly: the identifier rule on the pool and
// counter read once, the plan of a batch of staged parts, and the reorganisation of the groups;
// and both engines in this process at batches of 7 rows, so that every case crosses a batch's
// edge.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "base/Error.h"
#include "merge/bulk/GroupRebuild.h"
#include "merge/bulk/NewPartsPlan.h"
#include "schema/Versions.h"
#include "support/MergeCases.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;
using merge::IdSource;

namespace {

// --- the identifier rule

// Every identifier the source gives until it fails (at most `most`), and the failure.
std::pair<std::vector<int32_t>, QString> Drain(IdSource& ids, int most) {
    std::vector<int32_t> given;
    try {
        for (int i = 0; i < most; ++i)
            given.push_back(ids.Next());
    } catch (const VelthornError& error) {
        return {given, error.message()};
    }
    return {given, QString()};
}

TEST(IdSource, ReleasedFirstSmallestFirstThenTheCounter) {
    struct Case {
        const char* name;
        IdSource::Loaded loaded;
        int take;
        std::vector<int32_t> given;
        const char* failure;  // part of the reason, or empty
    };
    const Case cases[] = {
        {"released once each, the unusable passed over, then the counter",
         {{0, -1, 3, 3, 5, 7}, {}, 10, {}},
         6,
         {3, 5, 7, 11, 12, 13},
         ""},
        {"no counter row: the series starts at 1", {{}, {}, std::nullopt, {}}, 3, {1, 2, 3}, ""},
        {"the counter at its end", {{4}, {}, INT32_MAX, {}}, 3, {4}, "has no next value"},
        {"a counter below 0", {{}, {}, -5, {}}, 1, {}, "has no next value"},
        {"a pool that cannot be read fails once it would be read",
         {{2}, QStringLiteral("no such table: OldID"), 9, {}},
         3,
         {2},
         "no such table: OldID"},
        {"a counter that cannot be read",
         {{}, {}, 9, QStringLiteral("no LastID")},
         1,
         {},
         "no LastID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdSource ids(QStringLiteral("Pta5"), c.loaded);
        const auto [given, failure] = Drain(ids, c.take);
        EXPECT_EQ(given, c.given);
        EXPECT_TRUE(failure.contains(QString::fromLatin1(c.failure))) << failure.toStdString();
        EXPECT_EQ(failure.isEmpty(), *c.failure == '\0') << failure.toStdString();
    }
}

TEST(IdSource, WhatABatchTookIsWrittenOnceAndAFailingPartGivesItsBack) {
    IdSource ids(QStringLiteral("Pta5"), {{3, 8}, {}, 20, {}});
    EXPECT_EQ(ids.Next(), 3);
    const IdSource::Mark mark = ids.Here();
    EXPECT_EQ(ids.Next(), 8);
    EXPECT_EQ(ids.Next(), 21);
    ids.GoBack(mark);  // the part that took 8 and 21 failed
    EXPECT_EQ(ids.Next(), 8);
    EXPECT_EQ(ids.TakeReleased(), (std::vector<int32_t>{3, 8}));
    EXPECT_FALSE(ids.TakeCounterMove().has_value()) << "the counter was not moved in the end";
    EXPECT_EQ(ids.Next(), 21);
    const auto move = ids.TakeCounterMove();
    ASSERT_TRUE(move.has_value());
    EXPECT_FALSE(move->created);
    EXPECT_EQ(move->from, 20);
    EXPECT_EQ(move->to, 21);
    EXPECT_TRUE(ids.TakeReleased().empty()) << "taken once";

    IdSource fresh(QStringLiteral("Pta5"), {{}, {}, std::nullopt, {}});
    fresh.Next();
    fresh.Next();
    const auto created = fresh.TakeCounterMove();
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(created->created);
    EXPECT_EQ(created->to, 2);
}

// --- the plan of a batch of staged parts

schema::pricelist::ListRow Staged(const QString& kind, const QString& partNO,
                                  const QString& lAtNO = {}, const QString& altNO = {}) {
    schema::pricelist::ListRow row;
    row.kind = kind;
    row.partNO = partNO;
    row.lKind = kind;
    row.lAtNO = lAtNO;
    row.aKind = kind;
    row.altNO = altNO;
    row.eName = "NAME";
    row.price = schema::Currency::Parse("10");
    row.sale = schema::Currency::Parse("9");
    return row;
}

class Plan : public ::testing::Test {
  protected:
    // P.64 (Bar): parts looked up by find number, the own number with its kind code.
    const schema::VersionInfo& version = schema::RequireVersion("P.64 (Bar)");
    IdSource ids{QStringLiteral("Pta5"), {{}, {}, 100, {}}};
    merge::NewPartsPlan plan{
        version.layoutInfo(), schema::Dialect(), "DAIHATSU", version.text, 5, 0, ids};
};

TEST_F(Plan, EachStagedPartAsIfAloneAndInItsOrder) {
    plan.StartBatch({
        Staged("A", "N-1", "N-2", "N-1"),  // an alternate equal to its own number counts not
        Staged("A", "N-1"),                // taken away with the first (same kind and number)
        Staged("B", "N-1"),                // another kind of the same number: a part of its own
        Staged("", "N-3", "N-2"),          // finds the replacement the first part added
        Staged("", "E-1"),                 // exists already
    });
    ASSERT_EQ(plan.batch().size(), 4u);
    EXPECT_EQ(plan.StagedIndexOf(2), 3u);
    const std::set<merge::LookupKey> keys = plan.KeysToLookUp();
    QStringList shown;
    for (const merge::LookupKey& key : keys)
        shown << key.kind + "/" + key.value;
    EXPECT_EQ(shown, QStringList({"/E1", "/N2", "/N3", "A/N1", "B/N1"}));

    plan.SetFound({{{"", "E1", true}, 7}});
    plan.ResolveSlots();
    EXPECT_FALSE(plan.failure().has_value());
    ASSERT_EQ(plan.completed(), 4u);
    // Identifiers in the order the parts take them; N-2 added once, by the first part.
    EXPECT_EQ(plan.partRows().size(), 4u);
    EXPECT_EQ(plan.insertedOwn, 3);
    EXPECT_EQ(plan.insertedReplacement, 1);
    EXPECT_EQ(plan.insertedAlternate, 0);

    plan.SetGroups({}, {});
    plan.LinkGroups();
    std::vector<std::pair<int32_t, std::vector<int32_t>>> groups;
    for (const auto& write : plan.GroupWrites())
        groups.push_back({write.partId, write.altIds});
    std::sort(groups.begin(), groups.end());
    // 101 (A-N-1) and 102 (N-2) make a group; then 104 (N-3) makes one of itself and N-2, whose
    // rows it rewrites (N-3 had no alternates to bring): N-2 ends with 104 alone, while 101 keeps
    // N-2. 103 (B-N-1) and 7 (E-1) get a row without alternate.
    EXPECT_EQ(groups, (std::vector<std::pair<int32_t, std::vector<int32_t>>>{
                          {7, {0}}, {101, {102}}, {102, {104}}, {103, {0}}, {104, {102}}}));
    EXPECT_EQ(plan.groupsRewritten, 2);
}

TEST_F(Plan, APartThatFailsAddsNothingAndStopsTheBatchThere) {
    IdSource few(QStringLiteral("Pta5"), {{}, {}, INT32_MAX - 2, {}});
    merge::NewPartsPlan limited(version.layoutInfo(), schema::Dialect(), "DAIHATSU", version.text,
                                5, 0, few);
    limited.StartBatch({Staged("", "N-1"), Staged("", "N-2", "N-3"), Staged("", "N-4")});
    limited.SetFound({});
    limited.ResolveSlots();
    // N-1 takes the last identifier but one, N-2 the last; its replacement finds none left.
    ASSERT_TRUE(limited.failure().has_value());
    EXPECT_TRUE(limited.failure()->contains("no identifier could be allocated"))
        << limited.failure()->toStdString();
    EXPECT_TRUE(limited.failure()->contains("'N-3'")) << limited.failure()->toStdString();
    EXPECT_EQ(limited.completed(), 1u);
    EXPECT_EQ(limited.partRows().size(), 1u) << "what N-2 added before failing is taken back";
    EXPECT_EQ(limited.insertedOwn, 1);
    EXPECT_EQ(few.TakeReleased(), std::vector<int32_t>{});
    EXPECT_EQ(few.TakeCounterMove()->to, INT32_MAX - 1);
}

// --- the reorganisation of the groups

TEST(RebuildGroups, EachHeadTakesItsGroupAndAMemberOfTwoKeepsTheLast) {
    struct Case {
        const char* name;
        std::vector<int32_t> workList;
        std::unordered_map<int32_t, std::vector<int32_t>> alternates, factories;
        std::vector<std::pair<int32_t, int32_t>> groupRows, factoryRows;
        int64_t groups;
    };
    const Case cases[] = {
        {"two groups, their factory links shared, duplicates once",
         {1, 2, 3, 4},
         {{1, {2}}, {2, {1}}, {3, {4, 4}}},
         {{1, {9, 9, 0}}},
         {{1, 2}, {2, 1}, {3, 4}, {4, 3}},
         {{1, 9}, {2, 9}},
         2},
        {"a member of two groups keeps the rows of the later",
         {5, 6},
         {{5, {7}}, {6, {7}}},
         {},
         {{5, 7}, {7, 6}, {6, 7}},
         {},
         2},
        {"alone, and entries no part can be", {0, 8, -3}, {}, {}, {{8, 0}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const merge::RebuiltGroups rebuilt =
            merge::RebuildGroups(c.workList, c.alternates, c.factories);
        EXPECT_EQ(rebuilt.groupRows, c.groupRows);
        EXPECT_EQ(rebuilt.factoryRows, c.factoryRows);
        EXPECT_EQ(rebuilt.groups, c.groups);
    }
}

// --- both engines in this process, at batches of 7 rows

// Every table of a SQLite file, rows sorted.
QStringList Dump(const QString& path) {
    QStringList dump;
    for (const QString& table :
         Rows(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        QStringList rows = Rows(path, "SELECT * FROM \"" + table + "\"");
        std::sort(rows.begin(), rows.end());
        dump << "== " + table << rows;
    }
    return dump;
}

struct InProcessRun {
    RunEnd end;
    QString failure;
    QStringList product, priceList, report;
    QString summary;
    bool bulk;
};

InProcessRun RunInProcess(const Workspace& source, const QString& name, bool rowByRow,
                          bool attachList = true) {
    const QString dir = source.Path(name);
    QDir().mkpath(dir);
    const QString product = dir + "/Sarnovik.db", list = dir + "/PriceList_DAIHATSU.db";
    EXPECT_TRUE(QFile::copy(source.product(), product));
    EXPECT_TRUE(QFile::copy(source.priceList(), list));
    EnsureApplication();
    RecordingView view;
    frmCorvatel form(view, "DAIHATSU");
    form.Form_Load();
    form.today = [] { return QDate(2026, 12, 13); };
    view.SetText(Control::txtDataSarnovik, product);
    view.SetText(Control::txtPriceList, list);
    view.SetValue(Control::chkLikelAt, 1);
    form.SetRowByRow(rowByRow);
    form.SetBulkOptions({7, attachList});
    form.cmdUpDate_Click();
    InProcessRun run{form.lastRunEnd(),     form.lastFailure(),   Dump(product), Dump(list), {},
                     form.summary().Text(), form.usedBulkEngine()};
    for (const merge::ReportLine& line : form.report().lines)
        run.report << ReportCells(line).join(u'|');
    // The backup's name carries the time of the run, the journal's the engine's own folder.
    run.summary.remove(QRegularExpression(QStringLiteral("\\n[^\\n]*\\.bak[^\\n]*")));
    run.summary.remove(QRegularExpression(QStringLiteral("\\n[^\\n]*\\.velthorn-log[^\\n]*")));
    return run;
}

class AtBatchesOfSeven : public ::testing::TestWithParam<const char*> {};

TEST_P(AtBatchesOfSeven, BothEnginesEndInTheSameDatabases) {
    Workspace workspace;
    WriteMergeCases(demo::WriteTarget::File(workspace.product()), workspace.priceList(),
                    GetParam());
    const InProcessRun rows = RunInProcess(workspace, "rows", true);
    EXPECT_FALSE(rows.bulk);
    EXPECT_EQ(rows.end, RunEnd::Finished) << rows.failure.toStdString();
    // The list attached to the product database and read in SQL, and the list read through its
    // own connection in the program: the same databases either way.
    for (const bool attached : {true, false}) {
        SCOPED_TRACE(attached ? "list attached" : "list read in the program");
        const InProcessRun bulk =
            RunInProcess(workspace, attached ? "attached" : "read", false, attached);
        EXPECT_TRUE(bulk.bulk);
        EXPECT_EQ(bulk.end, RunEnd::Finished) << bulk.failure.toStdString();
        EXPECT_EQ(bulk.product, rows.product);
        EXPECT_EQ(bulk.priceList, rows.priceList);
        EXPECT_EQ(bulk.report, rows.report);
        EXPECT_EQ(bulk.summary, rows.summary);
    }
}

std::vector<const char*> AllVersions() {
    static std::vector<QByteArray> texts;
    if (texts.empty()) {
        for (const schema::VersionInfo& version : schema::SupportedVersions())
            texts.push_back(version.text.toUtf8());
    }
    std::vector<const char*> result;
    for (const QByteArray& text : texts)
        result.push_back(text.constData());
    return result;
}

INSTANTIATE_TEST_SUITE_P(AllVersions, AtBatchesOfSeven, ::testing::ValuesIn(AllVersions()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             QString name = QString::fromUtf8(info.param);
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

TEST(AtBatchesOfSevenOnADemo, BothEnginesEndInTheSameDatabases) {
    // More staged parts, list rows and groups than a handful of batches hold.
    DemoWorkspace demo("V.31", 200, 70);
    const InProcessRun bulk = RunInProcess(demo.workspace, "bulk", false);
    const InProcessRun rows = RunInProcess(demo.workspace, "rows", true);
    EXPECT_EQ(bulk.end, RunEnd::Finished) << bulk.failure.toStdString();
    EXPECT_EQ(bulk.product, rows.product);
    EXPECT_EQ(bulk.priceList, rows.priceList);
    EXPECT_EQ(bulk.report, rows.report);
    EXPECT_EQ(bulk.summary, rows.summary);
}

}  // namespace
