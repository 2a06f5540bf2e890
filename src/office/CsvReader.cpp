/*
 * Streams records of delimited text. The constructor decodes a sample, picks the separator from it
 * and keeps it as the first text to split. Next feeds each buffer to one CsvSplitter, which
 * carries a half-read record across buffers, and calls Fill to replace the buffer whenever the
 * splitter needs more. DetectSeparator uses the same splitting on the sample alone through
 * SplitRecord. Length limits are checked after every split, so an endless cell is refused while it
 * grows, and line_ advances by each record's line breaks so messages name where a record began.
 */
#include "office/CsvReader.h"

#include <map>

#include "base/Error.h"
#include "office/ReadLimits.h"

namespace velthorn::office {

namespace {
// The separator is told from this many records at most.
constexpr int kSampleRecords = 50;
// ... read from at most this many characters.
constexpr qsizetype kSampleCharacters = 256 * 1024;
}  // namespace

void CsvSplitter::EndCell() {
    cells_ << cell_;
    cell_.clear();
    // quoted_ is reset so that the next cell may again open with a quote.
    quoted_ = false;
}

Split CsvSplitter::EndRecord(QStringList& cells) {
    // The last cell is always pushed, so "a,b\n" gives two cells and an empty line gives one empty
    // cell.
    cells_ << cell_;
    cells.swap(cells_);
    cells_.clear();
    cell_.clear();
    // Every per-record flag is cleared so the next record starts fresh, and the record's line
    // count moves to lastRecordLines_ for the reader.
    inQuotes_ = quoted_ = pendingQuote_ = pendingReturn_ = started_ = false;
    recordCharacters_ = 0;
    lastRecordLines_ = recordLines_;
    recordLines_ = 0;
    return Split::Record;
}

Split CsvSplitter::Next(QStringView text, qsizetype& pos, bool final, QStringList& cells) {
    const qsizetype size = text.size();
    qsizetype i = pos;
    // What the last piece left undecided.
    if (pendingQuote_) {
        if (i < size) {
            pendingQuote_ = false;
            if (text[i] == u'"') {
                cell_ += u'"';
                ++i;
                ++recordCharacters_;
            } else {
                inQuotes_ = false;
            }
        } else if (final) {
            pendingQuote_ = inQuotes_ = false;
        } else {
            pos = i;
            return Split::NeedMore;
        }
    }
    // A carriage return ended the last piece, and its line was already counted. A line feed now is
    // consumed with it, so a CRLF split across pieces ends one record, not two.
    if (pendingReturn_) {
        if (i < size) {
            if (text[i] == u'\n') ++i;
            pos = i;
            return EndRecord(cells);
        }
        if (!final) {
            pos = i;
            return Split::NeedMore;
        }
        pos = i;
        return EndRecord(cells);
    }
    // An empty piece before any character of a record gives End when final, so a file ending in a
    // line break yields no extra empty record.
    if (i >= size && !started_) {
        pos = i;
        return final ? Split::End : Split::NeedMore;
    }
    started_ = true;
    while (i < size) {
        const QChar c = text[i];
        // Every character counts toward the record, separators and quotes included.
        ++recordCharacters_;
        if (inQuotes_) {
            if (c != u'"') {
                if (c == u'\n') ++recordLines_;
                cell_ += c;
                ++i;
            } else if (i + 1 < size) {
                // Inside quotes, "" adds one quote to the cell, and both of its characters are
                // counted.
                if (text[i + 1] == u'"') {
                    cell_ += c;
                    ++recordCharacters_;
                    i += 2;
                } else {
                    inQuotes_ = false;
                    ++i;
                }
            } else if (!final) {
                pendingQuote_ = true;  // a quote that may be the first of ""
                pos = i + 1;
                return Split::NeedMore;
            } else {
                inQuotes_ = false;
                ++i;
            }
        } else if (c == separator_) {
            EndCell();
            ++i;
        } else if (c == u'\n') {
            ++recordLines_;
            pos = i + 1;
            return EndRecord(cells);
        } else if (c == u'\r') {
            ++recordLines_;
            if (i + 1 < size) {
                pos = text[i + 1] == u'\n' ? i + 2 : i + 1;
                return EndRecord(cells);
            }
            pos = i + 1;
            if (!final) {
                pendingReturn_ = true;  // a line feed may follow
                return Split::NeedMore;
            }
            return EndRecord(cells);
        } else if (c == u'"' && cell_.isEmpty() && !quoted_) {
            inQuotes_ = true;
            quoted_ = true;
            ++i;
        } else {
            // Text after a closing quote, or a quote inside an unquoted cell, is kept as it is.
            cell_ += c;
            ++i;
        }
    }
    pos = i;
    // Final text that ends inside quotes is an error, and no partial record is given.
    if (inQuotes_) return final ? Split::OpenQuote : Split::NeedMore;
    if (!final) return Split::NeedMore;
    // Final text without a closing line break still ends its last record.
    return EndRecord(cells);
}

Split SplitRecord(QStringView text, qsizetype& pos, QChar separator, bool final,
                  QStringList& cells) {
    // A fresh splitter keeps no state from an earlier call, so only whole records of `text` come
    // out. On NeedMore or OpenQuote `pos` stays put, so the caller can try again with more text.
    CsvSplitter splitter(separator);
    qsizetype at = pos;
    cells.clear();
    const Split split = splitter.Next(text, at, final, cells);
    if (split == Split::Record || split == Split::End) pos = at;
    return split;
}

QChar DetectSeparator(QStringView sample, bool final) {
    QChar best = u',';
    int bestRecords = 0;
    qsizetype bestCells = 0;
    QStringList cells;
    // For each candidate the records are tallied by their number of cells, one-cell records left
    // out. A tie on both count and cells keeps the earlier candidate, tab before semicolon before
    // comma: ten lines of "a;b,c" split into two by both, so semicolon wins.
    for (QChar separator : {QChar(u'\t'), QChar(u';'), QChar(u',')}) {
        std::map<qsizetype, int> records;  // by cells, how many records have that many
        qsizetype pos = 0;
        for (int n = 0; n < kSampleRecords; ++n) {
            // Splitting stops at the first non-Record, so a non-final sample's cut-off last line
            // is not counted.
            if (SplitRecord(sample, pos, separator, final, cells) != Split::Record) break;
            if (cells.size() >= 2) ++records[cells.size()];
        }
        for (const auto& [cellCount, count] : records) {
            if (count > bestRecords || (count == bestRecords && cellCount > bestCells)) {
                best = separator;
                bestRecords = count;
                bestCells = cellCount;
            }
        }
    }
    return best;
}

CsvReader::CsvReader(const QString& path, std::optional<TextEncoding> encoding, StopCheck stop)
    : path_(path), file_(path), stop_(std::move(stop)) {
    if (!file_.open(QIODevice::ReadOnly)) {
        throw VelthornError(QStringLiteral("cannot read %1: %2").arg(path, file_.errorString()));
    }
    decoder_ = std::make_unique<TextDecoder>(file_, encoding, path, stop_);
    // The sample the separator is told from is kept, and split again as the file's first text.
    while (!final_ && text_.size() < kSampleCharacters && text_.count(u'\n') < kSampleRecords) {
        QString more;
        if (!decoder_->Read(more)) {
            final_ = true;
            break;
        }
        text_ += more;
    }
    // The sample stays in text_ with pos_ at 0, so the first records are split again from it.
    separator_ = DetectSeparator(text_, final_);
    splitter_ = std::make_unique<CsvSplitter>(separator_);
}

CsvReader::~CsvReader() = default;

void CsvReader::Refuse(const QString& why) const {
    throw VelthornError(
        QStringLiteral("%1 is refused: %2; no price list comes near it").arg(path_, why));
}

bool CsvReader::Fill() {
    // stop_, when set, is called before each read.
    if (stop_) stop_();
    QString more;
    if (!decoder_->Read(more)) {
        final_ = true;
        text_.clear();
        pos_ = 0;
        return false;
    }
    // The buffer is replaced, not appended to: the splitter already holds the unfinished record,
    // so the text before pos_ is no longer needed.
    text_ = std::move(more);
    pos_ = 0;
    return true;
}

bool CsvReader::Next(SheetRow& row) {
    while (true) {
        const Split split = splitter_->Next(text_, pos_, final_, cells_);
        // Checked even on NeedMore, so a cell growing across pieces is caught as soon as it passes
        // 32767 characters.
        if (splitter_->cellCharacters() > limits::kCellCharacters) {
            if (splitter_->inQuotes()) {
                throw VelthornError(
                    QStringLiteral("%1: the quoted cell opened on line %2 is not closed within %3 "
                                   "characters, the most a spreadsheet's cell holds")
                        .arg(path_)
                        .arg(line_)
                        .arg(limits::CountText(limits::kCellCharacters)));
            }
            Refuse(QStringLiteral("the record that begins on line %1 has a cell of more than %2 "
                                  "characters, a spreadsheet's limit")
                       .arg(line_)
                       .arg(limits::CountText(limits::kCellCharacters)));
        }
        // Counts separators as well as cells, from the splitter's running total.
        if (splitter_->recordCharacters() > limits::kRowCharacters) {
            Refuse(QStringLiteral("the record that begins on line %1 is longer than %2 characters")
                       .arg(line_)
                       .arg(limits::CountText(limits::kRowCharacters)));
        }
        switch (split) {
            case Split::Record: {
                // Rows are numbered from 1 in the order they are given.
                row.number = ++rows_;
                row.cells.resize(static_cast<size_t>(cells_.size()));
                qsizetype characters = 0;
                for (qsizetype i = 0; i < cells_.size(); ++i) {
                    // The splitter measures only the cell in progress, so cells finished within
                    // the same piece are checked here.
                    if (cells_[i].size() > limits::kCellCharacters) {
                        Refuse(QStringLiteral("line %1 has a cell of more than %2 characters, a "
                                              "spreadsheet's limit")
                                   .arg(line_)
                                   .arg(limits::CountText(limits::kCellCharacters)));
                    }
                    characters += cells_[i].size();
                    row.cells[static_cast<size_t>(i)] = {cells_[i], CellKind::Text};
                }
                if (characters > limits::kRowCharacters) {
                    Refuse(QStringLiteral("the record on line %1 is longer than %2 characters")
                               .arg(line_)
                               .arg(limits::CountText(limits::kRowCharacters)));
                }
                // line_ moves only after the record is checked, so any message above names the
                // line where it began.
                line_ += splitter_->lastRecordLines();
                return true;
            }
            case Split::NeedMore:
                // The result is not needed: at the end final_ is set, and the next split gives the
                // last record or End.
                Fill();
                break;
            case Split::End:
                return false;
            case Split::OpenQuote:
                throw VelthornError(QStringLiteral("%1: the quoted cell opened on line %2 is never "
                                                   "closed")
                                        .arg(path_)
                                        .arg(line_));
        }
    }
}

}  // namespace velthorn::office
