/*
 * Turns one run's counts into the text the operator reads, one line per count. PreparedText covers
 * a prepared supplier file, and RunSummary::Text embeds it after the title. Text then adds the
 * merge counts, and ends with optional backup and journal lines.
 */
#include "form/RunSummary.h"

#include <QDir>
#include <QLocale>

#include "form/Texts.h"

namespace velthorn {

QString PreparedText(const PreparedSupplierFile& prepared) {
    const auto n = [](qint64 value) { return QString::number(value); };
    // A list none of whose rows were taken is not written.
    const bool written = prepared.written > 0;
    QString text;
    if (written) text += texts::PreparedInto(QDir::toNativeSeparators(prepared.list)) + u'\n';
    text += texts::PrepareRowsRead(n(prepared.read)) + u'\n';
    if (written) text += texts::PrepareRowsWritten(n(prepared.written), n(prepared.chunks)) + u'\n';
    // This line and an optional rejects line leave no trailing newline, so Text() adds the
    // separator after the block.
    text += texts::PrepareRowsRejected(n(prepared.rejected));
    if (prepared.rejected > 0) {
        text += u'\n' + texts::PrepareRejectsListed(QDir::toNativeSeparators(prepared.rejectsFile));
    }
    return text;
}

QString RunSummary::Text() const {
    const QLocale c = QLocale::c();
    // The C locale keeps every digit ASCII whatever locale the system runs in.
    const auto n = [&c](int64_t value) { return c.toString(static_cast<qlonglong>(value)); };
    QString text = texts::kSummaryTitle + u'\n';
    if (preview) text += texts::kSummaryPreview + u'\n';
    if (prepared) text += PreparedText(*prepared) + u'\n';
    text += texts::SummaryListRows(n(listRows)) + u'\n';
    text += texts::SummaryUpdated(n(partsUpdated), n(protectedUpdated)) + u'\n';
    // The total is the sum of the three kinds: 5 own, 2 replacement and 1 alternate show as 8 (5,
    // 2, 1).
    text += texts::SummaryInserted(n(insertedOwn + insertedReplacement + insertedAlternate),
                                   n(insertedOwn), n(insertedReplacement), n(insertedAlternate)) +
            u'\n';
    text += texts::SummaryGroups(n(groupsRewritten)) + u'\n';
    text += texts::SummarySecondPass(n(secondPassRows)) + u'\n';
    text += texts::SummaryReport(n(reportLines));
    // The backup path is shown as stored, without the native-separator conversion the other paths
    // get.
    if (!backupFile.isEmpty()) text += u'\n' + texts::SummaryBackup(backupFile);
    if (!backupSkippedFor.isEmpty()) {
        text += u'\n' + texts::SummaryNoBackup(QDir::toNativeSeparators(backupSkippedFor));
    }
    // A journal line appears only once the run holds a number above zero.
    if (journalRun > 0) {
        text += u'\n' + texts::SummaryJournal(QDir::toNativeSeparators(journalFile),
                                              QString::number(journalRun), journalRowsSeen);
    }
    return text;
}

}  // namespace velthorn
