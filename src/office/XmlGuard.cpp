/*
 * Implements the guard as a pass-through device: each read pulls bytes from the source and runs
 * them through a small state machine that follows text, tags, quoted attribute values, comments,
 * CDATA sections and processing instructions. It refuses the data once one piece grows past
 * limits::kXmlPieceBytes, or once a "<!" opens anything but a comment or CDATA section. The scan
 * state lives in members, so a piece split across two reads is still measured whole. After Fail,
 * every read returns -1 and atEnd() is true, and RaiseFailure turns the reason or the caught stop
 * exception into an exception for the caller.
 */
#include "office/XmlGuard.h"

#include <cstring>

#include "base/Error.h"
#include "office/ReadLimits.h"
#include "office/ZipReader.h"

namespace velthorn::office {

namespace {
// Bytes passed between two calls of `stop`; the count carries over from read to read, so many
// small reads still reach it.
constexpr qint64 kStopCheckEvery = 256 * 1024;
const QByteArray kComment = "--";
const QByteArray kCData = "[CDATA[";
}  // namespace

XmlGuard::XmlGuard(QIODevice& source, QString part, StopCheck stop)
    : source_(source), part_(std::move(part)), stop_(std::move(stop)) {
    // The guard opens itself, so the XML reader can be handed it directly. It is unbuffered, so
    // each of the reader's reads goes straight to readData and is scanned before it is passed on.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool XmlGuard::atEnd() const {
    // A failed guard reports its end, so the reader stops asking for more.
    return failed_ || source_.atEnd();
}

qint64 XmlGuard::Fail(const QString& reason) {
    failed_ = true;
    setErrorString(reason);
    return -1;
}

qint64 XmlGuard::readData(char* data, qint64 maxSize) {
    if (failed_) return -1;
    const qint64 got = source_.read(data, maxSize);
    if (got < 0) {
        // A failing ZipEntryDevice has its own reason, which names the entry; any other source
        // gives its own errorString.
        const auto* entry = dynamic_cast<const ZipEntryDevice*>(&source_);
        return Fail(entry && entry->failed() ? entry->errorString() : source_.errorString());
    }
    if (!Scan(data, got)) return -1;
    passed_ += got;
    sinceStopCheck_ += got;
    if (stop_ && sinceStopCheck_ >= kStopCheckEvery) {
        sinceStopCheck_ = 0;
        // The exception is kept rather than let through QXmlStreamReader: the read fails instead,
        // and RaiseFailure raises it again.
        try {
            stop_();
        } catch (...) {
            stopped_ = std::current_exception();
            return Fail(QStringLiteral("stopped"));
        }
    }
    return got;
}

void XmlGuard::RaiseFailure(const QString& prefix) const {
    if (stopped_) std::rethrow_exception(stopped_);
    throw VelthornError(prefix + errorString());
}

bool XmlGuard::Scan(const char* data, qint64 size) {
    const auto tooLong = [this] {
        Fail(QStringLiteral("%1 holds a piece of XML longer than %2 (a cell of a spreadsheet "
                            "holds at most %3 characters)")
                 .arg(part_, limits::SizeText(limits::kXmlPieceBytes),
                      limits::CountText(limits::kCellCharacters)));
        return false;
    };
    for (qint64 i = 0; i < size; ++i) {
        if (state_ == State::Text) {
            // Text runs to the next '<': found at once, however long the text.
            const void* open = std::memchr(data + i, '<', static_cast<size_t>(size - i));
            // Example: "ab<c>" in one read gives a run of 2. Then i moves onto the '<', piece_
            // restarts at 1 to count it, and the loop's ++i moves on to 'c'.
            const qint64 run = open ? static_cast<const char*>(open) - (data + i) : size - i;
            piece_ += run;
            if (piece_ > limits::kXmlPieceBytes) return tooLong();
            if (!open) return true;
            i += run;
            state_ = State::Open;
            piece_ = 1;
            continue;
        }
        const char c = data[i];
        if (++piece_ > limits::kXmlPieceBytes) return tooLong();
        switch (state_) {
            case State::Text:
                break;
            case State::Open:
                if (c == '!') {
                    state_ = State::Declaration;
                    opening_.clear();
                } else if (c == '?') {
                    state_ = State::Instruction;
                    last_[0] = last_[1] = 0;
                } else {
                    state_ = State::Tag;
                    // Stepping back lets the Tag state see this character too, so a quote right
                    // after '<' still opens a quoted value. piece_ is lowered so the character is
                    // not counted twice.
                    --i;  // the tag's first character
                    --piece_;
                }
                break;
            case State::Declaration:
                opening_ += c;
                if (opening_ == kComment) {
                    state_ = State::Comment;
                    last_[0] = last_[1] = 0;
                } else if (opening_ == kCData) {
                    state_ = State::CData;
                    last_[0] = last_[1] = 0;
                } else if (!kComment.startsWith(opening_) && !kCData.startsWith(opening_)) {
                    Fail(QStringLiteral("%1 holds a document type declaration (<!%2...), which "
                                        "no workbook has")
                             .arg(part_, QString::fromLatin1(opening_)));
                    return false;
                }
                break;
            case State::Tag:
                if (c == '"' || c == '\'') {
                    quote_ = c;
                    state_ = State::Quoted;
                } else if (c == '>') {
                    state_ = State::Text;
                    piece_ = 0;
                }
                break;
            case State::Quoted:
                if (c == quote_) state_ = State::Tag;
                break;
            case State::Comment:
            case State::CData:
            case State::Instruction: {
                const char closing = state_ == State::Comment ? '-'
                                     : state_ == State::CData ? ']'
                                                              : '?';
                // A comment ends with "-->" and CDATA with "]]>", so both earlier bytes must
                // match; an instruction ends with "?>", so only one must.
                const bool closes = c == '>' && last_[1] == closing &&
                                    (state_ == State::Instruction || last_[0] == closing);
                last_[0] = last_[1];
                last_[1] = c;
                if (closes) {
                    state_ = State::Text;
                    piece_ = 0;
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace velthorn::office
