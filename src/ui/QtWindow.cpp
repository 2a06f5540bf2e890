/*
 * Places the form's controls on a Qt window at the design's twip positions, at 15 twips per pixel.
 * Each control is kept in a map by Control, so the form's generic calls for text, values, enabled
 * state and the grid reach it. The update button runs the form. The preview, save-changes and undo
 * actions share the button's and the grid's context menus and follow the button's enabled state.
 * The grid maps the form's row 0 onto the table's header, so form row r is table row r - 1. The
 * message boxes, the question box and the column dialog are modal and return only once answered.
 */
#include "ui/QtWindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTextEdit>
#include <algorithm>
#include <cstdlib>

#include "base/Error.h"
#include "base/Text.h"
#include "form/Texts.h"
#include "form/frmCorvatel.h"
#include "ui/ChangesWorkbook.h"
#include "ui/ColumnsDialog.h"
#include "ui/DesignFont.h"

namespace velthorn {

namespace {
constexpr int kTwipsPerPixel = 15;
int Px(int twips) {
    // Integer division drops the remainder: 375 twips give 25 pixels, and 1000 give 66, which read
    // back as 990.
    return twips / kTwipsPerPixel;
}

// The password box shows "*" for every character.
class StarPasswordStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Only the password character is overridden; every other hint goes to the base style.
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// QMessageBox names its detail button in English, and names it again each time it shows or hides
// the detail: the Thai names follow the detail's showing and hiding.
class ThaiDetailButton : public QObject {
  public:
    ThaiDetailButton(QAbstractButton* button, QWidget* detail)
        : QObject(button), button_(button), detail_(detail) {
        // The filter is a child of the button, so it is deleted with it.
        detail->installEventFilter(this);
        // Named at once for the detail's current state, because the box named the button before
        // this filter existed.
        Name(detail->isVisibleTo(detail->window()));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == detail_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            Name(event->type() == QEvent::Show);
        // Returning false lets the detail still handle its own show and hide events.
        return false;
    }

  private:
    void Name(bool shown) { button_->setText(shown ? texts::kHideDetails : texts::kShowDetails); }
    QAbstractButton* button_;
    QWidget* detail_;
};

void NameDetailButtonInThai(QMessageBox& box) {
    QAbstractButton* button = nullptr;
    for (QAbstractButton* candidate : box.findChildren<QAbstractButton*>()) {
        // The detail button is the one with the action role; when several match, the last one
        // found is taken.
        if (box.buttonRole(candidate) == QMessageBox::ActionRole) button = candidate;
    }
    // The detail is the text box's frame, which the box shows and hides.
    QTextEdit* text = box.findChild<QTextEdit*>();
    if (!button || !text) return;
    QWidget* frame = text->parentWidget();
    // Falls back to the text box itself when it has no parent other than the box.
    new ThaiDetailButton(button, frame && frame != &box ? frame : text);
    // The box makes the button as wide as its English names; the Thai ones may need more.
    QStyleOptionButton option;
    option.initFrom(button);
    int width = 0;
    // Each name is sized through the style and the wider one is kept, so neither name is clipped
    // when the text switches.
    for (const QString& name : {texts::kShowDetails, texts::kHideDetails}) {
        option.text = name;
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, name);
        width = std::max(width, button->style()
                                    ->sizeFromContents(QStyle::CT_PushButton, &option, text, button)
                                    .width());
    }
    button->setMinimumWidth(width);
}

// The heading row holds its face's line within the style's margins, as the platform draws it;
// never lower than a row, and never so high that the 29 lines no longer show.
int HeadingHeight(const QTableWidget& grid, int rowHeight) {
    const QHeaderView& heading = *grid.horizontalHeader();
    const int margin = heading.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &heading);
    const int wanted = heading.fontMetrics().height() + 2 * margin;
    // room is what the frame leaves after the other data rows, at rowHeight each.
    const int room = grid.height() - 2 * grid.frameWidth() - (kDetailGridRows - 1) * rowHeight;
    // std::max raises room to rowHeight when it is smaller, so the clamp range stays valid.
    // Wanting 20 with rows of 16 and room 18 gives 18.
    return std::clamp(wanted, rowHeight, std::max(rowHeight, room));
}

}  // namespace

