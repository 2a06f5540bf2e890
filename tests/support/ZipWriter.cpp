/*
 * Builds a ZIP archive front to back on a device. Add and AddRepeated each produce the entry's
 * stored bytes and its CRC-32 over the uncompressed data. AddEntry writes a local header followed
 * by those bytes and remembers the entry's sizes and offset. Finish writes the central directory
 * from the remembered entries, then the end record, after which Add throws. offset_ counts every
 * byte sent through Write and gives each header its offset, so all output must pass through Write.
 */
#include "support/ZipWriter.h"

#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <limits>

#include "base/Error.h"

namespace velthorn::test {

namespace {

// ZIP fields are little-endian; Put16 and Put32 append them in that byte order whatever the host's
// order.
void Put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void Put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// 1980-01-01 00:00, the earliest time a ZIP entry can carry.
constexpr quint16 kDosTime = 0;
// A DOS date holds years since 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in bits
// 0 to 4; year 0, month 1 and day 1 give 33, which is 1 January 1980.
constexpr quint16 kDosDate = (0 << 9) | (1 << 5) | 1;
// Version 2.0: deflate; bit 11 of the flags: the names are UTF-8.
constexpr quint16 kVersion = 20;
constexpr quint16 kUtf8Names = 0x0800;

QByteArray Deflate(const QByteArray& data) {
    z_stream stream{};
    // Negative window bits make raw deflate with no zlib header or trailer, which is what ZIP
    // method 8 holds; the CRC is computed separately.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw VelthornError(QStringLiteral("zlib could not start"));
    }
    // deflateBound is the most the output can need, so a single Z_FINISH call has to complete the
    // stream; any other status throws after the stream is released.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))),
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw VelthornError(QStringLiteral("zlib could not compress"));
    return out;
}

}  // namespace

ZipWriter::ZipWriter(QIODevice& out) : out_(out) {}

void ZipWriter::Write(const QByteArray& bytes) {
    // A short write throws with the device's error, and offset_ advances only after a full write.
    if (out_.write(bytes) != bytes.size()) {
        throw VelthornError(
            QStringLiteral("cannot write the ZIP file: %1").arg(out_.errorString()));
    }
    offset_ += static_cast<quint64>(bytes.size());
}

void ZipWriter::Add(const QString& name, const QByteArray& data, Method method) {
    if (finished_) throw VelthornError(QStringLiteral("the ZIP file is finished already"));
    // Small files only: no ZIP64 records are written.
    if (data.size() >= std::numeric_limits<qint32>::max() ||
        offset_ >= static_cast<quint64>(std::numeric_limits<qint32>::max())) {
        throw VelthornError(QStringLiteral("%1 is too large for this ZIP writer").arg(name));
    }
    const QByteArray stored = method == Method::Deflated ? Deflate(data) : data;
    // The CRC covers the original bytes, not the deflated ones, because readers check it after
    // inflating.
    const auto crc = static_cast<quint32>(crc32(crc32(0, nullptr, 0),
                                                reinterpret_cast<const Bytef*>(data.constData()),
                                                static_cast<uInt>(data.size())));
    AddEntry(name, method == Method::Deflated ? 8 : 0, crc, stored,
             static_cast<quint32>(data.size()));
}

void ZipWriter::AddRepeated(const QString& name, const QByteArray& head, const QByteArray& piece,
                            qint64 times, const QByteArray& tail) {
    // For example, a head of 100 bytes, a 10-byte piece 100,000,000 times over and a 100-byte tail
    // give 1,000,000,200, which fits.
    const qint64 size = head.size() + piece.size() * times + tail.size();
    if (size >= std::numeric_limits<quint32>::max())
        throw VelthornError(QStringLiteral("%1 is too large for this ZIP writer").arg(name));
    z_stream stream{};
    // The fastest level: a bomb only needs to pack well, not best.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw VelthornError(QStringLiteral("zlib could not start"));
    QByteArray stored;
    uLong crc = crc32(0, nullptr, 0);
    char buffer[1 << 16];
    // feed updates the CRC over the raw bytes, then drains deflate's output in 64 KiB pieces for
    // as long as the buffer fills up; when finishing, it also keeps going while input is left.
    const auto feed = [&](const QByteArray& bytes, int flush) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData()),
                    static_cast<uInt>(bytes.size()));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            stored.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    };
    feed(head, Z_NO_FLUSH);
    // The piece is fed in blocks of a few megabytes.
    const qint64 perBlock = std::max<qint64>(1, (4 << 20) / std::max<qsizetype>(piece.size(), 1));
    const QByteArray block = piece.repeated(static_cast<qsizetype>(std::min(perBlock, times)));
    qint64 left = times;
    // When times is below perBlock the loop is skipped and every piece goes in with the remainder,
    // which may be empty.
    while (left >= perBlock && perBlock <= times) {
        feed(block, Z_NO_FLUSH);
        left -= perBlock;
    }
    feed(piece.repeated(static_cast<qsizetype>(left)), Z_NO_FLUSH);
    // Only the tail is fed with Z_FINISH, which ends the deflate stream.
    feed(tail, Z_FINISH);
    deflateEnd(&stream);
    AddEntry(name, 8, static_cast<quint32>(crc), stored, static_cast<quint32>(size));
}

void ZipWriter::AddEntry(const QString& name, quint16 method, quint32 crc, const QByteArray& stored,
                         quint32 size) {
    Written entry;
    entry.name = name.toUtf8();
    entry.method = method;
    entry.crc = crc;
    entry.compressedSize = static_cast<quint32>(stored.size());
    entry.size = size;
    // The offset is taken before the header is written, because the entry starts at that header.
    entry.offset = static_cast<quint32>(offset_);
    QByteArray header;
    Put32(header, 0x04034b50);
    Put16(header, kVersion);
    Put16(header, kUtf8Names);
    Put16(header, entry.method);
    Put16(header, kDosTime);
    Put16(header, kDosDate);
    Put32(header, entry.crc);
    Put32(header, entry.compressedSize);
    Put32(header, entry.size);
    Put16(header, static_cast<quint16>(entry.name.size()));
    Put16(header, 0);
    header += entry.name;
    Write(header);
    Write(stored);
    written_.push_back(entry);
}

// A second call does nothing, so the directory is written once.
void ZipWriter::Finish() {
    if (finished_) return;
    const quint64 directoryOffset = offset_;
    QByteArray directory;
    for (const Written& entry : written_) {
        Put32(directory, 0x02014b50);
        Put16(directory, kVersion);
        Put16(directory, kVersion);
        Put16(directory, kUtf8Names);
        Put16(directory, entry.method);
        Put16(directory, kDosTime);
        Put16(directory, kDosDate);
        Put32(directory, entry.crc);
        Put32(directory, entry.compressedSize);
        Put32(directory, entry.size);
        Put16(directory, static_cast<quint16>(entry.name.size()));
        Put16(directory, 0);  // extra field
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, entry.offset);
        directory += entry.name;
    }
    // The size is taken before the end record is appended, so it covers only the central entries.
    const auto directorySize = static_cast<quint32>(directory.size());
    Put32(directory, 0x06054b50);
    // Disk numbers are zero: the archive is a single disk, so both entry counts below are the
    // same.
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, static_cast<quint16>(written_.size()));
    Put16(directory, static_cast<quint16>(written_.size()));
    Put32(directory, directorySize);
    Put32(directory, static_cast<quint32>(directoryOffset));
    Put16(directory, 0);
    Write(directory);
    finished_ = true;
}

}  // namespace velthorn::test
