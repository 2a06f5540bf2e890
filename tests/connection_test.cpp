// The two connections: their strings and settings per kind, the password retry, how a string is
// reached on this machine, the schema version and the brand, record sets, and the statement
// shapes the embedded backend prepares.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "base/Error.h"
#include "schema/Versions.h"
#include "sql/Connection.h"
#include "sql/ConnectionKinds.h"
#include "sql/Recordset.h"
#include "sql/SqlShape.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Keeps only the events logged for the connection named cnData and strips their 8-character
// "cnData: " prefix, so "cnData: CommandTimeout = 20" becomes "CommandTimeout = 20" and events
// from any other connection drop out.
QStringList DataEvents(const StatementRecorder& recorder) {
    QStringList events;
    for (const QString& event : recorder.events) {
        if (event.startsWith("cnData: ")) events << event.mid(8);
    }
    return events;
}

// Each case fills in the form's controls and expects the open to fail, since nothing exists at the
// path or server. It then checks the exact order of the ConnectionString, CommandTimeout,
// CursorLocation and Open events, with every password shown masked.
TEST(ConnectionKinds, ProductDatabaseStringsAndSettingsInOrder) {
    Workspace workspace;
    struct Case {
        const char* name;
        bool access;
        const char* dataPath;
        bool serverMachine;
        QStringList events;
    };
    // The second case shows two things: the path is trimmed, and the .accdb test is
    // case-sensitive, so ".ACCDB" gets the (*.mdb) driver. The last case, not on the server
    // machine, records no ConnectionString event and uses cursor location 3 instead of 2.
    const std::vector<Case> cases = {
        {"accdb file",
         true,
         "/no/such/Sarnovik.accdb",
         true,
         {"ConnectionString = driver={Microsoft Access Driver (*.mdb, *.accdb)};dbq=/no/such/"
          "Sarnovik.accdb;UID=admin;PWD=********",
          "CommandTimeout = 20", "CursorLocation = 2",
          "Open driver={Microsoft Access Driver (*.mdb, *.accdb)};dbq=/no/such/Sarnovik.accdb;"
          "UID=admin;PWD=********"}},
        {"mdb file, capital extension",
         true,
         "  /no/such/Sarnovik.ACCDB  ",
         true,
         {"ConnectionString = driver={Microsoft Access Driver (*.mdb)};dbq=/no/such/"
          "Sarnovik.ACCDB;UID=admin;PWD=********",
          "CommandTimeout = 20", "CursorLocation = 2",
          "Open driver={Microsoft Access Driver (*.mdb)};dbq=/no/such/Sarnovik.ACCDB;UID=admin;"
          "PWD=********"}},
        {"SQL Server, server machine",
         false,
         "",
         true,
         {"ConnectionString = driver={SQL Server};server= srv ;uid=sa;pwd=********;database=db1;",
          "CommandTimeout = 100", "CursorLocation = 2",
          "Open driver={SQL Server};server= srv ;uid=sa;pwd=********;database=db1;"}},
        {"SQL Server through OLE DB",
         false,
         "",
         false,
         {"CommandTimeout = 100", "CursorLocation = 3",
          "Open Provider=sqloledb;Data Source= srv ;Initial Catalog=db1;User Id=sa;"
          "Password=********;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case, so no control value set for one case carries into the next.
        FormFixture fixture(workspace);
        fixture.view.SetValue(Control::optAccess, c.access ? 1 : 0);
        fixture.view.SetValue(Control::chkComType, c.serverMachine ? 1 : 0);
        fixture.view.SetText(Control::txtDataSarnovik, c.dataPath);
        fixture.view.SetText(Control::txtServer, " srv ");
        fixture.view.SetText(Control::txtdbq, "db1");
        fixture.view.SetText(Control::txtuid, "sa");
        fixture.view.SetText(Control::txtpwd, "s3cret");
        StatementRecorder recorder(true);
        // Nothing is there to reach: the open fails after the settings are made.
        EXPECT_THROW(fixture.form.OpenDataConnection(), VelthornError);
        QStringList events = DataEvents(recorder);
        // An Access file is tried twice: the first password, then the second.
        if (c.access) {
            // An Access open is tried once per password, four events each, so eight in all; only
            // the first attempt is compared, as the second repeats it with the other masked
            // password.
            ASSERT_EQ(events.size(), 8) << events.join("\n").toStdString();
            events = events.mid(0, 4);
        }
        EXPECT_EQ(events, c.events) << events.join("\n").toStdString();
        // Every recorded event, from any connection, must hide both the password typed into the
        // form and the first built-in password.
        for (const QString& event : recorder.events) {
            EXPECT_FALSE(event.contains("s3cret")) << event.toStdString();
            EXPECT_FALSE(event.contains("KXR584762")) << event.toStdString();
        }
    }
}

// The SQL Server string keeps the server, user and database exactly as given, and the Access
// driver text follows the bool flag.
TEST(ConnectionKinds, StringsAreBuiltExactly) {
    // A ';' in a value does not split the string: the value is braced.
    EXPECT_EQ(sql::SqlServerConnectionString("srv", "sa", "p;w", "db"),
              "driver={SQL Server};server=srv;uid=sa;pwd={p;w};database=db;");
    EXPECT_EQ(sql::SqlOleDbConnectionString("srv", "db", "sa", "pw"),
              "Provider=sqloledb;Data Source=srv;Initial Catalog=db;User Id=sa;Password=pw;");
    // The price-list path is trimmed of its blanks before it goes into dbq.
    EXPECT_EQ(sql::PriceListConnectionString(" /x/PriceList_DAIHATSU.mdb ", true),
              "driver={Microsoft Access Driver (*.mdb, *.accdb)};dbq=/x/PriceList_DAIHATSU.mdb;"
              "UID=admin;PWD=PLW528");
    EXPECT_EQ(sql::AccessConnectionString("/x/S.mdb", false, "TQV863475"),
              "driver={Microsoft Access Driver (*.mdb)};dbq=/x/S.mdb;UID=admin;PWD=TQV863475");
    // EndsInAccdb trims blanks but compares the extension case-sensitively; an empty path is
    // false.
    EXPECT_TRUE(sql::EndsInAccdb(" G:\\DataSarnovik\\Sarnovik.accdb "));
    EXPECT_FALSE(sql::EndsInAccdb("Sarnovik.ACCDB"));
    EXPECT_FALSE(sql::EndsInAccdb(""));
    // Keys are matched in any case, as PWD, Password or pwd, and even an empty value is replaced
    // by eight asterisks.
    EXPECT_EQ(sql::MaskPasswords("a=1;PWD=x;Password=y;pwd=;"),
              "a=1;PWD=********;Password=********;pwd=********;");
}

// With the SQL option chosen, the price-list connection still picks its driver from the product
// data path: a path ending in .accdb gives the combined driver, and an empty one gives (*.mdb).
TEST(ConnectionKinds, PriceListDriverFollowsTheProductPath) {
    Workspace workspace;
    demo::WritePriceList(workspace.priceList(), {});
    for (const auto& [dataPath, driver] :
         {std::pair{"G:\\DataSarnovik\\Sarnovik.accdb", "(*.mdb, *.accdb)"},
          std::pair{"", "(*.mdb)"}}) {
        FormFixture fixture(workspace);
        fixture.view.SetValue(Control::optSQL, 1);
        fixture.view.SetText(Control::txtDataSarnovik, dataPath);
        // The padded price-list path must reach dbq trimmed, as the expected string below shows.
        fixture.view.SetText(Control::txtPriceList, "  " + workspace.priceList() + "  ");
        StatementRecorder recorder(true);
        // The price-list connection is set up before the server connection fails, so its three
        // setup events come first in the recording.
        fixture.form.cmdUpDate_Click();  // fails at the server: nothing is there
        ASSERT_FALSE(recorder.events.isEmpty());
        EXPECT_EQ(recorder.events.first(),
                  QString("cnPriceList: ConnectionString = driver={Microsoft Access Driver %1};"
                          "dbq=%2;UID=admin;PWD=********")
                      .arg(driver, workspace.priceList()));
        EXPECT_EQ(recorder.events.mid(1, 2), QStringList({"cnPriceList: CommandTimeout = 20",
                                                          "cnPriceList: CursorLocation = 2"}));
    }
}

// The hook refuses the first password and lets the second through; the open succeeds and no
// message is shown to the user.
TEST(PasswordRetry, SecondPasswordOpensSilently) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    FormFixture fixture(workspace);
    QStringList tried;
    // The hook stays in force across connections until it is cleared, so it is reset to null right
    // after the call.
    sql::Connection::SetOpenHook([&tried](const sql::Connection&, const QString& string) {
        // Records the text after "PWD=", giving the order in which the passwords were tried.
        tried << string.section("PWD=", 1);
        if (string.contains("PWD=KXR584762")) throw VelthornError("not a valid password");
    });
    fixture.form.OpenDataConnection();
    sql::Connection::SetOpenHook(nullptr);
    EXPECT_EQ(tried, QStringList({"KXR584762", "TQV863475"}));
    EXPECT_EQ(fixture.form.cnData->State(), sql::adStateOpen);
    EXPECT_TRUE(fixture.view.messages.empty());
}

// When both passwords are refused, the error goes to the caller after exactly two attempts, with
// no third.
TEST(PasswordRetry, BothRefusedReachesTheCaller) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    FormFixture fixture(workspace);
    int attempts = 0;
    sql::Connection::SetOpenHook([&attempts](const sql::Connection&, const QString&) {
        ++attempts;
        throw VelthornError("not a valid password");
    });
    EXPECT_THROW(fixture.form.OpenDataConnection(), VelthornError);
    sql::Connection::SetOpenHook(nullptr);
    EXPECT_EQ(attempts, 2);
}

