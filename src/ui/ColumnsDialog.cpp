/*
 * Builds the column-choice dialog over a SupplierPreview it holds by reference. It uses one table:
 * row 0 carries a combo box per heading, and the rows after it show the file's rows. A change in
 * any combo runs Chose, which takes the column away from any other heading that had it, then
 * CheckRequired. CheckRequired lists the required columns no heading holds and enables OK only
 * when that list is empty. The preview is written only in accept, so Cancel or closing the dialog
 * leaves its chosen list as it came.
 */
#include "ui/ColumnsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "form/Texts.h"
#include "ui/DesignFont.h"

namespace velthorn {

namespace {
constexpr int kMargin = 12;
}  // namespace

ColumnsDialog::ColumnsDialog(SupplierPreview& preview, QWidget* parent)
    : QDialog(parent), preview_(preview) {
    setObjectName(QStringLiteral("ColumnsDialog"));
    setWindowTitle(texts::kColumnsTitle);
    setFont(DesignFont(10, false));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    auto* intro = new QLabel(texts::ColumnsIntro(QDir::toNativeSeparators(preview.file)), this);
    intro->setFont(DesignFont(10, true));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    const QString profile = QDir::toNativeSeparators(preview.profile);
    layout->addWidget(new QLabel(preview.profileFound ? texts::ColumnsProfileFound(profile)
                                                      : texts::ColumnsProfileNew(profile),
                                 this));

    const int headings = static_cast<int>(preview.headings.size());
    // One table row more than the preview has rows, because row 0 holds the choices.
    table_ = new QTableWidget(static_cast<int>(preview.rows.size()) + 1, headings, this);
    table_->setObjectName(QStringLiteral("Rows"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalHeaderLabels(preview.headings);
    // Row 0 is the choice; the file's rows follow it, numbered from 1 as the preview has them.
    QStringList numbers = {QString()};
    for (int row = 1; row <= preview.rows.size(); ++row)
        numbers << QString::number(row);
    table_->setVerticalHeaderLabels(numbers);
    for (int heading = 0; heading < headings; ++heading) {
        auto* choice = new QComboBox(table_);
        // Item 0 is the "none" entry with empty data. Each list column follows with its label, or
        // with the column name itself when columnLabels has no entry at that index.
        choice->addItem(texts::kColumnNone, QString());
        for (qsizetype i = 0; i < preview.columns.size(); ++i)
            choice->addItem(preview.columnLabels.value(i, preview.columns[i]), preview.columns[i]);
        // indexOf gives -1 for a heading with no choice, or for a column the list does not offer,
        // so the +1 lands on item 0. A heading whose chosen column sits at index 2 shows item 3.
        choice->setCurrentIndex(
            static_cast<int>(preview.columns.indexOf(preview.chosen.value(heading))) + 1);
        // A disabled combo keeps the choice it opened with. It still counts in CheckRequired and
        // is still written back by accept.
        choice->setEnabled(preview.choosable.value(heading, true));
        // Connected only after the starting index is set, so building the combos never runs Chose
        // while missing_ and ok_ are still null.
        connect(choice, &QComboBox::currentIndexChanged, this, [this, heading] { Chose(heading); });
        table_->setCellWidget(0, heading, choice);
        choices_ << choice;
    }
    for (int row = 0; row < preview.rows.size(); ++row) {
        for (int col = 0; col < headings; ++col)
            table_->setItem(row + 1, col, new QTableWidgetItem(preview.rows[row].value(col)));
    }
    table_->resizeColumnsToContents();
    table_->resizeRowToContents(0);
    layout->addWidget(table_, 1);

    missing_ = new QLabel(this);
    missing_->setObjectName(QStringLiteral("Missing"));
    missing_->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(missing_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(texts::kOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(texts::kCancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // As wide as the file's columns need, within the screen.
    int width = table_->verticalHeader()->sizeHint().width() + 2 * table_->frameWidth() +
                table_->verticalScrollBar()->sizeHint().width() + 2 * kMargin;
    for (int col = 0; col < headings; ++col)
        width += table_->columnWidth(col);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int widest = screen ? screen->availableGeometry().width() * 9 / 10 : 1200;
    // The width is kept between 640 and nine tenths of the screen's available width, or 1200 with
    // no screen. On a screen 1920 wide the limit is 1728, so a table wanting 2000 gets 1728.
    // std::max keeps the upper bound at least 640, as std::clamp needs.
    resize(std::clamp(width, 640, std::max(640, widest)), 600);
    // Run once here so the missing-columns line and OK's state match the preview's starting
    // choice.
    CheckRequired();
}

QString ColumnsDialog::Chosen(int heading) const {
    const QComboBox* choice = choices_.value(heading);
    // Empty for a heading out of range as well as for "none".
    return choice ? choice->currentData().toString() : QString();
}

void ColumnsDialog::Chose(int heading) {
    const QString column = Chosen(heading);
    // Choosing "none" frees nothing, since any number of headings may be empty.
    if (!column.isEmpty()) {
        for (int other = 0; other < choices_.size(); ++other) {
            if (other == heading || Chosen(other) != column) continue;
            // The other combo's signal is blocked, so resetting it does not re-enter Chose; the
            // one CheckRequired below covers both changes.
            const QSignalBlocker quiet(choices_[other]);
            choices_[other]->setCurrentIndex(0);
        }
    }
    CheckRequired();
}

void ColumnsDialog::CheckRequired() {
    QStringList missing;
    // A required column counts as chosen when any heading holds it; the ones no heading holds are
    // listed, comma-separated.
    for (const QString& column : preview_.required) {
        bool chosen = false;
        for (int heading = 0; heading < choices_.size(); ++heading)
            chosen = chosen || Chosen(heading) == column;
        if (!chosen) missing << column;
    }
    missing_->setText(
        missing.isEmpty() ? QString() : texts::ColumnsRequired(missing.join(QStringLiteral(", "))));
    missing_->setVisible(!missing.isEmpty());
    ok_->setEnabled(missing.isEmpty());
}

void ColumnsDialog::accept() {
    // Guards an accept that comes from anywhere but the enabled button, so the preview is never
    // written while a required column is missing.
    if (!ok_->isEnabled()) return;
    // Pads chosen to one entry per heading, so the indexed writes below stay in range when the
    // preview arrived with fewer entries.
    while (preview_.chosen.size() < choices_.size())
        preview_.chosen << QString();
    for (int heading = 0; heading < choices_.size(); ++heading)
        preview_.chosen[heading] = Chosen(heading);
    QDialog::accept();
}

}  // namespace velthorn
