// The window itself, offscreen: controls named, placed and captioned as designed, the grid's
// heading, a message box from a click, the enlargement after a run, and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include "form/Texts.h"
#include "support/Modals.h"
#include "support/TestSupport.h"
#include "ui/DesignFont.h"
#include "ui/QtWindow.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// One row of the design table: the control's enum value, the object name the window gives its
// widget, and the designed rectangle in twips.
struct Placed {
    Control control;
    const char* name;
    int left, top, width, height;
};

// Designed positions in twips.
const Placed kControls[] = {
    {Control::optAccess, "optAccess", 120, 120, 4215, 375},
    {Control::txtDataSarnovik, "txtDataSarnovik", 4320, 120, 10455, 375},
    {Control::optSQL, "optSQL", 120, 600, 1695, 375},
    {Control::Label4, "Label4", 2640, 600, 1575, 375},
    {Control::txtServer, "txtServer", 4320, 600, 3375, 360},
    {Control::Label1, "Label1", 2280, 960, 1935, 375},
    {Control::txtdbq, "txtdbq", 4320, 960, 3375, 360},
    {Control::chkComType, "chkComType", 360, 1080, 1335, 495},
    {Control::Label8, "Label8", 3480, 1320, 735, 375},
    {Control::txtuid, "txtuid", 4320, 1320, 1815, 360},
    {Control::Label7, "Label7", 2880, 1680, 1335, 375},
    {Control::txtpwd, "txtpwd", 4320, 1680, 1815, 360},
    {Control::chkLikelAt, "chkLikelAt", 9120, 600, 5655, 375},
    {Control::Label5, "Label5", 1680, 2160, 2535, 375},
    {Control::txtPriceList, "txtPriceList", 4320, 2160, 10455, 375},
    {Control::Label2, "Label2", 2280, 2640, 1935, 375},
    {Control::txtQTY, "txtQTY", 4320, 2640, 5535, 375},
    {Control::Label3, "Label3", 2880, 3000, 1335, 375},
    {Control::txtPartNO, "txtPartNO", 4320, 3000, 5535, 360},
    {Control::cmdUpDate, "cmdUpDate", 9960, 2640, 855, 735},
    {Control::msgDetail, "msgDetail", 240, 3600, 14535, 7095},
};

// Each test gets a fresh window with the form attached and loaded. window is declared before form
// so that it is built first, since the form's constructor receives it.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest() : form(window, "DAIHATSU") {
        window.SetForm(&form);
        // The end-of-program callback only counts its calls, so ClosingEndsTheProgram can check
        // that exactly one happened.
        window.SetEndProgram([this] { ++ended; });
        // Loading runs after the form is attached, so the captions and opening values the tests
        // read are already in the widgets.
        form.Form_Load();
    }
    template <class T>
    T* Find(const char* name) {
        // Widgets are looked up by object name and type; a missing name, or a widget of another
        // type, yields nullptr.
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // The workspace's files in the two path boxes.
    void UseFiles(const Workspace& workspace) {
        Find<QLineEdit>("txtPriceList")->setText(workspace.priceList());
        Find<QLineEdit>("txtDataSarnovik")->setText(workspace.product());
    }
    // Answers the next message box and keeps what it said.
    void AnswerNextMessage() {
        // The handler is registered before the click that opens the box. Each text, detailed text
        // and icon is appended, so a test that expects one message compares one-element lists.
        OnNextModal<QMessageBox>(&window, [this](QMessageBox& box) {
            seen << box.text();
            detail << box.detailedText();
            icons << box.icon();
            box.accept();
        });
    }
    QtWindow window;
    frmCorvatel form;
    int ended = 0;
    QStringList seen, detail;
    QList<QMessageBox::Icon> icons;
};