TEST(OpenTarget, FilesAreReachedByWhatTheyAre) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    const QString mdb = workspace.Path("nwind.mdb");
    ASSERT_TRUE(QFile::copy(VELTHORN_FIXTURES_DIR "/nwind.mdb", mdb));
    const QString text = workspace.Path("notes.mdb");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some text, not a database\n");
    }
    const auto target = [](const QString& path) {
        return sql::ResolveTarget(sql::AccessConnectionString(path, false, "x"));
    };
    EXPECT_EQ(target(workspace.product()).driver, sql::Driver::Sqlite);
    EXPECT_EQ(target(mdb).driver, sql::Driver::Odbc);
    EXPECT_FALSE(target(mdb).sqlServerKind);
    EXPECT_TRUE(sql::IsAccessFile(mdb));
    // A text file named .mdb is refused with a message saying it is not a database file.
    try {
        target(text);
        FAIL() << "a text file opened";
    } catch (const VelthornError& error) {
        EXPECT_TRUE(error.message().contains("not a database file"))
            << error.message().toStdString();
    }
    // A path that does not exist raises too.
    EXPECT_THROW(target(workspace.Path("missing.mdb")), VelthornError);
    // An OLE DB string is rewritten into the ODBC SQL Server form, and sqlServerKind is set.
    const sql::OpenTarget oleDb =
        sql::ResolveTarget(sql::SqlOleDbConnectionString("srv", "db", "sa", "pw"));
    EXPECT_EQ(oleDb.driver, sql::Driver::Odbc);
    EXPECT_EQ(oleDb.target, "driver={SQL Server};server=srv;uid=sa;pwd=pw;database=db;");
    EXPECT_TRUE(oleDb.sqlServerKind);
}

