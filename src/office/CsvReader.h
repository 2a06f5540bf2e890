#pragma once
// The rows of a CSV or tab-separated text file, streamed: the separator is told from the first
// lines (tab, semicolon or comma: whichever splits them most consistently), cells follow RFC 4180
// (a quoted cell may hold separators, line breaks and "" for a quote), and the text is decoded as
// the file's encoding tells (see TextDecoder). The work is linear in the file: a record split
// across buffers is taken up where the last buffer ended, never started again. A cell longer than
// a spreadsheet's cell, or a record longer than a row may be, refuses the file (ReadLimits.h).
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "office/SheetRows.h"
#include "office/TextDecoder.h"

namespace velthorn::office {

enum class Split {
    Record,     // a record was read
    NeedMore,   // the text ends inside a record: give more
    End,        // no text is left
    OpenQuote,  // the final text ends inside a quoted cell
};

// Splits records, fed text a piece at a time; a record cut by the end of one piece goes on with
// the next, from where it stood.
class CsvSplitter {
  public:
    explicit CsvSplitter(QChar separator) : separator_(separator) {}

    // Takes the text from `pos` on: gives Record with the record's cells when one ends in it
    // (`pos` then stands behind it, its line break included), or NeedMore with `pos` at the end
    // of the text when the record goes on (the next call continues it from the next piece's
    // start). `final`: no text follows this piece.
    Split Next(QStringView text, qsizetype& pos, bool final, QStringList& cells);
    // Characters of the record in progress (its cells and separators), and the line breaks
    // inside its quoted cells so far.
    qsizetype recordCharacters() const { return recordCharacters_; }
    qsizetype cellCharacters() const { return cell_.size(); }
    // The record in progress is inside a quoted cell.
    bool inQuotes() const { return inQuotes_ || pendingQuote_; }
    qint64 recordLines() const { return recordLines_; }
    // The line breaks of the last record given, its own included.
    qint64 lastRecordLines() const { return lastRecordLines_; }

  private:
    void EndCell();
    Split EndRecord(QStringList& cells);

    QChar separator_;
    QString cell_;
    QStringList cells_;
    bool inQuotes_ = false;
    bool quoted_ = false;         // the cell began with a quote
    bool pendingQuote_ = false;   // a quote inside quotes ended the last piece: "" or the end?
    bool pendingReturn_ = false;  // a carriage return ended the last piece: a line feed next?
    bool started_ = false;        // the record has begun
    qsizetype recordCharacters_ = 0;
    qint64 recordLines_ = 0;
    qint64 lastRecordLines_ = 0;
};

// Splits the record that starts at `pos` of a whole text into `cells` and moves `pos` behind it
// (its line break included). `final`: no text follows `text`; otherwise NeedMore leaves `pos`
// where it was.
Split SplitRecord(QStringView text, qsizetype& pos, QChar separator, bool final,
                  QStringList& cells);

// The separator that splits the records of the sample into the same number of cells (two or
// more) most often; on a tie, the one giving more cells. A comma when none splits anything.
QChar DetectSeparator(QStringView sample, bool final);

class CsvReader : public SheetRows {
  public:
    // Raises, naming the file, when it cannot be opened or read as text. `stop` is asked for
    // every buffer read.
    CsvReader(const QString& path, std::optional<TextEncoding> encoding, StopCheck stop = {});
    ~CsvReader() override;

    QChar separator() const { return separator_; }
    TextEncoding encoding() const { return decoder_->encoding(); }
    bool Next(SheetRow& row) override;

  private:
    bool Fill();  // the next decoded text in place of what was split; false at the end
    [[noreturn]] void Refuse(const QString& why) const;

    QString path_;
    QFile file_;
    StopCheck stop_;
    std::unique_ptr<TextDecoder> decoder_;
    QString text_;
    qsizetype pos_ = 0;
    bool final_ = false;
    QChar separator_ = u',';
    std::unique_ptr<CsvSplitter> splitter_;
    QStringList cells_;
    qint64 rows_ = 0;
    qint64 line_ = 1;  // where the next record starts
};

}  // namespace velthorn::office
