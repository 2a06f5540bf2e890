#pragma once
// Between a workbook part and the XML reader: passes the bytes on while it watches the size of
// every piece of markup and text, and refuses document type declarations. QXmlStreamReader holds
// a whole piece in memory before it reports it, so that without this a cell of 256 MB, or a
// gigabyte of blanks between two rows, would be held whole; and a declaration could define
// entities that unfold into gigabytes. No workbook part has a declaration.
#include <QIODevice>
#include <QString>
#include <exception>

#include "office/SheetRows.h"

namespace velthorn::office {

class XmlGuard : public QIODevice {
  public:
    // `part` names the part in messages; `stop` is asked every few hundred kilobytes.
    XmlGuard(QIODevice& source, QString part, StopCheck stop = {});
    bool isSequential() const override { return true; }
    bool atEnd() const override;
    // The guard refused the data (or the source failed, or `stop` raised): errorString() says
    // why.
    bool failed() const { return failed_; }
    // After a failed read: raises again what `stop` raised, else a VelthornError with the reason
    // (`prefix` before it). Nothing is raised through the XML reader itself: a stop request ends
    // the reading as a failed read does.
    [[noreturn]] void RaiseFailure(const QString& prefix = QString()) const;
    // The bytes passed on so far.
    qint64 passed() const { return passed_; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    enum class State { Text, Open, Declaration, Tag, Quoted, Comment, CData, Instruction };
    qint64 Fail(const QString& reason);
    bool Scan(const char* data, qint64 size);  // false when the data is refused

    QIODevice& source_;
    QString part_;
    StopCheck stop_;
    State state_ = State::Text;
    qint64 piece_ = 0;       // bytes of the piece the scan is in
    QByteArray opening_;     // the characters after "<!", until the declaration is known
    char quote_ = 0;         // the quote an attribute value opened with
    char last_[2] = {0, 0};  // the two bytes before, for the ends of comments and sections
    qint64 passed_ = 0;
    qint64 sinceStopCheck_ = 0;
    bool failed_ = false;
    std::exception_ptr stopped_;
};

}  // namespace velthorn::office