TEST(OpenTarget, AccessFileWithoutAnAccessDriverSaysSo) {
    Workspace workspace;
    const QString mdb = workspace.Path("nwind.mdb");
    ASSERT_TRUE(QFile::copy(VELTHORN_FIXTURES_DIR "/nwind.mdb", mdb));
    // The file is made readable, so the failure comes from the driver being absent, not from the
    // file itself.
    QFile::setPermissions(mdb, QFile::ReadOwner | QFile::WriteOwner);
    sql::Connection connection("cnData");
    try {
        connection.Open(sql::AccessConnectionString(mdb, false, "x"));
        FAIL() << "opened without an Access driver";
    } catch (const VelthornError& error) {
        // The error names the missing driver and the --import-access option, and must not repeat
        // the password it was given.
        EXPECT_TRUE(error.message().contains("Access ODBC driver"))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("--import-access")) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains("PWD=x"));
    }
}

// Each of the 25 supported version texts is accepted and copied into strVersion. The stored value
// is trimmed, so "  P.52  " gives "P.52", but matched exactly and in its case, so "p.52" and
// "P.53" fail.
TEST(DataVersion, TheTwentyFiveVersionsAndNoOther) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    FormFixture fixture(workspace);
    fixture.form.OpenDataConnection();
    // Writes Ver into the file directly, bypassing cnData, then reads it back through the already
    // open connection.
    const auto check = [&](const QString& stored) {
        Exec(workspace.product(), "UPDATE System SET Ver = '" + stored + "'");
        return fixture.form.CheckDataVersion();
    };
    ASSERT_EQ(schema::SupportedVersions().size(), 25u);
    for (const schema::VersionInfo& version : schema::SupportedVersions()) {
        EXPECT_TRUE(check(version.text)) << version.text.toStdString();
        EXPECT_EQ(fixture.form.strVersion, version.text);
    }
    EXPECT_TRUE(check("  P.52  "));
    EXPECT_EQ(fixture.form.strVersion, "P.52");
    for (const char* rejected : {"p.52", "P.44(Bar)", "P.53", "", "V.31 ."}) {
        EXPECT_FALSE(check(rejected)) << rejected;
    }
}