QtWindow::QtWindow() {
    setObjectName(QStringLiteral("frmCorvatel"));
    // The button, the message boxes and the menus are drawn in the design's face as well (not
    // in the platform's own, which under Wine falls back to a serif face without Thai).
    QApplication::setFont(DesignFont(kDefaultPoints, false));
    // The width is fixed here; the height is set later through SetHeight.
    setFixedWidth(Px(kClientWidthTwips));
    resize(Px(kClientWidthTwips), Px(10950));
    // The program ends at once; the application may add what must happen first.
    endProgram_ = [] { std::_Exit(0); };

    const auto place = [this](QWidget* widget, Control control, int left, int top, int width,
                              int height) {
        widget->setObjectName(ControlName(control));
        widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
        // Every placed control goes into widgets_. Looking up a control that was never placed
        // yields null, and the accessors then return their defaults.
        widgets_.insert(control, widget);
    };
    const auto textBox = [&](Control control, int l, int t, int w, int h) {
        auto* box = new QLineEdit(this);
        box->setFont(DesignFont(12, false));
        place(box, control, l, t, w, h);
        return box;
    };
    const auto label = [&](Control control, const QString& caption, int l, int t, int w, int h) {
        auto* text = new QLabel(caption, this);
        text->setFont(DesignFont(12, true));
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(text, control, l, t, w, h);
    };
    const auto checkBox = [&](Control control, const QString& caption, bool ticked, int l, int t,
                              int w, int h) {
        auto* box = new QCheckBox(caption, this);
        box->setFont(DesignFont(12, true));
        box->setChecked(ticked);
        place(box, control, l, t, w, h);
    };

    auto* group = new QButtonGroup(this);
    // Both option buttons join one exclusive group, with the Access option checked at start.
    for (auto [control, caption, selected, top, width] :
         {std::tuple{Control::optAccess, texts::kOptAccess, true, 120, 4215},
          std::tuple{Control::optSQL, texts::kOptSQL, false, 600, 1695}}) {
        auto* option = new QRadioButton(caption, this);
        option->setFont(DesignFont(12, false));
        option->setChecked(selected);
        group->addButton(option);
        place(option, control, 120, top, width, 375);
    }
    textBox(Control::txtDataSarnovik, 4320, 120, 10455, 375)->setText(texts::kDefaultDataPath);
    label(Control::Label4, texts::kLabel4, 2640, 600, 1575, 375);
    textBox(Control::txtServer, 4320, 600, 3375, 360);
    label(Control::Label1, texts::kLabel1, 2280, 960, 1935, 375);
    textBox(Control::txtdbq, 4320, 960, 3375, 360);
    checkBox(Control::chkComType, texts::kChkComType, true, 360, 1080, 1335, 495);
    label(Control::Label8, texts::kLabel8, 3480, 1320, 735, 375);
    textBox(Control::txtuid, 4320, 1320, 1815, 360);
    label(Control::Label7, texts::kLabel7, 2880, 1680, 1335, 375);
    QLineEdit* password = textBox(Control::txtpwd, 4320, 1680, 1815, 360);
    password->setStyle(new StarPasswordStyle);
    password->setEchoMode(QLineEdit::Password);
    checkBox(Control::chkLikelAt, texts::kChkLikelAtPrefix, false, 9120, 600, 5655, 375);
    label(Control::Label5, texts::kLabel5, 1680, 2160, 2535, 375);
    textBox(Control::txtPriceList, 4320, 2160, 10455, 375);
    label(Control::Label2, texts::kLabel2, 2280, 2640, 1935, 375);
    textBox(Control::txtQTY, 4320, 2640, 5535, 375);
    label(Control::Label3, texts::kLabel3, 2880, 3000, 1335, 375);
    textBox(Control::txtPartNO, 4320, 3000, 5535, 360);

    auto* button = new QPushButton(texts::kCmdUpDate, this);
    place(button, Control::cmdUpDate, 9960, 2640, 855, 735);
    connect(button, &QPushButton::clicked, this, [this] {
        // Clicks before a form is attached do nothing.
        if (form_) form_->cmdUpDate_Click();
    });
    // The preview: the whole run, its report and summary, then all of it undone. No control of
    // its own: it is on the button's and the grid's menus, and a key anywhere in the window.
    preview_ = new QAction(texts::kPreviewRun, this);
    preview_->setObjectName(QStringLiteral("actPreview"));
    preview_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    preview_->setShortcutContext(Qt::WindowShortcut);
    connect(preview_, &QAction::triggered, this, [this] { RunPreview(); });
    // Added to the window as well as to the menus so its shortcut works from any widget in it. The
    // other two actions have no shortcut and live only on the menus.
    addAction(preview_);
    button->addAction(preview_);
    // What the last run changed, as a workbook: on the same menus, no control of its own.
    saveChanges_ = new QAction(texts::kSaveChanges, this);
    saveChanges_->setObjectName(QStringLiteral("actSaveChanges"));
    connect(saveChanges_, &QAction::triggered, this, [this] { SaveChanges(); });
    button->addAction(saveChanges_);
    // The last run put back, after a question that says what it will put back.
    undoLast_ = new QAction(texts::kUndoLast, this);
    undoLast_->setObjectName(QStringLiteral("actUndoLast"));
    connect(undoLast_, &QAction::triggered, this, [this] { UndoLast(); });
    button->addAction(undoLast_);
    button->setContextMenuPolicy(Qt::ActionsContextMenu);

    grid_ = new QTableWidget(this);
    grid_->verticalHeader()->hide();
    // The heading texts place themselves with their leading blanks.
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    place(grid_, Control::msgDetail, 240, 3600, 14535, 7095);
    // The rows fill the control as the form opens it: its height shared among its rows, the
    // heading row among them (the default height would show half of them).
    const int rowHeight = grid_->height() / kDetailGridRows;
    // Lowered to 1 so the style's minimum section size cannot raise a smaller row height.
    grid_->verticalHeader()->setMinimumSectionSize(1);
    grid_->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A face whose line fits a row whole, upper and lower vowels and tone marks included.
    grid_->setFont(DesignFontWithin(kDefaultPoints, false, rowHeight));
    // Computed after place has given the grid its final height, which HeadingHeight reads.
    grid_->horizontalHeader()->setFixedHeight(HeadingHeight(*grid_, rowHeight));
    // Copy for a spreadsheet: tab between cells, a line per row.
    auto* copy = new QAction(texts::kCopy, grid_);
    copy->setShortcut(QKeySequence::Copy);
    // As a widget shortcut, the copy key acts only while the grid has focus, leaving the text
    // boxes' own copy alone.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] { CopyGridSelection(); });
    grid_->addAction(copy);
    grid_->addAction(preview_);
    grid_->addAction(saveChanges_);
    grid_->addAction(undoLast_);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void QtWindow::RunPreview() {
    // Like SaveChanges and UndoLast, this does nothing without a form or while the update button
    // is disabled.
    if (form_ && Enabled(Control::cmdUpDate)) form_->RunPreview();
}

void QtWindow::SaveChanges() {
    if (!form_ || !Enabled(Control::cmdUpDate)) return;
    // Offered beside the product file, under a name of the day.
    const QString product = TrimBlanks(Text(Control::txtDataSarnovik));
    QFileDialog dialog(this, texts::kSaveChanges,
                       QFileInfo(product).absoluteDir().filePath(
                           QStringLiteral("changes-%1.xlsx")
                               .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))),
                       texts::kWorkbookFilter);
    dialog.setObjectName(QStringLiteral("dlgSaveChanges"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets .xlsx.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling, or accepting with no file selected, writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    // Fetching the changes and writing them share one try, so a VelthornError from either shows
    // the not-written warning, with its message as the detail.
    try {
        const journal::RunChanges changes = form_->LastRunChanges();
        WriteChangesWorkbook(path, changes);
        MsgBox(
            texts::ChangesWritten(QString::number(changes.run.run), QDir::toNativeSeparators(path)),
            vbOKOnly, QString());
    } catch (const VelthornError& error) {
        MsgBox(texts::kChangesNotWritten, vbExclamation, error.message());
    }
}

void QtWindow::UndoLast() {
    if (!form_ || !Enabled(Control::cmdUpDate)) return;
    try {
        // Tried first and rolled back: the question says what the undo will do.
        const frmCorvatel::UndoShown tried = form_->UndoLastRun(true);
        if (!Ask(texts::UndoQuestion(tried.title, tried.counts), tried.lines, texts::kUndoYes,
                 texts::kUndoNo)) {
            return;
        }
        // Runs for real only after Yes; a VelthornError from the trial or the real run shows the
        // not-done warning.
        const frmCorvatel::UndoShown done = form_->UndoLastRun(false);
        MsgBox(done.title + QStringLiteral("\n\n") + done.counts, vbOKOnly, done.lines);
    } catch (const VelthornError& error) {
        MsgBox(texts::kUndoNotDone, vbExclamation, error.message());
    }
}

bool QtWindow::Ask(const QString& question, const QString& detail, const QString& yes,
                   const QString& no) {
    QMessageBox box(this);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(question);
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so Enter alone does not confirm.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(yes);
    box.button(QMessageBox::No)->setText(no);
    if (!detail.isEmpty()) {
        box.setDetailedText(detail);
        NameDetailButtonInThai(box);
    }
    box.exec();
    // Anything but the Yes button, closing the box included, counts as no.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

bool QtWindow::ChooseSupplierColumns(SupplierPreview& preview) {
    // The operator answers with the ordinary pointer, the run's own comes back after.
    const bool busy = pointer_ == vbArrowHourglass;
    if (busy) QApplication::restoreOverrideCursor();
    ColumnsDialog dialog(preview, this);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (busy) QApplication::setOverrideCursor(Qt::BusyCursor);
    return chosen;
}

void QtWindow::CopyGridSelection() {
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    // With no selection, every row is copied from column 1 on. Column 0 is always left out, since
    // left is at least 1, and only the first selected range counts.
    int top = 0, bottom = grid_->rowCount() - 1, left = 1, right = grid_->columnCount() - 1;
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        bottom = ranges.first().bottomRow();
        left = std::max(1, ranges.first().leftColumn());
        right = ranges.first().rightColumn();
    }
    QString text;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int col = left; col <= right; ++col) {
            const QTableWidgetItem* item = grid_->item(row, col);
            cells << (item ? item->text() : QString());
        }
        // Every row ends in a newline, the last one too; empty cells stay as empty fields between
        // tabs.
        text += cells.join(u'\t') + u'\n';
    }
    QApplication::clipboard()->setText(text);
}