TEST_F(WindowTest, ControlsArePlacedAsDesigned) {
    for (const Placed& p : kControls) {
        SCOPED_TRACE(p.name);
        QWidget* widget = Find<QWidget>(p.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget, window.ControlWidget(p.control));
        // The expected pixel rectangle is each twip value divided by 15 and truncated: optAccess,
        // designed at 120,120 with size 4215×375, must sit at 8,8 with size 281×25.
        EXPECT_EQ(widget->geometry(), QRect(p.left / 15, p.top / 15, p.width / 15, p.height / 15));
    }
    for (const char* label :
         {"Label4", "Label1", "Label8", "Label7", "Label5", "Label2", "Label3"}) {
        const QRect box = Find<QLabel>(label)->geometry();
        // The right edges line up: Label4, at 2640 twips with width 1575, gives 176 + 105 = 281
        // px, the same as 4215 / 15.
        EXPECT_EQ(box.x() + box.width(), 4215 / 15) << label;  // all end beside their box
        EXPECT_TRUE(Find<QLabel>(label)->alignment() & Qt::AlignRight) << label;
    }
}

TEST_F(WindowTest, OpeningValuesAndCaptions) {
    EXPECT_EQ(window.windowTitle(), "Velthorn DAIHATSU");
    EXPECT_EQ(Find<QRadioButton>("optAccess")->text(),
              QStringLiteral("ข้อมูล Access ที่จัดเก็บ Sarnovik"));
    EXPECT_TRUE(Find<QRadioButton>("optAccess")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("optSQL")->isChecked());
    EXPECT_EQ(Find<QRadioButton>("optSQL")->text(), QStringLiteral("ข้อมูล SQL"));
    EXPECT_EQ(Find<QCheckBox>("chkComType")->text(), QStringLiteral("เครื่องแม่"));
    EXPECT_TRUE(Find<QCheckBox>("chkComType")->isChecked());
    EXPECT_EQ(Find<QCheckBox>("chkLikelAt")->text(), QStringLiteral("จัดระเบียบเบอร์แทน  DAIHATSU"));
    EXPECT_FALSE(Find<QCheckBox>("chkLikelAt")->isChecked());
    EXPECT_EQ(Find<QLabel>("Label4")->text(), "Server Name");
    EXPECT_EQ(Find<QLabel>("Label1")->text(), "Autherntication");
    EXPECT_EQ(Find<QLabel>("Label8")->text(), "Login");
    EXPECT_EQ(Find<QLabel>("Label7")->text(), "Password");
    EXPECT_EQ(Find<QLabel>("Label5")->text(), QStringLiteral("ที่จัดเก็บข้อมูลPriceList"));
    EXPECT_EQ(Find<QLabel>("Label2")->text(), QStringLiteral("ลำดับการทำงาน"));
    EXPECT_EQ(Find<QLabel>("Label3")->text(), QStringLiteral("เบอร์อะไหล่"));
    EXPECT_EQ(Find<QPushButton>("cmdUpDate")->text(), "UpDate");
    EXPECT_EQ(Find<QLineEdit>("txtDataSarnovik")->text(), "G:\\DataSarnovik\\Sarnovik.accdb");
    EXPECT_EQ(Find<QLineEdit>("txtPriceList")->text(), "G:\\DataSarnovik\\PriceList_DAIHATSU.mdb");
    EXPECT_EQ(Find<QLineEdit>("txtpwd")->echoMode(), QLineEdit::Password);
    // Every text box other than the two path boxes starts empty.
    for (const char* empty : {"txtServer", "txtdbq", "txtuid", "txtpwd", "txtQTY", "txtPartNO"}) {
        EXPECT_TRUE(Find<QLineEdit>(empty)->text().isEmpty()) << empty;
    }
    // Compact: the client area ends where the grid begins.
    EXPECT_EQ(window.Height(), 4080);
    EXPECT_LE(window.height(), 3600 / 15);
}