// With no System row, the check returns false and leaves strVersion as it was; a NULL Ver raises
// instead.
TEST(DataVersion, EmptyOrNullSystemTable) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    FormFixture fixture(workspace);
    fixture.form.OpenDataConnection();
    fixture.form.strVersion = "kept";
    Exec(workspace.product(), "DELETE FROM System");
    EXPECT_FALSE(fixture.form.CheckDataVersion());
    EXPECT_EQ(fixture.form.strVersion, "kept");
    Exec(workspace.product(), "INSERT INTO System VALUES (NULL)");
    EXPECT_THROW(fixture.form.CheckDataVersion(), VelthornError);
}

// The exact name is tried first, then the name with "_U", both case-sensitive. UD_VOLVO alone
// falls back to "UD", and only after UD_VOLVO_U, so the fifth case gives 11, not 10. When nothing
// is found the result is 0, and a row whose id is 0 gives the same 0.
TEST(BrandLookup, NameThenSuffixThenUdForUdVolvo) {
    struct Case {
        const char* brand;
        std::vector<std::pair<int, const char*>> rows;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"DAIHATSU", {{7, "DAIHATSU"}, {8, "DAIHATSU_U"}}, 7},
        {"DAIHATSU", {{8, "DAIHATSU_U"}}, 8},
        {"DAIHATSU", {{9, "daihatsu"}, {10, "UD"}}, 0},
        {"UD_VOLVO", {{10, "UD"}}, 10},
        {"UD_VOLVO", {{11, "UD_VOLVO_U"}, {10, "UD"}}, 11},
        {"NISSAN", {{10, "UD"}}, 0},
        {"DAIHATSU", {{0, "DAIHATSU"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        Workspace workspace;
        {
            demo::ProductWriter product(workspace.product(), "V.31", 99, "SOMEONE ELSE");
            for (const auto& [id, name] : c.rows)
                product.AddBrand(id, name);
        }
        FormFixture fixture(workspace, c.brand);
        fixture.form.OpenDataConnection();
        // Starting from 42 makes a lookup that finds nothing show itself by writing 0.
        fixture.form.lngBrandID = 42;
        fixture.form.GetBrandID();
        EXPECT_EQ(fixture.form.lngBrandID, c.expected);
    }
}

TEST(BrandLookup, IdentifierOutOfRangeIsAnError) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31", 99, "SOMEONE ELSE"); }
    // 4294967296 is 2^32; cut to 32 bits it would read as 0, so the lookup must raise rather than
    // return a wrong brand.
    Exec(workspace.product(), "INSERT INTO Brand VALUES (4294967296, 'DAIHATSU')");
    FormFixture fixture(workspace);
    fixture.form.OpenDataConnection();
    EXPECT_THROW(fixture.form.GetBrandID(), VelthornError);
}

// While the connection is open, setting a new string or opening again is refused. Once it is
// closed, closing again or executing is refused too.
TEST(Connection, OpenTwiceAndStringWhileOpenAreRefused) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    sql::Connection connection("cnData");
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    EXPECT_THROW(connection.setConnectionString("x"), VelthornError);
    EXPECT_THROW(connection.Open(), VelthornError);
    connection.Close();
    EXPECT_THROW(connection.Close(), VelthornError);
    EXPECT_THROW(connection.Execute("Select 1"), VelthornError);
}

