#pragma once
// What the suites share: temporary databases, a form on a recording view, the statement recorder.
#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "demo/DemoData.h"
#include "form/MemoryView.h"
#include "form/SupplierFiles.h"
#include "form/frmCorvatel.h"
#include "merge/rowbyrow/RowByRow.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{\n";
    for (const QString& text : list)
        *os << "  \"" << text.toStdString() << "\"\n";
    *os << "}";
}

namespace velthorn::test {

// A Qt application object for the whole test process (the SQL drivers need one).
void EnsureApplication();

// A message box as the recording view saw it.
struct Message {
    QString text;
    int icon;
    QString detail;
};

class RecordingView : public MemoryView {
  public:
    void MsgBox(const QString& text, int icon, const QString& detail) override {
        messages.push_back({text, icon, detail});
    }
    void DoEvents() override { ++doEvents; }
    void SetText(Control control, const QString& text) override {
        MemoryView::SetText(control, text);
        if (control == Control::txtQTY) progress << text;
    }
    // Keeps what was shown, then answers as the test says (it may change the choice), or takes
    // the columns found.
    bool ChooseSupplierColumns(SupplierPreview& preview) override {
        previews.push_back(preview);
        return answerColumns ? answerColumns(preview) : true;
    }
    std::vector<Message> messages;
    QStringList progress;  // every text txtQTY showed, in order
    int doEvents = 0;
    std::vector<SupplierPreview> previews;
    std::function<bool(SupplierPreview&)> answerColumns;
};

// Records the statements sent (and, when asked, the connection events) while it lives.
class StatementRecorder {
  public:
    explicit StatementRecorder(bool withEvents = false);
    ~StatementRecorder();
    // Statements on one connection ("cnData", "cnPriceList"), in order.
    QStringList On(const QString& connection) const;
    QStringList events;      // "cnData: ConnectionString = ..."
    QStringList statements;  // "cnData: Select ..."
    void Clear() {
        events.clear();
        statements.clear();
    }
};

// A temporary folder with a product database and a price list in it.
class Workspace {
  public:
    Workspace();
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString product() const { return Path("Sarnovik.db"); }
    QString priceList() const { return Path("PriceList_DAIHATSU.db"); }
    // The names of the files in it, sorted.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }

  private:
    QTemporaryDir dir_;
};

// A form on a recording view with its window opened and the paths of the workspace filled in.
struct FormFixture {
    explicit FormFixture(const Workspace& workspace, const QString& brand = "DAIHATSU");
    ~FormFixture();
    // Opens both connections and reads version and brand, as the run does before its steps.
    void Open();
    // The row-by-row engine on the form's state, made on first use: its procedures called one
    // at a time, as the run calls them.
    merge::RowByRow& rowByRow();
    RecordingView view;
    frmCorvatel form;

  private:
    std::unique_ptr<merge::MergeContext> context_;
    std::unique_ptr<merge::RowByRow> rowByRow_;
};

// A workspace with a demo product database and price list written in it, and the arguments of
// a headless run on them.
class DemoWorkspace {
  public:
    DemoWorkspace(const QString& version, int parts, int chunkRows);
    QStringList Paths() const {
        return {"--price-list", workspace.priceList(), "--data", workspace.product()};
    }
    Workspace workspace;
};

// Reads a query's rows from a SQLite file, each row its values joined by "|" (amounts exact).
QStringList Rows(const QString& path, const QString& sql);
// Every table of a SQLite file by name, each row its values quoted as SQLite holds them (so that
// 100 and 100.0 differ) and joined by "|", rows sorted.
std::map<QString, QStringList> TypedDump(const QString& path);
// The tables whose rows differ between two dumps, for a readable failure.
QString DifferingTables(const std::map<QString, QStringList>& a,
                        const std::map<QString, QStringList>& b);
// The single value of a query.
QVariant Value(const QString& path, const QString& sql);
// Runs a statement on a SQLite file.
void Exec(const QString& path, const QString& sql);

// A file's SHA-256 in hex ("missing" when it cannot be read), its content, and a file written.
QString Sha256Of(const QString& path);
QByteArray ContentOf(const QString& path);
void WriteContent(const QString& path, const QByteArray& content);

// A part record with the given identifier and number, and plain names and prices.
demo::PartRecord Part(int32_t id, const QString& kind, const QString& partNO,
                      const QString& price = "100", const QString& sale = "90");
// A list row with the given number and prices.
demo::ListRecord ListRow(const QString& kind, const QString& partNO, const QString& price = "100",
                         const QString& sale = "90");

// Path of a built program (velthorn, velthorn-demo).
QString Program(const QString& name);

// How a program run ended: its exit status (-1 when it did not start, crashed or was killed) and
// its output.
struct Outcome {
    int exitCode;
    QString out;
    QString err;
};
// Runs a program to its end; with a prefix (a command such as setpriv) it runs under that.
// An environment given replaces the inherited one.
Outcome RunProgram(const QString& program, const QStringList& arguments,
                   const QStringList& prefix = {}, const QString& workingDirectory = {},
                   const QProcessEnvironment& environment = {});
// Runs the built velthorn.
Outcome RunVelthorn(const QStringList& arguments);

// Every sheet of a workbook converted by LibreOffice (`soffice`, with a profile of its own in
// `profile`) to BOOK-SHEET.csv in `folder`: text cells quoted, numbers as they are held.
Outcome ConvertSheetsToCsv(const QString& soffice, const QString& book, const QString& folder,
                           const QString& profile);
// The lines of such a CSV file, trimmed, without the empty ones at its end.
QStringList CsvLines(const QString& path);

}  // namespace velthorn::test