QString QtWindow::Text(Control control) const {
    QWidget* widget = widgets_.value(control);
    // Line edits are tried first, then buttons (option, check and push), then labels. Any other
    // widget, or a control never placed, gives an empty string.
    if (auto* box = qobject_cast<QLineEdit*>(widget)) return box->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* text = qobject_cast<QLabel*>(widget)) return text->text();
    return QString();
}

void QtWindow::SetText(Control control, const QString& text) {
    QWidget* widget = widgets_.value(control);
    if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        box->setText(text);
        // The cursor goes to 0 so a long text shows its beginning.
        box->setCursorPosition(0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    }
}

int QtWindow::Value(Control control) const {
    if (auto* button = qobject_cast<QAbstractButton*>(widgets_.value(control))) {
        // A button reads 1 when checked and 0 otherwise; anything that is not a button reads 0.
        return button->isChecked() ? 1 : 0;
    }
    return 0;
}

void QtWindow::SetValue(Control control, int value) {
    // The two option buttons share one group: not the server means the Access file.
    if (control == Control::optSQL && value == 0) {
        control = Control::optAccess;
        value = 1;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widgets_.value(control))) {
        button->setChecked(value != 0);
    }
}

void QtWindow::SetEnabled(Control control, bool enabled) {
    if (QWidget* widget = widgets_.value(control)) widget->setEnabled(enabled);
    // The preview is a run as well: never while one works, nor after a failure.
    if (control == Control::cmdUpDate) {
        // The three actions follow the button, so none of them can start while it is disabled.
        preview_->setEnabled(enabled);
        saveChanges_->setEnabled(enabled);
        undoLast_->setEnabled(enabled);
    }
}