// Each converter checks the exact type. Text is trimmed, and field names match in any case
// ("amt"). Currency counts in ten-thousandths, so 123.4567 is 1234567 units. int16 takes 32767 but
// refuses 32768, which int32 takes. NULL, 'abc' and 2^31 raise.
TEST(Recordset, FieldsConvertExactlyOrRaise) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    Exec(workspace.product(), "CREATE TABLE T (Txt TEXT, Amt CURRENCY, Num INTEGER)");
    Exec(workspace.product(),
         "INSERT INTO T VALUES ('  padded  ', 123.4567, 32767), (NULL, NULL, 32768), "
         "('x', 'abc', 2147483648)");
    sql::Connection connection("cnData");
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    sql::Recordset rows;
    rows.Open("Select Txt, Amt, Num From T", connection);
    // The count is known as soon as the set is opened, before any row is read.
    EXPECT_EQ(rows.RecordCount(), 3);
    EXPECT_EQ(rows.Field("Txt").text(), "padded");
    EXPECT_EQ(rows.Field("amt").currency().units(), 1234567);
    EXPECT_EQ(rows.Field("Num").int16(), 32767);
    rows.MoveNext();
    EXPECT_THROW(rows.Field("Txt").text(), VelthornError);
    EXPECT_THROW(rows.Field("Amt").currency(), VelthornError);
    EXPECT_THROW(rows.Field("Num").int16(), VelthornError);
    EXPECT_EQ(rows.Field("Num").int32(), 32768);
    rows.MoveNext();
    EXPECT_THROW(rows.Field("Amt").currency(), VelthornError);
    EXPECT_THROW(rows.Field("Num").int32(), VelthornError);
    // A name that is not among the columns raises on any row.
    EXPECT_THROW(rows.Field("Missing"), VelthornError);
    rows.MoveNext();
    EXPECT_TRUE(rows.isEOF());
    // Reading a field past the last row raises.
    EXPECT_THROW(rows.Field("Txt"), VelthornError);
    rows.Close();
}

// The count runs the statement in a COUNT(*) with its trailing Order By and ';' removed. An Order
// By followed by a Limit is kept, since there the order decides which rows are counted. The rows
// themselves still arrive in the requested order.
TEST(Recordset, ALargeSetIsCountedWithoutSortingAndKeepsItsOrder) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    Exec(workspace.product(), "CREATE TABLE T (N INTEGER)");
    // The recursive query fills T with 1 to 2500.
    Exec(workspace.product(),
         "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2500) "
         "INSERT INTO T SELECT n FROM c");
    struct CountCase {
        const char* sql;
        int count;
        int first;
        const char* counted;  // the statement that counts it
    };
    const std::vector<CountCase> cases = {
        {"Select N From T Order By N Desc", 2500, 2500, "SELECT COUNT(*) FROM (Select N From T)"},
        {"Select N From T Where N > 100 Order By N", 2400, 101,
         "SELECT COUNT(*) FROM (Select N From T Where N > 100)"},
        {"Select N From T Order By N Desc Limit 1500", 1500, 2500,
         "SELECT COUNT(*) FROM (Select N From T Order By N Desc Limit 1500)"},
        {"Select N From (Select N From T Where N <= 2000) Order By N Desc", 2000, 2000,
         "SELECT COUNT(*) FROM (Select N From (Select N From T Where N <= 2000))"},
        {"Select N From T Where N > 0 Order By N, N Asc;", 2500, 1,
         "SELECT COUNT(*) FROM (Select N From T Where N > 0)"},
    };
    sql::Connection connection("cnData");
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.sql);
        // A recorder per case, so that the statement list holds only this case's query and its
        // count.
        StatementRecorder recorder;
        sql::Recordset rows;
        rows.Open(c.sql, connection);
        EXPECT_EQ(rows.RecordCount(), c.count);
        EXPECT_EQ(rows.Field("N").int32(), c.first);
        // Exactly two statements reach cnData: the query first, then the count built from it.
        EXPECT_EQ(recorder.On("cnData"), QStringList({c.sql, c.counted}));
        rows.Close();
    }
    connection.Close();
}