TEST_F(WindowTest, GridHeadingAndLayout) {
    QTableWidget* grid = Find<QTableWidget>("msgDetail");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 8);
    EXPECT_EQ(grid->rowCount(), 29);  // 30 rows with the heading row
    // Column 0 has zero width, so it takes no space; headings are checked only from column 1.
    EXPECT_EQ(grid->columnWidth(0), 0);
    EXPECT_EQ(grid->columnWidth(3), 2700 / 15);
    // 2700 / 15 = 180 px and 4645 / 15 = 309 px.
    EXPECT_EQ(grid->columnWidth(4), 4645 / 15);
    for (int col = 1; col <= 7; ++col) {
        // kGridHeadings is zero-based, while the headed columns start at 1, hence col - 1.
        EXPECT_EQ(grid->horizontalHeaderItem(col)->text(), texts::kGridHeadings[col - 1]);
    }
}

TEST_F(WindowTest, ClickWithAMissingPathShowsTheExactMessage) {
    // Only the price-list path is wrong; the product path keeps its loaded value.
    Find<QLineEdit>("txtPriceList")->setText("/no/such/PriceList.mdb");
    AnswerNextMessage();
    Find<QPushButton>("cmdUpDate")->click();
    // The message names the expected price-list file, not the path typed into the box.
    EXPECT_EQ(seen, QStringList({QStringLiteral("ที่จัดเก็บข้อมูล  PriceList_DAIHATSU.mdb  หาไม่พบ")}));
    EXPECT_EQ(icons, QList<QMessageBox::Icon>({QMessageBox::Warning}));
    // Unlike a failed run, a missing file leaves the button enabled, so the user can correct the
    // path and click again.
    EXPECT_TRUE(Find<QPushButton>("cmdUpDate")->isEnabled());
}

TEST_F(WindowTest, RunEnlargesTheWindowAndFillsTheGrid) {
    const DemoWorkspace demo("P.64 (Bar)", 1100, 20000);
    const Workspace& workspace = demo.workspace;
    UseFiles(workspace);
    AnswerNextMessage();
    Find<QPushButton>("cmdUpDate")->click();
    // When the message is not the expected one, the detailed texts are printed, so a failing run
    // shows its reason.
    ASSERT_EQ(seen, QStringList({QStringLiteral("เสร็จแล้วจ้า")})) << detail.join("").toStdString();
    // After a run the window is 11520 twips tall, and in pixels it must reach the grid's bottom
    // edge, (3600 + 7095) / 15 = 713 px.
    EXPECT_EQ(window.Height(), 11520);
    EXPECT_GE(window.height(), (3600 + 7095) / 15);
    // The enlarged window is moved to the top of the screen.
    EXPECT_EQ(window.Top(), 0);
    QTableWidget* grid = Find<QTableWidget>("msgDetail");
    ASSERT_NE(grid->item(0, 1), nullptr);
    EXPECT_EQ(grid->item(0, 1)->text(), "1");
    EXPECT_FALSE(grid->item(0, 3)->text().isEmpty());
    EXPECT_FALSE(grid->item(0, 7)->text().isEmpty());
    // Once the run is over, the progress box shows its final text, ending in "100 %".
    EXPECT_EQ(Find<QLineEdit>("txtQTY")->text(),
              QStringLiteral("กำลังตรวจสอบข้อมูล  DAIHATSU  100 %"));
}

TEST_F(WindowTest, FailureKeepsTheButtonDisabledAndShowsTheReason) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    // The price list has one chunk, numbered 1, holding a single row.
    demo::WritePriceListChunks(workspace.priceList(), {{1, {ListRow("", "1")}}});
    // Dropping the product's PriceList table makes the run fail, and the detail checked below must
    // name that table.
    Exec(workspace.product(), "DROP TABLE PriceList");
    UseFiles(workspace);
    AnswerNextMessage();
    Find<QPushButton>("cmdUpDate")->click();
    EXPECT_EQ(seen, QStringList({QStringLiteral("ไม่สามรถบันทึกได้")}));
    EXPECT_TRUE(detail.first().contains("PriceList")) << detail.first().toStdString();
    // After a failed run the button stays disabled.
    EXPECT_FALSE(Find<QPushButton>("cmdUpDate")->isEnabled());
}