bool QtWindow::Enabled(Control control) const {
    QWidget* widget = widgets_.value(control);
    return widget && widget->isEnabled();
}

void QtWindow::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}
QString QtWindow::Caption() const {
    return windowTitle();
}

int QtWindow::Width() const {
    // The width is fixed: the design's client width plus the border, not read from the window.
    return kClientWidthTwips + kBorderTwips;
}
int QtWindow::Height() const {
    // The pixel height goes back to twips with the frame added. SetHeight subtracts the same
    // frame, so after SetHeight(h) this reads h less its remainder below 15 twips.
    return height() * kTwipsPerPixel + kFrameTwips;
}

void QtWindow::SetHeight(int twips) {
    // A value below the frame gives a height of 0.
    setFixedHeight(std::max(0, Px(twips - kFrameTwips)));
}

int QtWindow::Left() const {
    // Pixels times 15, with no frame offset, both for reading and through Px for setting.
    return pos().x() * kTwipsPerPixel;
}
void QtWindow::SetLeft(int twips) {
    move(Px(twips), pos().y());
}
int QtWindow::Top() const {
    return pos().y() * kTwipsPerPixel;
}
void QtWindow::SetTop(int twips) {
    move(pos().x(), Px(twips));
}

int QtWindow::ScreenWidth() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, it answers as for 1920 by 1080 pixels.
    return screen ? screen->geometry().width() * kTwipsPerPixel : 1920 * kTwipsPerPixel;
}

int QtWindow::ScreenHeight() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() * kTwipsPerPixel : 1080 * kTwipsPerPixel;
}

void QtWindow::SetMousePointer(int pointer) {
    // Override cursors stack in Qt. The busy cursor is pushed only on entering the hourglass and
    // popped only on leaving it; a repeat of the same pointer changes nothing.
    if (pointer == pointer_) return;
    if (pointer_ == vbArrowHourglass) QApplication::restoreOverrideCursor();
    if (pointer == vbArrowHourglass) QApplication::setOverrideCursor(Qt::BusyCursor);
    pointer_ = pointer;
}