TEST(Connection, ABigMultiRowInsertStoresWhatItsTextWould) {
    // Hundreds of values in one statement: the embedded backend binds them itself. What lands
    // must be what SQLite makes of the same text, value and type alike.
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    // T is filled through the connection and U by SQLite directly from the same text. Amt has
    // numeric affinity and Raw none, so storage classes can differ by path.
    for (const char* table : {"T", "U"})
        Exec(workspace.product(),
             QString("CREATE TABLE %1 (Id INTEGER PRIMARY KEY, Txt TEXT, Amt NUMERIC, Num INTEGER, "
                     "Raw)")
                 .arg(table));
    // Quoted texts use doubled quotes, so "O''Neil" stores O'Neil and "''" stores a single quote;
    // "1e5" stays text because it is quoted.
    const QStringList texts = {"", "O''Neil", "สลักเกลียว", "''", "  x  ", "a,b", "1e5", "-"};
    const QStringList amounts = {"0", "0.0001", "123.4567", "99999999.99", "100.0", "7", "-3.5"};
    QStringList rows;
    // For row i: Txt is texts[i % 8], Amt and Raw both get amounts[i % 7], and Num is i × 1000003.
    // For example, i = 9 gives "O''Neil", 123.4567 and 9000027.
    for (int i = 0; i < 300; ++i) {
        // Raw has no type: it keeps a value as the statement gives it.
        rows << QString("( %1, '%2', %3, %4, %3 )")
                    .arg(i)
                    .arg(texts[i % texts.size()], amounts[i % amounts.size()])
                    .arg(i * 1000003LL);
    }
    const QString values = " VALUES" + rows.join(",");
    sql::Connection connection("cnData");
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    qint64 affected = 0;
    // The affected-row count comes back through the pointer: 300, one per VALUES group.
    connection.Execute("INSERT INTO T" + values, &affected);
    EXPECT_EQ(affected, 300);
    // A failing one raises, naming the statement, and leaves what it had written undone.
    try {
        // Id 1000 is new, but the repeated last row reuses id 299. The error must name the
        // constraint and the statement, and the count of 300 checked below shows that row 1000 was
        // undone.
        connection.Execute("INSERT INTO T VALUES( 1000, 'new', 1, 1, 1 )," + rows.last());
        ADD_FAILURE() << "a repeated key was taken";
    } catch (const VelthornError& error) {
        EXPECT_TRUE(error.message().contains("UNIQUE")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("statement: INSERT INTO T"))
            << error.message().toStdString();
    }
    connection.Close();
    // The same VALUES text, run through SQLite directly, serves as the reference.
    Exec(workspace.product(), "INSERT INTO U" + values);
    // IS compares NULLs as equal, and typeof also compares the storage class. A count of 300
    // therefore means every row matches in value and kind.
    const QString same =
        "SELECT COUNT(*) FROM T JOIN U USING (Id) WHERE T.Txt IS U.Txt AND T.Amt IS U.Amt AND "
        "typeof(T.Amt) = typeof(U.Amt) AND T.Num IS U.Num AND T.Raw IS U.Raw AND "
        "typeof(T.Raw) = typeof(U.Raw)";
    EXPECT_EQ(Value(workspace.product(), same).toInt(), 300);
    EXPECT_EQ(Value(workspace.product(), "SELECT COUNT(*) FROM T").toInt(), 300);
    // The connection opens again on the same file once its statements are let go.
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    // A delete through the reopened connection must be seen by a direct read of the file.
    connection.Execute("DELETE FROM T");
    connection.Close();
    EXPECT_EQ(Value(workspace.product(), "SELECT COUNT(*) FROM T").toInt(), 0);
}

// ---------------------------------------------------------------------------------------------
// Statement shapes: quoted texts and free numbers become parameters, names stay.

struct ShapeCase {
    // The statement as written, and the text expected once each literal has become '?'.
    const char* sql;
    const char* shape;
    std::vector<std::pair<const char*, bool>> values;  // text of the value, whether it is text
};