TEST_F(WindowTest, TheWindowsOwnButtonsAndMenusSpeakThai) {
    QTableWidget* grid = Find<QTableWidget>("msgDetail");
    QStringList gridMenu, buttonMenu;
    // The actions are read in order because, with the ActionsContextMenu policy checked below,
    // they are the context menu's items.
    for (const QAction* action : grid->actions())
        gridMenu << action->text();
    for (const QAction* action : Find<QPushButton>("cmdUpDate")->actions())
        buttonMenu << action->text();
    // The grid puts a copy item in front of the three items the button also carries.
    EXPECT_EQ(gridMenu, QStringList({QStringLiteral("คัดลอก"), texts::kPreviewRun,
                                     texts::kSaveChanges, texts::kUndoLast}));
    EXPECT_EQ(buttonMenu, QStringList({texts::kPreviewRun, texts::kSaveChanges, texts::kUndoLast}));
    EXPECT_EQ(grid->contextMenuPolicy(), Qt::ActionsContextMenu);

    // The detail button keeps its Thai name as it shows and hides the detail.
    QStringList names;
    bool detailShown = false, wideEnough = true;
    OnNextModal<QMessageBox>(&window, [&](QMessageBox& box) {
        QAbstractButton* details = nullptr;
        // The detail toggle is the button with ActionRole; if there is more than one, the last is
        // kept.
        for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
            if (box.buttonRole(button) == QMessageBox::ActionRole) details = button;
        }
        // Whatever is missing, the box is answered: the test fails instead of waiting.
        if (details) {
            names << details->text();
            // Wide enough for either Thai name, which the box's own sizing (for its English
            // names) would cut.
            for (const QString& name : {texts::kShowDetails, texts::kHideDetails}) {
                // The button's width must exceed each name's advance in the button's own font.
                wideEnough =
                    wideEnough && details->width() > details->fontMetrics().horizontalAdvance(name);
            }
            // Each click toggles the detail. The captions are collected before the first click,
            // after showing and after hiding, so three captions are expected.
            details->click();
            names << details->text();
            const auto* text = box.findChild<QTextEdit*>();
            // The detail is drawn in a QTextEdit inside the box, which must be visible after the
            // first click.
            detailShown = text && text->isVisible();
            details->click();
            names << details->text();
        }
        box.accept();
    });
    // The failure box, with a detail text, is opened directly instead of through a run.
    window.MsgBox(texts::kFailed, vbOKOnly, "no such table: SPG");
    EXPECT_EQ(names,
              QStringList({QStringLiteral("แสดงรายละเอียด..."), QStringLiteral("ซ่อนรายละเอียด..."),
                           QStringLiteral("แสดงรายละเอียด...")}));
    EXPECT_TRUE(detailShown);
    EXPECT_TRUE(wideEnough);
}

TEST_F(WindowTest, TheGridsRowsFillTheControl) {
    // The window is enlarged as after a run and shown, so the layout gives the grid its real size.
    window.SetHeight(11520);
    window.show();
    QApplication::processEvents();
    QTableWidget* grid = Find<QTableWidget>("msgDetail");
    // The control's height shared among its 30 rows; the heading row takes at least as much,
    // and the line of its face.
    EXPECT_EQ(grid->rowHeight(0), (7095 / 15) / 30);
    EXPECT_GE(grid->horizontalHeader()->height(), grid->rowHeight(0));
    EXPECT_GE(grid->horizontalHeader()->height(), grid->horizontalHeader()->fontMetrics().height());
    // Every one of the 29 lines shows without scrolling.
    const int last = grid->rowCount() - 1;
    ASSERT_EQ(last, 28);
    EXPECT_EQ(grid->rowHeight(last), grid->rowHeight(0));
    // The bottom of the last row must lie inside the viewport.
    EXPECT_LE(grid->rowViewportPosition(last) + grid->rowHeight(last), grid->viewport()->height());
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
}

