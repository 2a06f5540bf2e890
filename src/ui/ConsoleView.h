#pragma once
// The screen of the headless run: progress on standard error (one line rewritten in place on a
// terminal, plain lines otherwise), the end message on standard output. The message's detail (the
// error's reason, or the run's summary) is kept for the caller to print where it belongs.
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>

#include "form/MemoryView.h"

namespace velthorn {

class ConsoleView : public MemoryView {
  public:
    ConsoleView(FILE* out = stdout, FILE* err = stderr);

    void SetText(Control control, const QString& text) override;
    void MsgBox(const QString& text, int icon, const QString& detail) override;
    // Between rows: an interruption noted since the last call goes to the interrupt handler.
    void DoEvents() override;
    void EndProgram() override;
    // No one to ask: the columns found are taken, and said on standard error.
    bool ChooseSupplierColumns(SupplierPreview& preview) override;

    // What an interruption (Ctrl+C, a terminate request) does; called once, with its signal.
    void SetInterruptHandler(std::function<void(int)> handler) {
        onInterrupt_ = std::move(handler);
    }
    // What ending the program does (after an interruption).
    void SetEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }

    // The detail of the last message box.
    const QString& lastDetail() const { return lastDetail_; }

  private:
    void ShowProgress(bool force);
    void EndProgressLine();

    std::function<void(int)> onInterrupt_;
    std::function<void()> endProgram_;
    FILE* out_;
    FILE* err_;
    bool terminal_;
    QString stage_;  // the progress text without its percentage
    QString lastShown_;
    QString lastDetail_;
    bool lineOpen_ = false;
    QElapsedTimer sinceShown_;
    QElapsedTimer stageClock_;
    qint64 stageRows_ = 0;  // rows shown in the part line since the stage began
};

}  // namespace velthorn