// A single-quoted literal becomes a text value with each '' turned into one quote, and '' alone
// gives an empty text. An unquoted number becomes a numeric value. Digits inside names such as
// Pta5 or PriceList_3, or inside quoted text, stay. Values follow literal order, even across
// several VALUES groups: '''''' gives two quotes and 'a''''b' gives a''b.
TEST(SqlShape, LiteralsBecomeParametersAndNamesStay) {
    const std::vector<ShapeCase> cases = {
        {"Select UpRec, PartID From Pta5 Where Kind = 'A' And FPartNO = '123456'",
         "Select UpRec, PartID From Pta5 Where Kind = ? And FPartNO = ?",
         {{"A", true}, {"123456", true}}},
        {"Update Pta5 Set Price = 99.5 Where PartID = 7",
         "Update Pta5 Set Price = ? Where PartID = ?",
         {{"99.5", false}, {"7", false}}},
        {"Select Pta12.PartID From AltG12 Inner Join Pta12 On AltG12.AltID = Pta12.PartID Where "
         "AltG12.PartID = 10",
         "Select Pta12.PartID From AltG12 Inner Join Pta12 On AltG12.AltID = Pta12.PartID Where "
         "AltG12.PartID = ?",
         {{"10", false}}},
        {"Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, "
         "Sale From PriceList_3 Order By PartNO",
         "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, "
         "Sale From PriceList_3 Order By PartNO",
         {}},
        {"Insert Into Alt5 Values( 0, '', '', 0 )",
         "Insert Into Alt5 Values( ?, ?, ?, ? )",
         {{"0", false}, {"", true}, {"", true}, {"0", false}}},
        {"Update Pta5 Set EName = 'O''Neil' Where PartID = 7",
         "Update Pta5 Set EName = ? Where PartID = ?",
         {{"O'Neil", true}, {"7", false}}},
        {"Select PartID From Pta5 Where PartID = 7 And Price1 = 125 And Sale1 = 99.5",
         "Select PartID From Pta5 Where PartID = ? And Price1 = ? And Sale1 = ?",
         {{"7", false}, {"125", false}, {"99.5", false}}},
        {"Select PartID From Pta5 Where PartNO = 'A-12.5 (3) 7'",
         "Select PartID From Pta5 Where PartNO = ?",
         {{"A-12.5 (3) 7", true}}},
        {"Insert Into AltG12 Values( 0, 10, 20 )",
         "Insert Into AltG12 Values( ?, ?, ? )",
         {{"0", false}, {"10", false}, {"20", false}}},
        {"Select Ver From System ", "Select Ver From System ", {}},
        {"Select Count From PriceList_Count Order By Count",
         "Select Count From PriceList_Count Order By Count",
         {}},
        {"Insert Into AltGX(PartID) Select PartID From Pta5",
         "Insert Into AltGX(PartID) Select PartID From Pta5",
         {}},
        {"Delete From FacD12 Where PartID = 0",
         "Delete From FacD12 Where PartID = ?",
         {{"0", false}}},
        {"Insert Into vt_calls VALUES( 1, '''''', 'a''''b' ),( 2, '', 'x' )",
         "Insert Into vt_calls VALUES( ?, ?, ? ),( ?, ?, ? )",
         {{"1", false}, {"''", true}, {"a''b", true}, {"2", false}, {"", true}, {"x", true}}},
        {"Insert Into PriceList Values( 5, 'สลัก''', '', 0.0001 )",
         "Insert Into PriceList Values( ?, ?, ?, ? )",
         {{"5", false}, {"สลัก'", true}, {"", true}, {"0.0001", false}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.sql);
        // Read as UTF-8 so the Thai literals arrive intact.
        const velthorn::sql::SqlShape shape = velthorn::sql::ShapeOf(QString::fromUtf8(c.sql));
        EXPECT_EQ(shape.text, QString::fromUtf8(c.shape));
        // Asserted before the loop, so it never reads past the values that are there.
        ASSERT_EQ(shape.values.size(), static_cast<qsizetype>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i) {
            SCOPED_TRACE(i);
            const QVariant& value = shape.values[static_cast<qsizetype>(i)];
            // A QString type marks a text binding; any other type is taken as a number.
            const bool isText = value.typeId() == QMetaType::QString;
            EXPECT_EQ(isText, c.values[i].second);
            EXPECT_FALSE(value.isNull());
            if (isText) {
                // '' binds as an empty text, never as a missing value.
                EXPECT_FALSE(value.toString().isNull());
                EXPECT_EQ(value.toString(), QString::fromUtf8(c.values[i].first));
            } else {
                // Numbers are compared as doubles, so "0.0001" only has to match in value, not in
                // its text.
                EXPECT_DOUBLE_EQ(value.toDouble(),
                                 QString::fromLatin1(c.values[i].first).toDouble());
            }
        }
    }
}

}  // namespace
