/*
 * Shared test plumbing: an application object and journal folder set up once per process, and a
 * recorder hooked into the SQL statement trace. It adds fixtures that open a form on a workspace's
 * product and price list, and builders of part and list records with fixed fillers. There are
 * helpers that read and write SQLite files through short-lived Qt SQL connections, and runners for
 * external programs. Each SQLite helper opens and removes its own uniquely named connection per
 * call, so nothing stays open between calls. TypedDump and DifferingTables together compare two
 * database files table by table.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "schema/Currency.h"
#include "sql/StatementTrace.h"

namespace velthorn::test {

void EnsureApplication() {
    // The journals of server databases go to a folder of the test process's own (inherited by
    // the programs it starts), never to the user's data folder.
    static QTemporaryDir journals;
    // Set only when the variable is empty, so an outer value wins; the static folder lives until
    // the process ends.
    if (qEnvironmentVariableIsEmpty("VELTHORN_JOURNAL_DIR"))
        qputenv("VELTHORN_JOURNAL_DIR", journals.path().toUtf8());
    if (QCoreApplication::instance()) return;
    // The application is made once and never deleted; argc and argv are static because Qt keeps
    // references to them for the application's lifetime.
    static int argc = 1;
    static char name[] = "velthorn-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

// Installs a process-wide recorder: statements are always kept as "connection: text", other events
// only when withEvents is set.
StatementRecorder::StatementRecorder(bool withEvents) {
    sql::StatementTrace::SetRecorder(
        [this, withEvents](bool isStatement, const QString& connection, const QString& text) {
            if (isStatement) {
                statements << connection + ": " + text;
            } else if (withEvents) {
                events << connection + ": " + text;
            }
        });
}

StatementRecorder::~StatementRecorder() {
    // Removes the hook, since the lambda holds this and must not be called after destruction.
    sql::StatementTrace::SetRecorder(nullptr);
}

// Returns one connection's statements in recorded order, with the prefix cut off. For connection
// "a", "a: SELECT 1" gives "SELECT 1", and "ab: SELECT 1" is skipped because the prefix includes
// ": ".
QStringList StatementRecorder::On(const QString& connection) const {
    QStringList result;
    const QString prefix = connection + ": ";
    for (const QString& statement : statements) {
        if (statement.startsWith(prefix)) result << statement.mid(prefix.size());
    }
    return result;
}

Workspace::Workspace() {
    EnsureApplication();
    // EnsureApplication runs first so the Qt setup exists before anything uses it; an invalid
    // temporary folder throws.
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
}

// Loads the form, then fills its two path boxes with the workspace's files; nothing is opened
// until Open.
FormFixture::FormFixture(const Workspace& workspace, const QString& brand) : form(view, brand) {
    form.Form_Load();
    view.SetText(Control::txtDataSarnovik, workspace.product());
    view.SetText(Control::txtPriceList, workspace.priceList());
}

FormFixture::~FormFixture() = default;

merge::RowByRow& FormFixture::rowByRow() {
    // Built on first use from the form's merge context at that moment and kept from then on. The
    // context is held in context_ because RowByRow is given a reference to it.
    if (!rowByRow_) {
        context_ = std::make_unique<merge::MergeContext>(form.MergeContextOf());
        rowByRow_ = std::make_unique<merge::RowByRow>(*context_);
    }
    return *rowByRow_;
}

// Order matters: the price list connection, then the data connection, then the version check, and
// GetBrandID only after it passes; a rejected version throws.
void FormFixture::Open() {
    form.cnPriceList->Open(sql::PriceListConnectionString(view.Text(Control::txtPriceList), false));
    form.OpenDataConnection();
    if (!form.CheckDataVersion()) throw std::runtime_error("version rejected");
    form.GetBrandID();
}

namespace {
// Counter that gives each reader connection a unique name, so calls never collide in Qt's
// connection registry.
std::atomic<int> g_readers{0};

template <class F>
void WithDatabase(const QString& path, F f) {
    const QString name = QStringLiteral("velthorn-test-reader-%1").arg(++g_readers);
    {
        // The handle lives in this block so it is gone before removeDatabase, which Qt expects
        // once no handle to the connection remains.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString Render(const QVariant& value) {
    if (value.isNull()) return QStringLiteral("NULL");
    // Doubles go through Currency, so amounts compare as Currency prints them; NULL gets its own
    // word so it differs from an empty text.
    if (value.typeId() == QMetaType::Double) {
        return schema::Currency::FromVariant(value).toString();
    }
    return value.toString();
}
}  // namespace

// Writes the demo data into the workspace's folder with the given version, part count and chunk
// size.
DemoWorkspace::DemoWorkspace(const QString& version, int parts, int chunkRows) {
    demo::DemoOptions options;
    options.dir = workspace.Path("");
    options.version = version;
    options.parts = parts;
    options.chunkRows = chunkRows;
    demo::WriteDemo(options);
}

// Each result row becomes its values joined with '|'; an SQL error throws with the statement in
// the message.
QStringList Rows(const QString& path, const QString& sql) {
    QStringList rows;
    WithDatabase(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            throw std::runtime_error((sql + ": " + query.lastError().text()).toStdString());
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << Render(query.value(i));
            rows << values.join(u'|');
        }
    });
    return rows;
}

// For every user table, builds SELECT quote("c1") || '|' || quote("c2") ..., so texts come out
// quoted and numbers bare. The rows are then sorted so row order does not matter, and a text 1
// against a number 1 still gives different dumps.
std::map<QString, QStringList> TypedDump(const QString& path) {
    std::map<QString, QStringList> dump;
    for (const QString& table :
         Rows(path,
              "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
              "'sqlite_%' ORDER BY name")) {
        QStringList quoted;
        for (const QString& column :
             Rows(path, "SELECT name FROM pragma_table_info('" + table + "')"))
            quoted << "quote(\"" + column + "\")";
        QStringList rows =
            Rows(path, "SELECT " + quoted.join(" || '|' || ") + " FROM \"" + table + "\"");
        std::sort(rows.begin(), rows.end());
        dump[table] = rows;
    }
    return dump;
}

// Names the tables whose rows differ or that only one side has, a's first; returns empty text when
// the dumps agree.
QString DifferingTables(const std::map<QString, QStringList>& a,
                        const std::map<QString, QStringList>& b) {
    QStringList names;
    for (const auto& [table, rows] : a) {
        const auto other = b.find(table);
        if (other == b.end() || other->second != rows) names << table;
    }
    for (const auto& [table, rows] : b) {
        if (!a.count(table)) names << table;
    }
    return names.join(", ");
}

// Returns the first column of the first row, or a null QVariant when there is no row.
QVariant Value(const QString& path, const QString& sql) {
    QVariant result;
    WithDatabase(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            throw std::runtime_error((sql + ": " + query.lastError().text()).toStdString());
        if (query.next()) result = query.value(0);
    });
    return result;
}

void Exec(const QString& path, const QString& sql) {
    WithDatabase(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            throw std::runtime_error((sql + ": " + query.lastError().text()).toStdString());
    });
}

// Fills a part with old names and an old model, so a test sees whether the list's values replaced
// them; price and sale are parsed through Currency.
demo::PartRecord Part(int32_t id, const QString& kind, const QString& partNO, const QString& price,
                      const QString& sale) {
    demo::PartRecord part;
    part.partId = id;
    part.kind = kind;
    part.partNO = partNO;
    part.eName = "OLD NAME " + partNO;
    part.tName = QStringLiteral("ชื่อเดิม");
    part.model = "OLDMODEL";
    part.import = "N";
    part.price = schema::Currency::Parse(price);
    part.sale = schema::Currency::Parse(sale);
    return part;
}

// Counterpart of Part with different names, model and import, so each field a merge changes shows.
demo::ListRecord ListRow(const QString& kind, const QString& partNO, const QString& price,
                         const QString& sale) {
    demo::ListRecord row;
    row.kind = kind;
    row.partNO = partNO;
    row.eName = "NAME " + partNO;
    row.tName = QStringLiteral("ชื่อใหม่");
    row.model = "MIRA";
    row.import = "Y";
    row.price = schema::Currency::Parse(price);
    row.sale = schema::Currency::Parse(sale);
    return row;
}

QString Sha256Of(const QString& path) {
    QFile file(path);
    // An unreadable file yields the word missing, so two missing files compare equal and differ
    // from any real hash.
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("missing");
    return QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteContent(const QString& path, const QByteArray& content) {
    QFile file(path);
    // ASSERT_* in a void function fails the test and returns early, leaving the rest unwritten.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

// VELTHORN_BIN_DIR and VELTHORN_EXE_SUFFIX are string literals glued into the path at compile
// time.
QString Program(const QString& name) {
    return QStringLiteral(VELTHORN_BIN_DIR "/") + name + QStringLiteral(VELTHORN_EXE_SUFFIX);
}

// An empty environment or working folder keeps the test process's own. A non-empty prefix runs its
// first entry with the rest, the program and the arguments after it: prefix {a, b} runs a b
// program args.
Outcome RunProgram(const QString& program, const QStringList& arguments, const QStringList& prefix,
                   const QString& workingDirectory, const QProcessEnvironment& environment) {
    QProcess process;
    if (!environment.isEmpty()) process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    if (prefix.isEmpty()) {
        process.start(program, arguments);
    } else {
        process.start(prefix.first(), prefix.mid(1) + QStringList{program} + arguments);
    }
    if (!process.waitForStarted(300000)) {
        // Not an exit status of 0: a program that never ran says so.
        return {-1, QString(),
                QStringLiteral("%1 did not start: %2").arg(program, process.errorString())};
    }
    // A program still running after the wait is killed, and Qt then reports a crash exit, which
    // becomes -1 below.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
    }
    // A crash gives -1 rather than whatever exit code Qt holds.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Outcome RunVelthorn(const QStringList& arguments) {
    return RunProgram(Program("velthorn"), arguments);
}

// LibreOffice runs headless with its user installation set to profile, passed as a file URL, and
// writes into folder.
Outcome ConvertSheetsToCsv(const QString& soffice, const QString& book, const QString& folder,
                           const QString& profile) {
    return RunProgram(
        soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(), "--headless",
                  "--norestore", "--convert-to",
                  "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false,false,false,-1",
                  "--outdir", folder, book});
}

// Drops trailing blank lines, then trims each line, which also removes a carriage return left by
// CRLF endings.
QStringList CsvLines(const QString& path) {
    QStringList lines = QString::fromUtf8(ContentOf(path)).split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

}  // namespace velthorn::test
