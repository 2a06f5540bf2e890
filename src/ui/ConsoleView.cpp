/*
 * Turns the form's progress and messages into console output. SetText feeds two counters. Each
 * part-number text counts a row, and each quantity text is cut by StageOf down to its stage; a new
 * stage resets the row count and the clock and forces a progress line out. ShowProgress rewrites
 * one terminal line at most every 100 ms, with a rows-per-second rate. Off a terminal it prints a
 * plain line at most every 5 s, and only when the text changed. EndProgressLine closes or
 * completes that output before a message or a column report is written.
 */
#include "ui/ConsoleView.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "base/Platform.h"
#include "base/Text.h"
#include "form/SupplierFiles.h"
#include "form/Texts.h"

namespace velthorn {

namespace {
constexpr qint64 kTerminalRefreshMs = 100;
constexpr qint64 kPlainLineEveryMs = 5000;

// Our own control sequences (the progress line's "\r\033[K") go out as they are.
void WriteRaw(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

// Everything else may hold text from a file: its control characters are shown escaped.
void Write(FILE* stream, const QString& text) {
    WriteRaw(stream, ShownText(text));
}

// "กำลังเปลี่ยนราคา  DAIHATSU_3  45 %" without "  45 %" (set once per row: no regular expression).
QString StageOf(const QString& progress) {
    // The text comes back unchanged unless digits stand before " %". For "abc 7 %", end starts at
    // 5, moves past the digit to 4, then past the space to 3, giving "abc".
    if (!progress.endsWith(QStringLiteral(" %"))) return progress;
    qsizetype end = progress.size() - 2;
    while (end > 0 && progress.at(end - 1).isDigit())
        --end;
    if (end == progress.size() - 2) return progress;
    while (end > 0 && progress.at(end - 1) == u' ')
        --end;
    return progress.left(end);
}
}  // namespace

ConsoleView::ConsoleView(FILE* out, FILE* err)
    : out_(out), err_(err), terminal_(platform::IsTerminal(err)) {
    sinceShown_.start();
    stageClock_.start();
}

void ConsoleView::SetText(Control control, const QString& text) {
    MemoryView::SetText(control, text);
    if (control == Control::txtPartNO) {
        // Part-number texts only count rows for the rate; they are never printed.
        ++stageRows_;
        return;
    }
    if (control != Control::txtQTY) return;
    const QString stage = StageOf(text);
    const bool newStage = stage != stage_;
    if (newStage) {
        stage_ = stage;
        stageRows_ = 0;
        stageClock_.restart();
    }
    ShowProgress(newStage);
}

void ConsoleView::ShowProgress(bool force) {
    const QString progress = Text(Control::txtQTY);
    if (terminal_) {
        if (!force && sinceShown_.elapsed() < kTerminalRefreshMs) return;
        QString line = progress;
        const qint64 elapsed = stageClock_.elapsed();
        if (stageRows_ > 0 && elapsed > 0) {
            // The rate is rows times 1000 over milliseconds: 250 rows in 2000 ms shows 125 rows/s.
            // The elapsed > 0 test keeps the division off zero.
            line += QStringLiteral("   %1 rows/s").arg(stageRows_ * 1000 / elapsed);
        }
        // The carriage return and erase-line sequence go out raw; only the progress text is
        // escaped.
        WriteRaw(err_, QStringLiteral("\r\033[K") + ShownText(line));
        lineOpen_ = true;
    } else {
        if (!force && sinceShown_.elapsed() < kPlainLineEveryMs) return;
        // Plain output skips a repeat of the last line, even when forced.
        if (progress == lastShown_) return;
        Write(err_, progress + QStringLiteral("\n"));
    }
    std::fflush(err_);
    lastShown_ = progress;
    sinceShown_.restart();
}

void ConsoleView::EndProgressLine() {
    if (lineOpen_) {
        // Ends the rewritten line so that what follows starts on a line of its own.
        Write(err_, QStringLiteral("\n"));
        lineOpen_ = false;
    } else if (!terminal_ && Text(Control::txtQTY) != lastShown_ &&
               !Text(Control::txtQTY).isEmpty()) {
        // The last progress text, as the window would still show it.
        Write(err_, Text(Control::txtQTY) + QStringLiteral("\n"));
        lastShown_ = Text(Control::txtQTY);
    }
}

void ConsoleView::MsgBox(const QString& text, int, const QString& detail) {
    EndProgressLine();
    // Standard error is flushed before standard output is written, so when both go to one place
    // the progress comes before the message.
    std::fflush(err_);
    Write(out_, text + QStringLiteral("\n"));
    std::fflush(out_);
    lastDetail_ = detail;
}

void ConsoleView::DoEvents() {
    const int signal = platform::PendingInterruption();
    if (signal != 0 && onInterrupt_) {
        // The handler is moved out and cleared before it runs, so it runs only once even if it
        // calls DoEvents again.
        const std::function<void(int)> handler = std::move(onInterrupt_);
        onInterrupt_ = nullptr;
        handler(signal);
    }
}

void ConsoleView::EndProgram() {
    // Does nothing until SetEndProgram has been given a function.
    if (endProgram_) endProgram_();
}

bool ConsoleView::ChooseSupplierColumns(SupplierPreview& preview) {
    EndProgressLine();
    // Only headings with a chosen column are listed, each as "heading = column".
    QStringList columns;
    for (qsizetype i = 0; i < preview.headings.size(); ++i) {
        if (!preview.chosen.value(i).isEmpty())
            columns << preview.headings[i] + QStringLiteral(" = ") + preview.chosen[i];
    }
    const QString file = QDir::toNativeSeparators(preview.file);
    const QString profile = QDir::toNativeSeparators(preview.profile);
    Write(err_, preview.profileFound
                    ? QStringLiteral("velthorn: the columns of %1, by its profile %2: %3\n")
                          .arg(file, profile, columns.join(QStringLiteral(", ")))
                    : QStringLiteral("velthorn: the columns of %1, by their headings: %2 (kept in "
                                     "%3 once the list is written; name others there)\n")
                          .arg(file, columns.join(QStringLiteral(", ")), profile));
    std::fflush(err_);
    // The preview's choice is always taken as it stands.
    return true;
}

}  // namespace velthorn