TEST_F(WindowTest, EveryTextIsDrawnInAThaiFaceThatHoldsItsMarks) {
    // The faces are what the platform has with Thai and that scale: on Linux the TLWG faces.
    const QStringList thai = QFontDatabase::families(QFontDatabase::Thai);
    if (thai.isEmpty()) {
        // Qt for Windows' offscreen platform, under Wine: there the screenshots of
        // scripts/windows-check.sh show the faces the window takes.
        GTEST_SKIP() << "the platform lists no face with Thai";
    }
    // ThaiFaces() must name at least one face, and each of them must be listed by the platform for
    // Thai and be smoothly scalable.
    ASSERT_FALSE(ThaiFaces().isEmpty());
    for (const QString& face : ThaiFaces()) {
        EXPECT_TRUE(thai.contains(face)) << face.toStdString();
        EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(face)) << face.toStdString();
    }
    // QFontInfo reports the family that the font actually resolves to, so a fallback face shows up
    // here.
    const auto face = [](const QWidget* widget) { return QFontInfo(widget->font()).family(); };
    window.SetHeight(11520);
    window.show();
    QApplication::processEvents();
    // Every designed control, the grid included, must resolve to a face that is listed for Thai.
    for (const Placed& p : kControls) {
        EXPECT_TRUE(thai.contains(face(Find<QWidget>(p.name))))
            << p.name << ": " << face(Find<QWidget>(p.name)).toStdString();
    }
    // The captions keep the design's sizes; the button takes the form's default.
    EXPECT_EQ(Find<QLabel>("Label2")->font().pointSizeF(), 12);
    EXPECT_TRUE(Find<QLabel>("Label2")->font().bold());
    EXPECT_EQ(Find<QPushButton>("cmdUpDate")->font().pointSizeF(), kDefaultPoints);
    // The grid's face draws its Thai whole, marks above and below included, within a row: the
    // ink of every heading and of names with stacked marks, centred in the row as the cells are.
    QTableWidget* grid = Find<QTableWidget>("msgDetail");
    EXPECT_EQ(grid->font().pointSizeF(), kDefaultPoints);
    EXPECT_EQ(face(grid->horizontalHeader()), face(grid));
    const QFontMetrics metrics(grid->font());
    const int row = grid->rowHeight(0);
    QStringList texts = {QStringLiteral("น้ำมันเครื่อง"), QStringLiteral("ปั๊มน้ำ"),
                         QStringLiteral("ผู้ใหญ่")};
    // Along with three names whose marks stack, the text of every column in the grid's first row
    // is measured.
    for (int col = 0; col < grid->columnCount(); ++col)
        texts << window.GridText(0, col);
    for (const QString& text : texts) {
        const QRect ink = metrics.tightBoundingRect(text);
        // The line box of metrics.height() is centred in the row, and the baseline lies one ascent
        // below its top. For a 15 px row with a 13 px line and an ascent of 10, the baseline is at
        // 1 + 10 = 11.
        const double baseline = (row - metrics.height()) / 2.0 + metrics.ascent();
        // ink.top() is negative above the baseline. The ink must not rise above the row's top at 0
        // or pass its last pixel at row - 1.
        EXPECT_GE(baseline + ink.top(), 0) << text.toStdString();
        EXPECT_LE(baseline + ink.bottom(), row - 1) << text.toStdString();
    }
    // A message box and its button as well.
    QString boxFace, okFace;
    OnNextModal<QMessageBox>(&window, [&](QMessageBox& box) {
        boxFace = face(&box);
        okFace = face(box.button(QMessageBox::Ok));
        box.accept();
    });
    // The box has an empty detail text.
    window.MsgBox(texts::kFinished, vbOKOnly, QString());
    EXPECT_TRUE(thai.contains(boxFace)) << boxFace.toStdString();
    EXPECT_TRUE(thai.contains(okFace)) << okFace.toStdString();
}

