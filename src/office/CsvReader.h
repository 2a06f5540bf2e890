#pragma once
// The rows of a CSV or tab-separated text file, streamed: the separator is told from the first
// lines (tab, semicolon or comma: whichever splits them most consistently), cells follow RFC 4180
// (a quoted cell may hold separators, line breaks and "" for a quote), and the text is decoded as
// the file's encoding tells (see TextDecoder).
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

// Splits the record that starts at `pos` into `cells` and moves `pos` behind it (its line break
// included). `final`: no text follows `text`.
Split SplitRecord(QStringView text, qsizetype& pos, QChar separator, bool final,
                  QStringList& cells);

// The separator that splits the records of the sample into the same number of cells (two or
// more) most often; on a tie, the one giving more cells. A comma when none splits anything.
QChar DetectSeparator(QStringView sample, bool final);

class CsvReader : public SheetRows {
  public:
    // Raises, naming the file, when it cannot be opened or read as text.
    CsvReader(const QString& path, std::optional<TextEncoding> encoding);
    ~CsvReader() override;

    QChar separator() const { return separator_; }
    TextEncoding encoding() const { return decoder_->encoding(); }
    bool Next(SheetRow& row) override;

  private:
    bool Fill();  // appends the next decoded text; false at the end of the file

    QString path_;
    QFile file_;
    std::unique_ptr<TextDecoder> decoder_;
    QString text_;
    qsizetype pos_ = 0;
    bool final_ = false;
    QChar separator_ = u',';
    QStringList cells_;
    qint64 rows_ = 0;
    qint64 line_ = 1;  // where the next record starts
};

}  // namespace velthorn::office
