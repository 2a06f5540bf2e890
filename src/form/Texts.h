/*
 * Holds every operator-visible string as an inline constant or a small builder function, grouped
 * by the screen, message or workbook that shows it. The builders splice their arguments between
 * fixed pieces by plain concatenation, so callers pass numbers and paths already turned into text.
 * The arrays declare their element counts in their types, and their order is the order of the
 * headings or bands they list. Being inline in a header, each constant has one definition however
 * many files include it.
 */
#pragma once
// Every text the operator sees, in one place. Blanks inside and around the texts are part of them.
#include <QString>

namespace velthorn::texts {

// --- window and controls
inline const QString kCaptionPrefix = QStringLiteral("Velthorn ");
// The file-based data choice; kOptSQL is its server counterpart.
inline const QString kOptAccess = QStringLiteral("ข้อมูล Access ที่จัดเก็บ Sarnovik");
inline const QString kOptSQL = QStringLiteral("ข้อมูล SQL");
inline const QString kLabel4 = QStringLiteral("Server Name");
inline const QString kLabel1 = QStringLiteral("Autherntication");
inline const QString kChkComType = QStringLiteral("เครื่องแม่");
inline const QString kLabel8 = QStringLiteral("Login");
inline const QString kLabel7 = QStringLiteral("Password");
// Both trailing blanks are part of the text, before what the caller appends.
inline const QString kChkLikelAtPrefix = QStringLiteral("จัดระเบียบเบอร์แทน  ");
inline const QString kLabel5 = QStringLiteral("ที่จัดเก็บข้อมูลPriceList");
inline const QString kLabel2 = QStringLiteral("ลำดับการทำงาน");
inline const QString kLabel3 = QStringLiteral("เบอร์อะไหล่");
inline const QString kCmdUpDate = QStringLiteral("UpDate");
// Each backslash is doubled in the literal, so the stored path holds single ones.
inline const QString kDefaultDataPath = QStringLiteral("G:\\DataSarnovik\\Sarnovik.accdb");
// A brand's price list path is this prefix, the brand, then kPriceListExtension.
inline const QString kDefaultPriceListPrefix = QStringLiteral("G:\\DataSarnovik\\PriceList_");
inline const QString kPriceListExtension = QStringLiteral(".mdb");

// --- grid headings, columns 1 to 7
inline const QString kGridHeadings[7] = {
    QStringLiteral("     ลำดับ"),
    QStringLiteral("  สินค้าใหม่"),
    QStringLiteral("               รหัสสินค้า"),
    QStringLiteral("                                   รายการ"),
    QStringLiteral("             รุ่น"),
    QStringLiteral("    ราคาเก่า"),
    QStringLiteral("   ราคาใหม่"),
};

// --- messages of the update run
inline QString PriceListPathEmpty(const QString& brand) {
    // The file name is built from the same pieces as the default path: with brand ABC the message
    // names PriceList_ABC.mdb.
    return QStringLiteral("ยังมิได้กำหนดที่อยู่ข้อมูล  PriceList_") + brand + QStringLiteral(".mdb");
}
inline QString PriceListNotFound(const QString& brand) {
    // Names the same file as above, with two blanks between the name and the closing words.
    return QStringLiteral("ที่จัดเก็บข้อมูล  PriceList_") + brand + QStringLiteral(".mdb  หาไม่พบ");
}
inline const QString kDataPathEmpty = QStringLiteral("ยังมิได้กำหนดที่อยู่ข้อมูล");
// The run picks this text or the next one by whether the product path ends in accdb.
inline const QString kDataAccdbNotFound = QStringLiteral("ที่จัดเก็บข้อมูล  Sarnovik.accdb  หาไม่พบ");
inline const QString kDataMdbNotFound = QStringLiteral("ที่จัดเก็บข้อมูล  Sarnovik.mdb  หาไม่พบ");
// Shown by the run after the data version check fails, once both connections are closed.
inline const QString kVersionRejected =
    QStringLiteral("กำหนด Vertion ของฐานข้อมูลผิด  ให้ติดต่อผู้ติดตั้งระบบ  หรือ  ผู้จำหน่าย Dovrantel");
inline QString BrandNotFound(const QString& brand) {
    // Shown when the brand's identifier comes back as 0, after both connections are closed.
    return QStringLiteral("ไม่สามารถหา Files ") + brand + QStringLiteral(" ไม่สามารถบันทึกได้");
}
// Shown by the run with the summary text as its detail.
inline const QString kFinished = QStringLiteral("เสร็จแล้วจ้า");
// Another run or a restore works on the same product file.
inline const QString kProductFileInUse =
    QStringLiteral("ฐานข้อมูลนี้กำลังถูกปรับปรุงอยู่  กรุณารอให้เสร็จก่อนแล้วจึงเริ่มใหม่");
// The failure box's text; the error, with any journal failure appended, goes in its detail.
inline const QString kFailed = QStringLiteral("ไม่สามรถบันทึกได้");

// --- progress lines
inline QString Staging(const QString& brand) {
    // The first progress line, set before the price list connection opens; the brand sits between
    // two-blank gaps.
    return QStringLiteral("กำลังย้าน  Price ") + brand + QStringLiteral("  ชั่วคราว");
}
// Each step name ends in two blanks, before the count or percent the caller appends.
inline const QString kTransferring = QStringLiteral("กำลังย้ายข้อมูล  ");
inline const QString kChangingPrices = QStringLiteral("กำลังเปลี่ยนราคา  ");
inline const QString kAddingNew = QStringLiteral("กำลังเพิ่มข้อมูลใหม่  ");
inline const QString kRegrouping = QStringLiteral("จัดระเบียบเบอร์แทนใหม่  ");
inline const QString kChecking = QStringLiteral("กำลังตรวจสอบข้อมูล  ");
// The opening line of both checking passes is spelt with ค; their other lines with ต.
inline const QString kCheckingStart = QStringLiteral("กำลังครวจสอบข้อมูล  ");
// Begins with an underscore and ends in two blanks, so it joins straight onto what precedes it.
inline const QString kAllSuffix = QStringLiteral("_All  ");
// Carries its own leading blanks and number; kPercent carries only the sign, for a number the
// caller supplies.
inline const QString kHundredPercent = QStringLiteral("  100 %");
inline const QString kPercent = QStringLiteral(" %");
inline const QString kNewMark = QStringLiteral("New");

// --- the run summary
inline const QString kSummaryTitle = QStringLiteral("สรุปการทำงาน");
// Becomes the second summary line, and only for a preview run.
inline const QString kSummaryPreview =
    QStringLiteral("ทดลองดูผลเท่านั้น: ยกเลิกทุกรายการแล้ว ฐานข้อมูลไม่ถูกเปลี่ยนแปลง");
inline QString SummaryListRows(const QString& n) {
    // Each summary builder sets its number between two-blank gaps.
    return QStringLiteral("อ่านรายการราคา  ") + n + QStringLiteral("  แถว");
}
inline QString SummaryUpdated(const QString& n, const QString& locked) {
    // The first number is all parts updated; the second, the protected count, sits in parentheses
    // after it.
    return QStringLiteral("ปรับปรุงสินค้า  ") + n + QStringLiteral("  รายการ  (ล็อกไว้ ปรับเฉพาะราคา  ") +
           locked + QStringLiteral(")");
}
inline QString SummaryInserted(const QString& n, const QString& own, const QString& replacement,
                               const QString& alternate) {
    // Total first, then own, replacement and alternate counts in parentheses, in that order.
    return QStringLiteral("เพิ่มสินค้าใหม่  ") + n + QStringLiteral("  รายการ  (เบอร์หลัก ") + own +
           QStringLiteral(", เบอร์แทน ") + replacement + QStringLiteral(", เบอร์เทียบ ") + alternate +
           QStringLiteral(")");
}
inline QString SummaryGroups(const QString& n) {
    return QStringLiteral("จัดกลุ่มเบอร์แทนใหม่  ") + n + QStringLiteral("  กลุ่ม");
}
inline QString SummarySecondPass(const QString& n) {
    return QStringLiteral("ส่งปรับราคารอบสอง  ") + n + QStringLiteral("  แถว");
}
inline QString SummaryReport(const QString& n) {
    // The last line of the summary's fixed block; backup and journal lines follow it after a
    // newline.
    return QStringLiteral("ราคาที่ยังต่างจากรายการ  ") + n + QStringLiteral("  รายการ");
}

// The sheet of the change report written as a workbook.
inline const QString kReportSheet = QStringLiteral("ราคาที่ยังต่าง");

inline QString SummaryBackup(const QString& path) {
    // The path ends the line, with nothing after it.
    return QStringLiteral("สำรองข้อมูลก่อนบันทึกไว้ที่  ") + path;
}
// An Access file open in another program is not copied: the run relies on its journal alone.
inline QString SummaryNoBackup(const QString& lockFile) {
    // The lock file sits in parentheses mid-sentence, and a fixed clause follows it.
    return QStringLiteral("ไม่ได้สำรองข้อมูล  เพราะไฟล์เปิดอยู่ในโปรแกรมอื่น  (") + lockFile +
           QStringLiteral(")  การย้อนกลับจึงอาศัยบันทึกการเปลี่ยนแปลงเท่านั้น");
}
// The journal that holds the run, and the run's number in it (what --undo and --changes take);
// a run whose rows could not be seen row by row cannot be undone.
inline QString SummaryJournal(const QString& path, const QString& run, bool rowsSeen) {
    // With rowsSeen false a parenthesised tail follows the path; with true the line ends at the
    // path.
    return QStringLiteral("บันทึกการเปลี่ยนแปลงครั้งที่  ") + run + QStringLiteral("  ไว้ที่  ") + path +
           (rowsSeen ? QString() : QStringLiteral("  (ไม่มีรายการแถวที่เปลี่ยน จึงย้อนกลับไม่ได้)"));
}

// --- the journal: undo, history and the changes workbook
inline QString UndoTitle(const QString& run, const QString& started) {
    // The run number and start time come as text; the start time is wrapped in parentheses.
    return QStringLiteral("ย้อนการปรับปรุงครั้งที่  ") + run + QStringLiteral("  (เริ่มเมื่อ  ") + started +
           QStringLiteral(")");
}
inline QString UndoPutBack(const QString& n) {
    return QStringLiteral("คืนค่าเดิม  ") + n + QStringLiteral("  แถว");
}
inline QString UndoLeftAlone(const QString& n) {
    return QStringLiteral("แถวที่เปลี่ยนไปหลังจากนั้น  ปล่อยไว้ตามเดิม  ") + n + QStringLiteral("  แถว");
}
inline QString UndoAddedRemoved(const QString& n) {
    return QStringLiteral("แถวที่เพิ่มเข้ามา  ลบออก  ") + n + QStringLiteral("  แถว");
}
inline QString UndoAddedKept(const QString& n) {
    return QStringLiteral("แถวที่เพิ่มเข้ามา  คงไว้  ") + n + QStringLiteral("  แถว");
}
// What an undo did (or, tried as a preview, would do), a line each.
inline QString UndoCounts(qint64 putBack, qint64 leftAlone, qint64 addedRemoved, qint64 addedKept) {
    // Four lines, each ending in a newline, so the result always ends in one: counts 3, 0, 1, 2
    // give four lines in that order.
    return UndoPutBack(QString::number(putBack)) + QStringLiteral("\n") +
           UndoLeftAlone(QString::number(leftAlone)) + QStringLiteral("\n") +
           UndoAddedRemoved(QString::number(addedRemoved)) + QStringLiteral("\n") +
           UndoAddedKept(QString::number(addedKept)) + QStringLiteral("\n");
}
// The window's menu item, its question (with what the undo would do) and its failure.
inline const QString kUndoLast = QStringLiteral("ย้อนการปรับปรุงครั้งล่าสุด...");
inline QString UndoQuestion(const QString& title, const QString& counts) {
    // Since counts already ends in a newline, the added newline leaves a blank line before the
    // closing question, as after the title.
    return title + QStringLiteral("\n\n") + counts +
           QStringLiteral("\nแถวที่เพิ่มเข้ามาจะคงไว้  ต้องการย้อนหรือไม่");
}
inline const QString kUndoNotDone = QStringLiteral("ย้อนการปรับปรุงไม่ได้");
// The two buttons of the undo question.
inline const QString kUndoYes = QStringLiteral("ย้อน");
inline const QString kUndoNo = QStringLiteral("ไม่ย้อน");
// The rows the undo did not simply put back: their headings and what became of each.
inline const QString kUndoHeadings[6] = {
    QStringLiteral("ตาราง"), QStringLiteral("คีย์"),       QStringLiteral("ผล"),
    QStringLiteral("คอลัมน์"), QStringLiteral("ครั้งนั้นเป็น"), QStringLiteral("ตอนนี้เป็น"),
};
// Each fate text answers one journal row fate in UndoShown's switch; any other fate shows an empty
// cell.
inline const QString kFateLeftAlone = QStringLiteral("เปลี่ยนไปหลังจากนั้น  ปล่อยไว้");
inline const QString kFateAddedKept = QStringLiteral("เพิ่มเข้ามา  คงไว้");
inline const QString kFateAddedChanged = QStringLiteral("เพิ่มเข้ามาแล้วเปลี่ยนไป  คงไว้");
inline const QString kFateIdentifierInUse = QStringLiteral("เลขรหัสยังมีสินค้าใช้อยู่  ปล่อยไว้");
// Goes in the last column of every row shown for a row that no longer exists.
inline const QString kRowGone = QStringLiteral("(ไม่มีแถวนี้แล้ว)");

// The runs of the journal.
inline QString HistoryTitle(const QString& journal) {
    // The journal's path is appended as given.
    return QStringLiteral("ประวัติการปรับปรุง  ") + journal;
}
// Nine columns, one history row per run.
inline const QString kHistoryHeadings[9] = {
    QStringLiteral("ครั้งที่"),   QStringLiteral("วันที่"),        QStringLiteral("งาน"),
    QStringLiteral("ผล"),     QStringLiteral("รายการราคา"), QStringLiteral("ปรับปรุง"),
    QStringLiteral("เพิ่มใหม่"), QStringLiteral("ราคายังต่าง"),  QStringLiteral("คืนค่าเดิม"),
};
// A history row's job is this text for an update, or RunUndo with the number of the run it undid.
inline const QString kRunUpdate = QStringLiteral("ปรับปรุงราคา");
inline QString RunUndo(const QString& run) {
    return QStringLiteral("ย้อนครั้งที่ ") + run;
}
// The four outcome texts a run's history row can show.
inline const QString kOutcomeFinished = QStringLiteral("เสร็จ");
inline const QString kOutcomeFailed = QStringLiteral("บันทึกไม่ได้");
inline const QString kOutcomeStopped = QStringLiteral("หยุดกลางคัน");
inline const QString kOutcomeRunning = QStringLiteral("กำลังทำ");
// The leading blanks mean it is appended to other text, not shown alone.
inline const QString kNoRowsSeen = QStringLiteral("  (ไม่มีรายการแถว)");
inline const QString kNoRuns = QStringLiteral("ยังไม่มีการปรับปรุงที่บันทึกไว้");
// A part's prices across the runs.
inline QString PartHistoryTitle(const QString& part, const QString& name, const QString& table,
                                const QString& id) {
    // Part and name are separated by two blanks; table and identifier follow in parentheses.
    return QStringLiteral("ราคาของ  ") + part + QStringLiteral("  ") + name +
           QStringLiteral("  (") + table + QStringLiteral("  รหัส ") + id + QStringLiteral(")");
}
inline const QString kPartHistoryHeadings[4] = {
    QStringLiteral("ครั้งที่"),
    QStringLiteral("วันที่"),
    QStringLiteral("ราคา"),
    QStringLiteral("ราคาขาย"),
};
// kBeforeFirstRun and kNow both begin with no blank, unlike the two marks after them.
inline const QString kBeforeFirstRun = QStringLiteral("ก่อนปรับปรุง");
inline const QString kNow = QStringLiteral("ตอนนี้");
// Both marks begin with two blanks, to be appended after other text.
inline const QString kPartAdded = QStringLiteral("  (เพิ่มใหม่)");
inline const QString kPartRemoved = QStringLiteral("  (ลบออก)");
inline QString PartNotFound(const QString& part) {
    // The part's text sits between two-blank gaps.
    return QStringLiteral("ไม่พบการเปลี่ยนแปลงของ  ") + part + QStringLiteral("  ในบันทึก");
}

// The changes workbook: its sheets and headings.
inline const QString kChangesSummarySheet = QStringLiteral("สรุป");
// Sheet names of the changes workbook, one per kind of change.
inline const QString kChangesUpSheet = QStringLiteral("ราคาขึ้น");
inline const QString kChangesDownSheet = QStringLiteral("ราคาลง");
inline const QString kChangesAddedSheet = QStringLiteral("สินค้าใหม่");
inline const QString kChangesTextsSheet = QStringLiteral("ชื่อและเบอร์แทน");
// Holds the same text as kReportSheet, as a constant of its own.
inline const QString kChangesReportSheet = QStringLiteral("ราคาที่ยังต่าง");
// The summary sheet has two columns.
inline const QString kChangesSummaryHeadings[2] = {QStringLiteral("รายการ"), QStringLiteral("ค่า")};
inline const QString kChangesRun = QStringLiteral("ครั้งที่");
inline const QString kChangesStarted = QStringLiteral("เริ่ม");
inline const QString kChangesEnded = QStringLiteral("จบ");
inline const QString kChangesOutcome = QStringLiteral("ผล");
inline const QString kChangesList = QStringLiteral("รายการราคา");
inline const QString kChangesListSize = QStringLiteral("ขนาดไฟล์ (ไบต์)");
// The hash name stays in English.
inline const QString kChangesListSha = QStringLiteral("SHA-256");
inline const QString kChangesListRows = QStringLiteral("อ่านรายการราคา (แถว)");
inline const QString kChangesUpdated = QStringLiteral("ปรับปรุงสินค้า");
inline const QString kChangesInserted = QStringLiteral("เพิ่มสินค้าใหม่");
inline const QString kChangesReportLines = QStringLiteral("ราคาที่ยังต่างจากรายการ");
inline const QString kChangesPricesUp = QStringLiteral("ราคาขึ้น (รายการ)");
inline const QString kChangesPricesDown = QStringLiteral("ราคาลง (รายการ)");
// The chart counts prices per band of kPriceBands.
inline const QString kChangesChartTitle = QStringLiteral("จำนวนราคาที่เปลี่ยนตามช่วงที่เปลี่ยน");
// The bands of how far a price moved, from down more than 10 % to up more than 20 %.
inline const QString kPriceBands[7] = {
    QStringLiteral("ลดลงมากกว่า 10 %"),  QStringLiteral("ลดลง 5 ถึง 10 %"),
    QStringLiteral("ลดลงน้อยกว่า 5 %"),   QStringLiteral("เพิ่มขึ้นไม่เกิน 5 %"),
    QStringLiteral("เพิ่มขึ้น 5 ถึง 10 %"),  QStringLiteral("เพิ่มขึ้น 10 ถึง 20 %"),
    QStringLiteral("เพิ่มขึ้นมากกว่า 20 %"),
};
// Eight headings: part, name and model, then old, new and percent change, then old and new sale
// prices.
inline const QString kPriceHeadings[8] = {
    QStringLiteral("รหัสสินค้า"),    QStringLiteral("รายการ"),     QStringLiteral("รุ่น"),
    QStringLiteral("ราคาเก่า"),    QStringLiteral("ราคาใหม่"),    QStringLiteral("เปลี่ยน %"),
    QStringLiteral("ราคาขายเก่า"), QStringLiteral("ราคาขายใหม่"),
};
// Six headings for a new part: part, name, model, replacement number, price and sale price.
inline const QString kAddedHeadings[6] = {
    QStringLiteral("รหัสสินค้า"), QStringLiteral("รายการ"), QStringLiteral("รุ่น"),
    QStringLiteral("เบอร์แทน"), QStringLiteral("ราคา"),   QStringLiteral("ราคาขาย"),
};
// Four headings per text change: part, which item changed, old and new.
inline const QString kTextChangeHeadings[4] = {
    QStringLiteral("รหัสสินค้า"),
    QStringLiteral("ข้อมูล"),
    QStringLiteral("เดิม"),
    QStringLiteral("ใหม่"),
};
// The workbook of a run's changes is written.
inline QString ChangesWritten(const QString& run, const QString& path) {
    // The run number and path each sit between two-blank gaps.
    return QStringLiteral("บันทึกรายงานการเปลี่ยนแปลงครั้งที่  ") + run + QStringLiteral("  ไว้ที่  ") + path;
}
// The window's menu item for it, its file dialog's filter, and its failure.
inline const QString kSaveChanges = QStringLiteral("บันทึกรายงานการเปลี่ยนแปลง...");
// A Qt file dialog filter: a label, then its patterns in parentheses.
inline const QString kWorkbookFilter = QStringLiteral("Excel (*.xlsx)");
inline const QString kChangesNotWritten = QStringLiteral("บันทึกรายงานการเปลี่ยนแปลงไม่ได้");
// What each changed column is.
inline QString ColumnMeaning(const QString& column) {
    // Each name is matched exactly and case-sensitively; any other name comes back as given, so
    // Price returns Price.
    if (column == QLatin1String("EName")) return QStringLiteral("ชื่ออังกฤษ");
    if (column == QLatin1String("TName")) return QStringLiteral("ชื่อไทย");
    if (column == QLatin1String("Model")) return QStringLiteral("รุ่น");
    // Only this exact mixed case matches; lATNO would come back unchanged.
    if (column == QLatin1String("lAtNO")) return QStringLiteral("เบอร์แทน");
    return column;
}

// --- preparing a supplier's file into a price list (velthorn --prepare)
inline QString PreparedInto(const QString& path) {
    // The path ends the line.
    return QStringLiteral("เตรียมรายการราคาเสร็จแล้ว  ") + path;
}
inline QString PrepareRowsRead(const QString& n) {
    return QStringLiteral("อ่านจากไฟล์  ") + n + QStringLiteral("  แถว");
}
inline QString PrepareRowsWritten(const QString& n, const QString& chunks) {
    // The chunk count follows the written count, in parentheses.
    return QStringLiteral("บันทึกลงรายการราคา  ") + n + QStringLiteral("  แถว  (แบ่งเป็น  ") + chunks +
           QStringLiteral("  ตาราง)");
}
inline QString PrepareRowsRejected(const QString& n) {
    // The count of rows not taken, between two-blank gaps.
    return QStringLiteral("ไม่รับ  ") + n + QStringLiteral("  แถว");
}
inline QString PrepareRejectsListed(const QString& path) {
    // The rejects file's path ends the line.
    return QStringLiteral("รายการแถวที่ไม่รับอยู่ที่  ") + path;
}
// The rejected rows file: its headings, and why a row was not taken.
inline const QString kRejectHeadings[4] = {
    QStringLiteral("แถว"),
    QStringLiteral("คอลัมน์"),
    QStringLiteral("ค่า"),
    QStringLiteral("เหตุผล"),
};
inline const QString kRejectNoPartNO = QStringLiteral("ไม่มีเบอร์อะไหล่");
inline const QString kRejectNoPrice = QStringLiteral("ไม่มีราคา");
inline const QString kRejectNotANumber = QStringLiteral("ไม่ใช่ตัวเลข");
inline const QString kRejectNegative = QStringLiteral("ติดลบ");
inline const QString kRejectTooManyDecimals = QStringLiteral("ทศนิยมเกิน 4 ตำแหน่ง");
inline const QString kRejectTooLarge = QStringLiteral("ตัวเลขใหญ่เกินไป");
inline const QString kRejectTooManyDigits = QStringLiteral("ตัวเลขเกิน 15 หลัก เก็บให้ตรงทุกหลักไม่ได้");
inline QString RejectErrorCell(const QString& cell, const QString& error) {
    // Both the cell and its error value come to it as text.
    return QStringLiteral("ช่อง ") + cell + QStringLiteral(" เป็นค่าผิดพลาด ") + error;
}
inline QString RejectNoFormulaResult(const QString& cell) {
    // Only the cell is inserted; the rest of the sentence is fixed.
    return QStringLiteral("ช่อง ") + cell +
           QStringLiteral(" เป็นสูตรที่ไม่มีผลลัพธ์บันทึกไว้ในไฟล์  (เปิดไฟล์ในโปรแกรมสเปรดชีตแล้วบันทึกใหม่)");
}
inline QString RejectHiddenCharacter(const QString& character, const QString& position) {
    // The character and its position come as text, prepared by the caller.
    return QStringLiteral("มีตัวอักษรที่มองไม่เห็น ") + character + QStringLiteral(" ที่ตำแหน่ง ") + position;
}
inline QString RejectOtherPrice(const QString& firstRow, const QString& price,
                                const QString& sale) {
    // Names the earlier row with the same part number, then that row's price and sale price in
    // parentheses.
    return QStringLiteral("ราคาต่างจากแถว ") + firstRow + QStringLiteral(" ซึ่งเป็นเบอร์เดียวกัน (ราคา ") +
           price + QStringLiteral(", ราคาขาย ") + sale + QStringLiteral(")");
}

// --- a supplier's file named in the price-list box: prepared beside it before the run
inline QString PreparingSupplierFile(const QString& rows) {
    // The rows read so far go between two-blank gaps.
    return QStringLiteral("กำลังเตรียมรายการราคาจากไฟล์ผู้จำหน่าย  ") + rows + QStringLiteral("  แถว");
}
// Says the supplier's file could not be prepared, so the update did not run.
inline const QString kSupplierFileNotPrepared =
    QStringLiteral("เตรียมรายการราคาจากไฟล์ของผู้จำหน่ายไม่ได้  จึงยังไม่ได้ปรับปรุงข้อมูล");
// A fixed sentence with no argument.
inline const QString kSupplierNoRowsTaken = QStringLiteral("ไม่มีแถวใดในไฟล์ที่รับได้เลย");
// The dialog that shows the file's first rows and the list column of each heading.
inline const QString kColumnsTitle = QStringLiteral("เลือกคอลัมน์ของไฟล์ผู้จำหน่าย");
inline QString ColumnsIntro(const QString& file) {
    // The file's name, then a newline, then the fixed instruction.
    return QStringLiteral("ไฟล์  ") + file +
           QStringLiteral("\nเลือกว่าหัวข้อแต่ละคอลัมน์คือข้อมูลใดของรายการราคา  แล้วกด ตกลง");
}
inline QString ColumnsProfileFound(const QString& profile) {
    // This text or the next is shown, by whether a profile was found.
    return QStringLiteral("ใช้การเลือกที่บันทึกไว้ใน  ") + profile;
}
inline QString ColumnsProfileNew(const QString& profile) {
    return QStringLiteral("การเลือกนี้จะบันทึกไว้ใช้ครั้งต่อไปที่  ") + profile;
}
inline QString ColumnsRequired(const QString& columns) {
    // The required columns come as one string, already joined by the caller.
    return QStringLiteral("ต้องเลือกคอลัมน์  ") + columns + QStringLiteral("  ก่อนจึงจะกด ตกลง ได้");
}
// The dropdown entry for a heading that fills no list column.
inline const QString kColumnNone = QStringLiteral("(ไม่ใช้)");
// What each list column holds, in the list's order (Kind, PartNO, ... Sale).
inline const QString kListColumnMeanings[13] = {
    QStringLiteral("ประเภทเบอร์"), QStringLiteral("เบอร์อะไหล่"),
    QStringLiteral("เบอร์ที่แสดง"),  QStringLiteral("ประเภทเบอร์แทน"),
    QStringLiteral("เบอร์แทน"),    QStringLiteral("ประเภทเบอร์เทียบ"),
    QStringLiteral("เบอร์เทียบ"),   QStringLiteral("ชื่ออังกฤษ"),
    QStringLiteral("ชื่อไทย"),      QStringLiteral("รุ่น"),
    QStringLiteral("สินค้านำเข้า"),  QStringLiteral("ราคา"),
    QStringLiteral("ราคาขาย"),
};
// The dialog's confirm and cancel buttons.
inline const QString kOk = QStringLiteral("ตกลง");
inline const QString kCancel = QStringLiteral("ยกเลิก");

// --- the message boxes' detail button
inline const QString kShowDetails = QStringLiteral("แสดงรายละเอียด...");
// kShowDetails and kHideDetails label the same button as it toggles.
inline const QString kHideDetails = QStringLiteral("ซ่อนรายละเอียด...");

// --- the grid's menu (the preview also on the button's menu)
inline const QString kCopy = QStringLiteral("คัดลอก");
// Its parenthesised tail is part of the label.
inline const QString kPreviewRun = QStringLiteral("ทดลองดูผล  (ไม่บันทึกจริง)");

}  // namespace velthorn::texts