void QtWindow::DoEvents() {
    // Runs pending events so the window repaints and takes input during a long run.
    QCoreApplication::processEvents();
}

void QtWindow::MsgBox(const QString& text, int icon, const QString& detail) {
    QMessageBox box(this);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(text);
    // vbExclamation shows a warning icon and vbQuestion a question icon; any other value shows
    // none.
    box.setIcon(icon == vbExclamation ? QMessageBox::Warning
                : icon == vbQuestion  ? QMessageBox::Question
                                      : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    if (!detail.isEmpty()) {
        box.setDetailedText(detail);
        NameDetailButtonInThai(box);
    }
    box.exec();
}

void QtWindow::EndProgram() {
    if (endProgram_) endProgram_();
}

void QtWindow::closeEvent(QCloseEvent* event) {
    // The close is always accepted; the form's unload runs afterwards and is not asked whether to
    // cancel it.
    event->accept();
    if (form_) form_->Form_Unload();
}

// --- the grid: row 0 is the table's header, data rows follow it

void QtWindow::GridClear() {
    // Only the header and cell texts are blanked; the items, counts, widths and alignments stay.
    for (int col = 0; col < grid_->columnCount(); ++col) {
        if (QTableWidgetItem* header = grid_->horizontalHeaderItem(col)) header->setText(QString());
    }
    for (int row = 0; row < grid_->rowCount(); ++row) {
        for (int col = 0; col < grid_->columnCount(); ++col) {
            if (QTableWidgetItem* item = grid_->item(row, col)) item->setText(QString());
        }
    }
}

void QtWindow::GridSetCols(int cols) {
    grid_->setColumnCount(cols);
    // alignments_ is kept in step with the column count, one entry per column.
    alignments_.resize(cols);
}

int QtWindow::GridCols() const {
    return grid_->columnCount();
}
void QtWindow::GridSetRows(int rows) {
    // The form's row count includes the heading row: GridSetRows(30) gives 29 table rows, and
    // GridRows() reads 30. A count of 0 or 1 gives no table rows.
    grid_->setRowCount(std::max(0, rows - 1));
}
int QtWindow::GridRows() const {
    return grid_->rowCount() + 1;
}
void QtWindow::GridSetFixed(int, int) {
    // The heading row is the table's header; column 0 is kept 1 twip narrow by its width.
}

void QtWindow::GridSetColWidth(int col, int twips) {
    // Negative widths become 0; 1000 twips give 66 pixels, and GridColWidth reads 990 back.
    grid_->setColumnWidth(col, std::max(0, Px(twips)));
}

int QtWindow::GridColWidth(int col) const {
    return grid_->columnWidth(col) * kTwipsPerPixel;
}

void QtWindow::GridSetColAlignment(int col, int alignment) {
    // Columns out of range are ignored, and GridColAlignment reads 0 for them.
    if (col >= 0 && col < alignments_.size()) alignments_[col] = alignment;
}

int QtWindow::GridColAlignment(int col) const {
    return alignments_.value(col);
}

int QtWindow::GridWidth() const {
    return grid_->width() * kTwipsPerPixel;
}

void QtWindow::GridSetText(int row, int col, const QString& text) {
    // Row 0 goes to the header item, which is created on first use.
    if (row == 0) {
        QTableWidgetItem* header = grid_->horizontalHeaderItem(col);
        if (!header) {
            header = new QTableWidgetItem;
            grid_->setHorizontalHeaderItem(col, header);
        }
        header->setText(text);
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    // Form row r is table row r - 1; the item is created on first use.
    QTableWidgetItem* item = grid_->item(row - 1, col);
    if (!item) {
        item = new QTableWidgetItem;
        grid_->setItem(row - 1, col, item);
    }
    item->setText(text);
    // Only flexAlignLeftCenter aligns left; any other value, including the 0 of an unset column,
    // aligns right.
    item->setTextAlignment(alignments_.value(col) == flexAlignLeftCenter
                               ? Qt::AlignLeft | Qt::AlignVCenter
                               : Qt::AlignRight | Qt::AlignVCenter);
}

QString QtWindow::GridText(int row, int col) const {
    if (row == 0) {
        const QTableWidgetItem* header = grid_->horizontalHeaderItem(col);
        return header ? header->text() : QString();
    }
    // A cell never written reads as empty.
    const QTableWidgetItem* item = grid_->item(row - 1, col);
    return item ? item->text() : QString();
}

}  // namespace velthorn
