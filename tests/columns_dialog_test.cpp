// The window's dialog for a supplier's file, offscreen: the file's headings and first rows, the
// list column found for each heading, a changed column kept in the supplier's profile and used by
// the next preparation (the window's and --prepare --profile alike); then the whole button in
// the window with the dialog answered OK, and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "form/Texts.h"
#include "prepare/PrepareBeside.h"
#include "support/Modals.h"
#include "support/TestSupport.h"
#include "ui/ColumnsDialog.h"
#include "ui/QtWindow.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// "ราคาสมาชิก" (the members' price) is no heading the program knows: the list's price is "ราคา"
// until the operator says otherwise.
const QByteArray kSupplierCsv = QStringLiteral(
                                    "รหัสสินค้า,ชื่อสินค้า,ราคา,ราคาสมาชิก\n"
                                    "00123,ผ้าเบรคหน้า,120,100\n"
                                    "90915,หัวเทียน,99,90\n")
                                    .toUtf8();

class ColumnsDialogTest : public ::testing::Test {
  protected:
    ColumnsDialogTest() { WriteContent(supplier, kSupplierCsv); }
    static void Choose(QComboBox* choice, const QString& column) {
        choice->setCurrentIndex(choice->findData(column));
    }
    Workspace workspace;
    QString supplier = workspace.Path("supplier.csv");
    prepare::PrepareBeside beside;
};

