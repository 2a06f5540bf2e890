#include "office/CsvReader.h"

#include <map>

#include "base/Error.h"

namespace velthorn::office {

namespace {
// The separator is told from this many records at most.
constexpr int kSampleRecords = 50;
// ... read from at most this many characters.
constexpr qsizetype kSampleCharacters = 256 * 1024;
}  // namespace

Split SplitRecord(QStringView text, qsizetype& pos, QChar separator, bool final,
                  QStringList& cells) {
    cells.clear();
    const qsizetype size = text.size();
    qsizetype i = pos;
    if (i >= size) return final ? Split::End : Split::NeedMore;
    QString cell;
    bool inQuotes = false;
    bool quoted = false;  // the cell began with a quote
    const auto finish = [&](qsizetype next) {
        cells << cell;
        pos = next;
        return Split::Record;
    };
    while (i < size) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != u'"') {
                cell += c;
                ++i;
            } else if (i + 1 < size) {
                if (text[i + 1] == u'"') {
                    cell += c;
                    i += 2;
                } else {
                    inQuotes = false;
                    ++i;
                }
            } else if (!final) {
                return Split::NeedMore;  // a quote that may be the first of ""
            } else {
                inQuotes = false;
                ++i;
            }
        } else if (c == separator) {
            cells << cell;
            cell.clear();
            quoted = false;
            ++i;
        } else if (c == u'\n') {
            return finish(i + 1);
        } else if (c == u'\r') {
            if (i + 1 < size) return finish(text[i + 1] == u'\n' ? i + 2 : i + 1);
            if (!final) return Split::NeedMore;  // a line feed may follow
            return finish(i + 1);
        } else if (c == u'"' && cell.isEmpty() && !quoted) {
            inQuotes = true;
            quoted = true;
            ++i;
        } else {
            // Text after a closing quote, or a quote inside an unquoted cell, is kept as it is.
            cell += c;
            ++i;
        }
    }
    if (inQuotes) return final ? Split::OpenQuote : Split::NeedMore;
    if (!final) return Split::NeedMore;
    return finish(size);
}

QChar DetectSeparator(QStringView sample, bool final) {
    QChar best = u',';
    int bestRecords = 0;
    qsizetype bestCells = 0;
    QStringList cells;
    for (QChar separator : {QChar(u'\t'), QChar(u';'), QChar(u',')}) {
        std::map<qsizetype, int> records;  // by cells, how many records have that many
        qsizetype pos = 0;
        for (int n = 0; n < kSampleRecords; ++n) {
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

CsvReader::CsvReader(const QString& path, std::optional<TextEncoding> encoding)
    : path_(path), file_(path) {
    if (!file_.open(QIODevice::ReadOnly)) {
        throw VelthornError(QStringLiteral("cannot read %1: %2").arg(path, file_.errorString()));
    }
    decoder_ = std::make_unique<TextDecoder>(file_, encoding, path);
    while (!final_ && text_.size() < kSampleCharacters && text_.count(u'\n') < kSampleRecords) {
        Fill();
    }
    separator_ = DetectSeparator(text_, final_);
}

CsvReader::~CsvReader() = default;

bool CsvReader::Fill() {
    QString more;
    if (!decoder_->Read(more)) {
        final_ = true;
        return false;
    }
    text_ = pos_ == 0 ? text_ + more : text_.mid(pos_) + more;
    pos_ = 0;
    return true;
}

bool CsvReader::Next(SheetRow& row) {
    while (true) {
        const qsizetype start = pos_;
        switch (SplitRecord(text_, pos_, separator_, final_, cells_)) {
            case Split::Record:
                row.number = ++rows_;
                row.cells.resize(static_cast<size_t>(cells_.size()));
                for (qsizetype i = 0; i < cells_.size(); ++i)
                    row.cells[static_cast<size_t>(i)] = {cells_[i], false};
                line_ += QStringView(text_).mid(start, pos_ - start).count(u'\n');
                return true;
            case Split::NeedMore:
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
