#pragma once
// A supplier's file before it is prepared: its first rows under its own headings, and above each
// heading a choice of the list column it fills. Each list column is filled by one heading at
// most: choosing it for one heading takes it from another. OK needs the columns a price list
// cannot do without; it puts the choice into the preview, Cancel leaves it as it was.
#include <QDialog>
#include <QList>

#include "form/SupplierFiles.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace velthorn {

class ColumnsDialog : public QDialog {
  public:
    ColumnsDialog(SupplierPreview& preview, QWidget* parent = nullptr);

    // The choice above a heading (0-based); the table itself, its row 0 holding the choices.
    QComboBox* Choice(int heading) const { return choices_.value(heading); }
    QTableWidget* Table() const { return table_; }
    QPushButton* OkButton() const { return ok_; }
    // The list column chosen for a heading, empty for none.
    QString Chosen(int heading) const;

    void accept() override;

  private:
    void Chose(int heading);
    void CheckRequired();

    SupplierPreview& preview_;
    QTableWidget* table_ = nullptr;
    QList<QComboBox*> choices_;
    QLabel* missing_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace velthorn