TEST_F(WindowTest, ThePreviewRunsFromTheMenusAndLeavesTheFilesAsTheyWere) {
    const DemoWorkspace demo("P.64 (Bar)", 1100, 20000);
    const Workspace& workspace = demo.workspace;
    UseFiles(workspace);
    // The files' bytes before the preview; both must be unchanged after it.
    const QByteArray product = ContentOf(workspace.product());
    const QByteArray priceList = ContentOf(workspace.priceList());

    QAction* preview = window.PreviewAction();
    EXPECT_EQ(preview->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    EXPECT_TRUE(window.actions().contains(preview)) << "the key works anywhere in the window";
    AnswerNextMessage();
    preview->trigger();
    // The preview ends with the same message as a run, and its detail carries the preview summary.
    ASSERT_EQ(seen, QStringList({texts::kFinished})) << detail.join("").toStdString();
    EXPECT_TRUE(detail.first().contains(texts::kSummaryPreview));
    EXPECT_EQ(window.Height(), 11520);
    EXPECT_EQ(Find<QTableWidget>("msgDetail")->item(0, 1)->text(), "1");
    EXPECT_EQ(ContentOf(workspace.product()), product);
    EXPECT_EQ(ContentOf(workspace.priceList()), priceList);
    // Path("") gives the workspace directory; no file there may match *.bak*.
    EXPECT_TRUE(QDir(workspace.Path("")).entryList({"*.bak*"}, QDir::Files).isEmpty())
        << "no backup either";
    EXPECT_TRUE(Find<QPushButton>("cmdUpDate")->isEnabled());

    // The button's run after it writes for real.
    AnswerNextMessage();
    Find<QPushButton>("cmdUpDate")->click();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(detail.last().contains(texts::kSummaryPreview));
    // Only the real run changes the product's bytes.
    EXPECT_NE(ContentOf(workspace.product()), product);

    // While the button is off (a run works, or one failed), so is the preview.
    window.SetEnabled(Control::cmdUpDate, false);
    EXPECT_FALSE(preview->isEnabled());
}

TEST_F(WindowTest, ClosingEndsTheProgram) {
    window.show();
    window.close();
    // Closing the shown window calls the end callback exactly once.
    EXPECT_EQ(ended, 1);
}

TEST_F(WindowTest, TheLastRunsChangesAreSavedFromTheMenusAsAWorkbook) {
    const DemoWorkspace demo("P.64 (Bar)", 300, 20000);
    UseFiles(demo.workspace);
    const QString book = demo.workspace.Path("changes.xlsx");
    QAction* save = window.SaveChangesAction();
    // The handler for the message that follows the save is registered inside the dialog's handler,
    // right after the dialog is accepted, because that message opens only once the dialog has
    // closed.
    const auto saveAs = [&] {
        OnNextModal<QFileDialog>(&window, [&](QFileDialog& dialog) {
            dialog.selectFile(book);
            static_cast<QDialog&>(dialog).accept();
            AnswerNextMessage();
        });
        save->trigger();
    };
    // Before any run there is no journal: it says so, and writes nothing.
    saveAs();
    ASSERT_EQ(seen, QStringList({texts::kChangesNotWritten}));
    EXPECT_TRUE(detail.first().contains("no journal")) << detail.first().toStdString();
    // Without a journal, no workbook file is created.
    EXPECT_FALSE(QFile::exists(book));

    AnswerNextMessage();
    Find<QPushButton>("cmdUpDate")->click();
    ASSERT_EQ(seen.size(), 2);
    ASSERT_EQ(seen[1], texts::kFinished) << detail[1].toStdString();
    saveAs();
    ASSERT_EQ(seen.size(), 3);
    // The message carries the path in the platform's native form.
    EXPECT_EQ(seen[2], texts::ChangesWritten("1", QDir::toNativeSeparators(book)));
    EXPECT_TRUE(ContentOf(book).startsWith("PK")) << "a workbook (a ZIP file)";

    // While the button is off (a run works, or one failed), so is the item.
    window.SetEnabled(Control::cmdUpDate, false);
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(WindowTest, TheLastRunIsPutBackFromTheMenusAfterAQuestionThatSaysWhat) {
    const DemoWorkspace demo("P.64 (Bar)", 300, 70);
    UseFiles(demo.workspace);
    const QString product = demo.workspace.product();
    // The dump maps each table's name to its rows. It is compared after the run and again after
    // the undo.
    const auto before = TypedDump(product);
    QAction* undo = window.UndoLastAction();
    QStringList questions;
    // The handler checks both buttons' captions and that No is the default, then clicks the chosen
    // button. For Yes, the result box's handler is registered first, because that box opens after
    // the question closes.
    const auto answer = [&](QMessageBox::StandardButton button) {
        OnNextModal<QMessageBox>(&window, [&, button](QMessageBox& box) {
            questions << box.text();
            EXPECT_EQ(box.button(QMessageBox::Yes)->text(), texts::kUndoYes);
            EXPECT_EQ(box.button(QMessageBox::No)->text(), texts::kUndoNo);
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
            if (button == QMessageBox::Yes) AnswerNextMessage();
            box.button(button)->click();
        });
    };
    // Before any run there is nothing to put back: it says so.
    AnswerNextMessage();
    undo->trigger();
    ASSERT_EQ(seen, QStringList({texts::kUndoNotDone}));
    EXPECT_TRUE(detail.first().contains("no journal")) << detail.first().toStdString();

    AnswerNextMessage();
    Find<QPushButton>("cmdUpDate")->click();
    ASSERT_EQ(seen.size(), 2);
    ASSERT_EQ(seen[1], texts::kFinished) << detail[1].toStdString();
    const auto after = TypedDump(product);
    ASSERT_NE(after, before);

    // Asked, and answered no: nothing is put back.
    const QString title = texts::UndoTitle("1", "").section(u'(', 0, 0);
    answer(QMessageBox::No);
    undo->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(title)) << questions[0].toStdString();
    EXPECT_EQ(TypedDump(product), after);

    // Answered yes: what the question said is what was done; every row is back but the parts
    // the run added, which stay.
    answer(QMessageBox::Yes);
    undo->trigger();
    ASSERT_EQ(questions.size(), 2);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[2].startsWith(title)) << seen[2].toStdString();
    // The counts are everything after the first blank line of the result.
    const QString counts = seen[2].section(QStringLiteral("\n\n"), 1);
    // Some rows must be put back, and zero added rows removed, since the parts the run added stay.
    EXPECT_FALSE(counts.contains(texts::UndoPutBack("0"))) << counts.toStdString();
    EXPECT_TRUE(counts.contains(texts::UndoAddedRemoved("0"))) << counts.toStdString();
    // The question must announce the same counts that the result reports.
    EXPECT_TRUE(questions[1].contains(counts)) << questions[1].toStdString();
    const auto undone = TypedDump(product);
    for (const auto& [table, rows] : before) {
        // LastID is left out of the comparison; every other table must still hold each row it had
        // before the run.
        if (table == "LastID") continue;
        for (const QString& row : rows)
            EXPECT_TRUE(undone.at(table).contains(row))
                << table.toStdString() << ": " << row.toStdString();
    }
    // The parts the run added remain, so the product differs from its state right after the run.
    EXPECT_NE(undone, after);

    // While the button is off (a run works, or one failed), so is the item.
    window.SetEnabled(Control::cmdUpDate, false);
    EXPECT_FALSE(undo->isEnabled());
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform must be chosen before QApplication is constructed, so the tests need
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
