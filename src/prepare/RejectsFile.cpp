/*
 * Writes the rejected rows through an OutputFile as CSV, or only counts them when no path is
 * given. The constructor opens the file and writes the byte-order mark and the heading line, Add
 * counts each rejection and writes its line, and Commit puts the file in place.
 */
#include "prepare/RejectsFile.h"

#include <QStringList>

#include "form/Texts.h"
#include "office/CsvField.h"

namespace velthorn::prepare {

RejectsFile::RejectsFile(const QString& path) {
    // file_ stays null here, so Add only counts and Commit does nothing.
    if (path.isEmpty()) return;
    file_ = std::make_unique<OutputFile>(path);
    file_->Open();
    QStringList headings;
    for (const QString& heading : texts::kRejectHeadings)
        headings << heading;
    file_->device().write(office::kUtf8ByteOrderMark + office::CsvLine(headings));
}

RejectsFile::~RejectsFile() = default;

void RejectsFile::Add(const Rejection& rejection) {
    ++count_;
    if (!file_) return;
    file_->device().write(office::CsvLine(
        {QString::number(rejection.row), rejection.column, rejection.value, rejection.reason}));
}

void RejectsFile::Commit() {
    if (file_) file_->Commit();
}

}  // namespace velthorn::prepare