TEST_F(ColumnsDialogTest, HeadingsRowsAndTheColumnsFound) {
    SupplierPreview preview = beside.Preview(supplier, "DAIHATSU");
    ColumnsDialog dialog(preview);
    EXPECT_EQ(dialog.windowTitle(), texts::kColumnsTitle);
    QTableWidget* table = dialog.Table();
    ASSERT_EQ(table->columnCount(), 4);
    ASSERT_EQ(table->rowCount(), 3);  // the choices, then the file's two rows
    const QStringList headings = {QStringLiteral("รหัสสินค้า"), QStringLiteral("ชื่อสินค้า"),
                                  QStringLiteral("ราคา"), QStringLiteral("ราคาสมาชิก")};
    const QStringList found = {"PartNO", "TName", "Price", ""};
    const QStringList shown = {QStringLiteral("PartNO  เบอร์อะไหล่"), QStringLiteral("TName  ชื่อไทย"),
                               QStringLiteral("Price  ราคา"), texts::kColumnNone};
    for (int col = 0; col < 4; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(table->horizontalHeaderItem(col)->text(), headings[col]);
        EXPECT_EQ(dialog.Choice(col)->currentData().toString(), found[col]);
        EXPECT_EQ(dialog.Choice(col)->currentText(), shown[col]);
        EXPECT_EQ(dialog.Choice(col)->count(), 14);  // none, and the 13 list columns
    }
    EXPECT_EQ(table->item(1, 0)->text(), "00123");
    EXPECT_EQ(table->item(2, 1)->text(), QStringLiteral("หัวเทียน"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.OkButton()->text(), texts::kOk);

    // Without a part number the list cannot be made: OK waits, and says why.
    Choose(dialog.Choice(0), "");
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    auto* missing = dialog.findChild<QLabel*>("Missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->text(), texts::ColumnsRequired("PartNO"));
    Choose(dialog.Choice(0), "PartNO");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    // Cancel leaves the choice as it was found.
    Choose(dialog.Choice(3), "Sale");
    dialog.reject();
    EXPECT_EQ(preview.chosen, found);
}

TEST_F(ColumnsDialogTest, AChangedColumnIsKeptInTheProfileAndUsedNextTime) {
    SupplierPreview preview = beside.Preview(supplier, "DAIHATSU");
    {
        ColumnsDialog dialog(preview);
        // The members' price becomes the list's price: the heading that had it gives it up.
        Choose(dialog.Choice(3), "Price");
        EXPECT_EQ(dialog.Chosen(2), "");
        Choose(dialog.Choice(2), "Sale");
        dialog.accept();
    }
    EXPECT_EQ(preview.chosen, QStringList({"PartNO", "TName", "Sale", "Price"}));
    const PreparedSupplierFile prepared = beside.Prepare(preview, {});
    EXPECT_EQ(prepared.written, 2);
    EXPECT_EQ(Rows(prepared.list, "SELECT PartNO, Price, Sale FROM PriceList_1 ORDER BY PartNO"),
              QStringList({"00123|100|120", "90915|90|99"}));
    const QString profile = workspace.Path("supplier.profile.ini");
    ASSERT_TRUE(QFileInfo(profile).isFile());

    // The next time the window shows the file, the profile's columns are the ones found.
    const SupplierPreview again = beside.Preview(supplier, "DAIHATSU");
    EXPECT_TRUE(again.profileFound);
    EXPECT_EQ(again.found, QStringList({"PartNO", "TName", "Sale", "Price"}));
    // ... and --prepare takes the same profile to the same list.
    const QString other = workspace.Path("other.db");
    const Outcome result =
        RunVelthorn({"--prepare", supplier, "--out", other, "--profile", profile});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(Rows(other, "SELECT * FROM PriceList_1 ORDER BY rowid"),
              Rows(prepared.list, "SELECT * FROM PriceList_1 ORDER BY rowid"));
}

// The window itself: the button with the supplier's file in the price-list box.
class WindowWithSupplierFile : public ColumnsDialogTest {
  protected:
    WindowWithSupplierFile() : form(window, "DAIHATSU") {
        window.SetForm(&form);
        window.SetEndProgram([] {});
        form.SetSupplierFiles(&beside);
        form.Form_Load();
        {
            demo::ProductWriter product(workspace.product(), "P.64 (Bar)");
            product.AddPart(Part(1, "", "00123", "100", "90"));
            product.SetCounter("Pta5", 1);
        }
        window.findChild<QLineEdit*>("txtPriceList")->setText(supplier);
        window.findChild<QLineEdit*>("txtDataSarnovik")->setText(workspace.product());
    }
    // Answers the dialog when it shows (OK or Cancel), and then any message box.
    void Answer(bool ok) {
        OnNextModal<ColumnsDialog>(&window, [this, ok](ColumnsDialog& dialog) {
            dialogs << dialog.windowTitle();
            ok ? dialog.OkButton()->click() : dialog.reject();
            if (ok) AnswerMessage();
        });
    }
    void AnswerMessage() {
        OnNextModal<QMessageBox>(&window, [this](QMessageBox& box) {
            messages << box.text();
            box.accept();
        });
    }
    QStringList Files() const { return workspace.Files(); }
    QtWindow window;
    frmCorvatel form;
    QStringList dialogs, messages;
};

TEST_F(WindowWithSupplierFile, OkPreparesTheListBesideTheFileAndRuns) {
    Answer(true);
    window.findChild<QPushButton*>("cmdUpDate")->click();
    EXPECT_EQ(dialogs, QStringList({texts::kColumnsTitle}));
    EXPECT_EQ(messages, QStringList({texts::kFinished}));
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartNO, Price FROM Pta5 ORDER BY PartNO"),
              QStringList({"00123|120", "90915|99"}));
    EXPECT_TRUE(Files().contains("PriceList_DAIHATSU.db"));
    EXPECT_TRUE(Files().contains("supplier.profile.ini"));
}

TEST_F(WindowWithSupplierFile, CancelWritesNothingAndFreesTheButton) {
    const QStringList before = Files();
    Answer(false);
    window.findChild<QPushButton*>("cmdUpDate")->click();
    EXPECT_EQ(dialogs, QStringList({texts::kColumnsTitle}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(window.findChild<QPushButton*>("cmdUpDate")->isEnabled());
    EXPECT_EQ(window.MousePointer(), vbArrow);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
