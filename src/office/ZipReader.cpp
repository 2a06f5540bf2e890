/*
 * Reads a ZIP package in two stages. The constructor searches backward from the end of the file
 * for the end record and follows it, through the ZIP64 records when its fields hold all-ones
 * markers, to the central directory. It parses every directory entry into entries_ and refuses
 * names that repeat. Open checks one entry against the size, packing-ratio and whole-workbook
 * limits, adds its size to unpacked_ so the total spans every Open and ReadAll on this reader, and
 * returns a ZipEntryDevice. That device opens the file again, skips the local header, and yields
 * the data raw or inflated from 64 KiB input chunks, checking length and CRC-32 against the
 * directory.
 */
#include "office/ZipReader.h"

#include <zlib.h>

#include <QSet>
#include <QtEndian>
#include <algorithm>

#include "base/Error.h"
#include "office/ReadLimits.h"

namespace velthorn::office {

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64EndOfDirectory = 0x06064b50;
constexpr quint32 kZip64Locator = 0x07064b50;
// The fixed part of the end record. Its comment follows it and has a 16-bit length, so the record
// starts within the last 22 + 65535 bytes of the file.
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kLongestComment = 0xFFFF;
// Compressed bytes read from the file each time the inflater is refilled.
constexpr qint64 kInputBufferSize = 64 * 1024;

// ZIP fields are little-endian; each helper reads one field from a byte pointer.
quint16 U16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 U32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}
quint64 U64(const char* p) {
    return qFromLittleEndian<quint64>(p);
}

// Part names as the package rules compare them: ASCII letters in either case.
QString NameKey(const QString& name) {
    // Only A to Z are folded, so "XL/Workbook.xml" and "xl/workbook.xml" match, while non-ASCII
    // letters must match exactly.
    QString key = name;
    for (QChar& c : key) {
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return key;
}

[[noreturn]] void Damaged(const QString& path, const QString& why) {
    throw VelthornError(
        QStringLiteral("%1 is not a readable ZIP file (an .xlsx workbook is one): %2")
            .arg(path, why));
}

QByteArray ReadAt(QFile& file, qint64 offset, qint64 size) {
    // An empty array is the only sign of failure. A range outside the file, a failed seek and a
    // short read all give one, so callers check isEmpty() or the size.
    if (offset < 0 || size < 0 || offset + size > file.size() || !file.seek(offset)) return {};
    QByteArray data = file.read(size);
    return data.size() == size ? data : QByteArray();
}

// The sizes and offset that did not fit in 32 bits are in the ZIP64 extra field, in this order.
void ApplyZip64Extra(ZipEntry& entry, const char* extra, qsizetype length) {
    // The extra field is a series of blocks: a 2-byte id, a 2-byte length, then the data. Id 1 is
    // the ZIP64 block.
    for (qsizetype at = 0; at + 4 <= length;) {
        const quint16 id = U16(extra + at);
        const quint16 size = U16(extra + at + 2);
        const char* field = extra + at + 4;
        // Clamped to the extra field, so a block length larger than what is left cannot lead the
        // reads past it.
        const char* end = field + std::min<qsizetype>(size, length - at - 4);
        if (id == 0x0001) {
            const auto take = [&field, end](quint64& value) {
                // Only a field whose 32-bit value is all ones has a 64-bit value in the block, and
                // the values present keep this order. If only compressedSize is marked, the first
                // 8 bytes go to it.
                if (value != 0xFFFFFFFFu || field + 8 > end) return;
                value = U64(field);
                field += 8;
            };
            take(entry.size);
            take(entry.compressedSize);
            take(entry.localHeaderOffset);
            return;
        }
        at += 4 + size;
    }
}

}  // namespace

ZipReader::ZipReader(QString path) : path_(std::move(path)) {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        throw VelthornError(QStringLiteral("cannot read %1: %2").arg(path_, file.errorString()));
    }
    // The end record is the last thing in the file, followed only by a comment.
    const qint64 tail = std::min(file.size(), kEndRecordSize + kLongestComment);
    const QByteArray end = ReadAt(file, file.size() - tail, tail);
    // The search starts where a whole 22-byte record still fits and moves toward the front, so the
    // signature nearest the end of the file is taken.
    qsizetype at = end.size() - kEndRecordSize;
    while (at >= 0 && U32(end.constData() + at) != kEndOfDirectory)
        --at;
    if (at < 0) Damaged(path_, QStringLiteral("it has no central directory (cut short?)"));
    const char* record = end.constData() + at;
    // The end record's total entry count, directory size and directory offset sit at bytes 10, 12
    // and 16.
    quint64 count = U16(record + 10);
    quint64 directorySize = U32(record + 12);
    quint64 directoryOffset = U32(record + 16);
    const qint64 recordOffset = file.size() - tail + at;
    // An all-ones value means the real one is in the ZIP64 end record. That record is found
    // through the 20-byte locator lying just before this record, whose bytes 8 to 15 give the
    // ZIP64 record's offset.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
        const QByteArray locator = ReadAt(file, recordOffset - 20, 20);
        if (locator.isEmpty() || U32(locator.constData()) != kZip64Locator)
            Damaged(path_, QStringLiteral("its ZIP64 directory locator is missing"));
        const QByteArray end64 =
            ReadAt(file, static_cast<qint64>(U64(locator.constData() + 8)), 56);
        if (end64.isEmpty() || U32(end64.constData()) != kZip64EndOfDirectory)
            Damaged(path_, QStringLiteral("its ZIP64 end record is missing"));
        // In the 56-byte ZIP64 end record, the entry count, directory size and directory offset
        // are 64-bit fields at bytes 32, 40 and 48.
        count = U64(end64.constData() + 32);
        directorySize = U64(end64.constData() + 40);
        directoryOffset = U64(end64.constData() + 48);
    }
    // The directory must end before the end record starts.
    if (directoryOffset + directorySize > static_cast<quint64>(recordOffset))
        Damaged(path_, QStringLiteral("its central directory lies outside the file"));
    // These limits are checked before the directory is read, so the memory it takes stays within
    // kZipDirectoryBytes.
    if (count > static_cast<quint64>(limits::kZipEntries) ||
        directorySize > static_cast<quint64>(limits::kZipDirectoryBytes)) {
        throw VelthornError(QStringLiteral("%1 cannot be read: it holds more than %2 entries or "
                                           "a directory larger than %3, which no workbook does")
                                .arg(path_, limits::CountText(limits::kZipEntries),
                                     limits::SizeText(limits::kZipDirectoryBytes)));
    }
    const QByteArray directory =
        ReadAt(file, static_cast<qint64>(directoryOffset), static_cast<qint64>(directorySize));
    if (directory.size() != static_cast<qsizetype>(directorySize))
        Damaged(path_, QStringLiteral("its central directory cannot be read"));
    const char* p = directory.constData();
    const char* const last = p + directory.size();
    // Each central header is 46 fixed bytes followed by the name, the extra field and the comment.
    // The loop reads `count` headers, checking that each fits in what is left of the directory
    // before reading it.
    for (quint64 i = 0; i < count; ++i) {
        if (last - p < 46 || U32(p) != kCentralHeader)
            Damaged(path_,
                    QStringLiteral("entry %1 of its central directory is damaged").arg(i + 1));
        ZipEntry entry;
        // Byte offsets within the central header: flags 8, method 10, CRC 16, sizes 20 and 24,
        // lengths 28 to 32, local header offset 42.
        entry.flags = U16(p + 8);
        entry.method = U16(p + 10);
        entry.crc = U32(p + 16);
        entry.compressedSize = U32(p + 20);
        entry.size = U32(p + 24);
        const quint16 nameLength = U16(p + 28);
        const quint16 extraLength = U16(p + 30);
        const quint16 commentLength = U16(p + 32);
        entry.localHeaderOffset = U32(p + 42);
        if (last - p < 46 + nameLength + extraLength + commentLength)
            Damaged(path_,
                    QStringLiteral("entry %1 of its central directory is cut short").arg(i + 1));
        // Bit 11: the name is UTF-8; otherwise the old DOS code page, ASCII in workbooks.
        const QByteArrayView name(p + 46, nameLength);
        entry.name = (entry.flags & 0x0800) ? QString::fromUtf8(name) : QString::fromLatin1(name);
        // Applied after the 32-bit values are stored, since the ZIP64 block holds only the fields
        // whose stored values carry the marker.
        ApplyZip64Extra(entry, p + 46 + nameLength, extraLength);
        entries_.push_back(entry);
        p += 46 + nameLength + extraLength + commentLength;
    }
    // Spreadsheet programs differ on which of two entries of one name they read (the first, the
    // last): what one of them shows could then differ from what goes into the list.
    QSet<QString> names;
    // Names are compared through their folded keys, so "a.xml" and "A.XML" count as one name.
    for (const ZipEntry& entry : entries_) {
        const QString key = NameKey(entry.name);
        if (names.contains(key)) {
            throw VelthornError(QStringLiteral("%1 cannot be read: it holds two parts named %2, "
                                               "and programs differ on which of them is the "
                                               "workbook's; save it again from a spreadsheet "
                                               "program")
                                    .arg(path_, entry.name));
        }
        names.insert(key);
    }
}

const ZipEntry* ZipReader::Find(const QString& name) const {
    const QString key = NameKey(name);
    for (const ZipEntry& entry : entries_) {
        // A linear search; after the constructor's check at most one entry can match.
        if (NameKey(entry.name) == key) return &entry;
    }
    return nullptr;
}

std::unique_ptr<ZipEntryDevice> ZipReader::Open(const QString& name, qint64 mostBytes,
                                                const QString& what) {
    const ZipEntry* entry = Find(name);
    // The message names the missing part, as in "it has no xl/workbook.xml".
    if (!entry) Damaged(path_, QStringLiteral("it has no %1").arg(name));
    const auto refuse = [&](const QString& why) {
        throw VelthornError(
            QStringLiteral("%1 is refused: %2 %3; no workbook of a price list comes near it")
                .arg(path_, entry->name, why));
    };
    if (entry->size > static_cast<quint64>(mostBytes)) {
        refuse(QStringLiteral("unpacks to %1, more than the %2 %3 may have")
                   .arg(limits::SizeText(static_cast<qint64>(entry->size)),
                        limits::SizeText(mostBytes), what));
    }
    // The ratio is checked only for entries above kRatioFromBytes, so small parts that pack well
    // pass. The divisor is at least 1, so a compressed size of 0 does not divide by zero. Example:
    // 100 MiB unpacked from 100 KiB is a ratio of 1024.
    if (entry->size > static_cast<quint64>(limits::kRatioFromBytes) &&
        entry->size / std::max<quint64>(entry->compressedSize, 1) >
            static_cast<quint64>(limits::kPackingRatio)) {
        refuse(QStringLiteral("unpacks to %1 from %2, more than %3 times its packed size")
                   .arg(limits::SizeText(static_cast<qint64>(entry->size)),
                        limits::SizeText(static_cast<qint64>(entry->compressedSize)),
                        limits::CountText(limits::kPackingRatio)));
    }
    // unpacked_ holds the directory sizes of the entries opened before this one.
    if (unpacked_ + static_cast<qint64>(entry->size) > limits::kWorkbookBytes) {
        refuse(QStringLiteral("with the parts read before it unpacks to more than the %1 a "
                              "workbook may have")
                   .arg(limits::SizeText(limits::kWorkbookBytes)));
    }
    // The size is counted before the password and method checks below, so an entry refused by them
    // still adds to the total.
    unpacked_ += static_cast<qint64>(entry->size);
    // Flag bit 0 marks an encrypted entry.
    if (entry->flags & 0x0001) {
        throw VelthornError(
            QStringLiteral("%1 is protected by a password; save it again without one").arg(path_));
    }
    if (entry->method != 0 && entry->method != 8) {
        Damaged(path_, QStringLiteral("%1 is compressed with method %2, which is not read here")
                           .arg(name)
                           .arg(entry->method));
    }
    auto device = std::make_unique<ZipEntryDevice>(path_, *entry);
    // The device's constructor leaves it closed, with errorString set, when the file, the local
    // header or zlib fails.
    if (!device->isOpen()) Damaged(path_, device->errorString());
    return device;
}

QByteArray ZipReader::ReadAll(const QString& name, qint64 mostBytes, const QString& what) {
    const std::unique_ptr<ZipEntryDevice> device = Open(name, mostBytes, what);
    // readAll stops at a failed read and returns what it has so far, so the failure is checked
    // apart from the data.
    QByteArray data = device->readAll();
    if (device->failed()) Damaged(path_, device->errorString());
    return data;
}

// Ends the zlib stream when the device goes. ready is set only after inflateInit2 succeeds, so
// inflateEnd runs only on a stream that was started.
struct ZipEntryDevice::Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

ZipEntryDevice::ZipEntryDevice(const QString& path, const ZipEntry& entry)
    : entry_(entry), file_(path), compressedLeft_(entry.compressedSize) {
    if (!file_.open(QIODevice::ReadOnly)) {
        setErrorString(file_.errorString());
        return;
    }
    const QByteArray header = ReadAt(file_, static_cast<qint64>(entry.localHeaderOffset), 30);
    if (header.isEmpty() || U32(header.constData()) != kLocalHeader) {
        setErrorString(QStringLiteral("the header of %1 is damaged").arg(entry.name));
        return;
    }
    // The local header's name and extra lengths, at bytes 26 and 28, can differ from the
    // directory's, so the data offset comes from the local header: its 30 fixed bytes plus both
    // lengths.
    const qint64 dataOffset = static_cast<qint64>(entry.localHeaderOffset) + 30 +
                              U16(header.constData() + 26) + U16(header.constData() + 28);
    if (static_cast<quint64>(dataOffset) + entry.compressedSize >
            static_cast<quint64>(file_.size()) ||
        !file_.seek(dataOffset)) {
        setErrorString(QStringLiteral("%1 is cut short").arg(entry.name));
        return;
    }
    if (entry.method == 8) {
        inflater_ = std::make_unique<Inflater>();
        // Raw deflate: a ZIP entry carries no zlib header.
        if (inflateInit2(&inflater_->stream, -MAX_WBITS) != Z_OK) {
            setErrorString(QStringLiteral("zlib could not start"));
            return;
        }
        inflater_->ready = true;
    }
    // crc32 with a null buffer gives the starting value for the running checksum.
    crc_ = static_cast<quint32>(crc32(0, nullptr, 0));
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ZipEntryDevice::~ZipEntryDevice() = default;

bool ZipEntryDevice::atEnd() const {
    // Both a finished entry and a failed one report their end.
    return finished_ || failed_;
}

qint64 ZipEntryDevice::Fail(const QString& reason) {
    failed_ = true;
    setErrorString(QStringLiteral("%1 is damaged: %2").arg(entry_.name, reason));
    return -1;
}

bool ZipEntryDevice::FillInput() {
    // input_ must stay alive while zlib reads from it. It is refilled only once avail_in is 0, so
    // zlib no longer points into the old data.
    const qint64 want = static_cast<qint64>(std::min<quint64>(compressedLeft_, kInputBufferSize));
    input_ = file_.read(want);
    if (input_.size() != want) return false;
    compressedLeft_ -= static_cast<quint64>(want);
    inflater_->stream.next_in = reinterpret_cast<Bytef*>(input_.data());
    inflater_->stream.avail_in = static_cast<uInt>(input_.size());
    return true;
}

qint64 ZipEntryDevice::readData(char* data, qint64 maxSize) {
    if (failed_) return -1;
    if (finished_ || maxSize <= 0) return 0;
    qint64 produced = 0;
    // A stored entry is copied straight from the file; its remaining compressed bytes are also its
    // remaining output.
    if (!inflater_) {
        const qint64 want = static_cast<qint64>(std::min<quint64>(compressedLeft_, maxSize));
        produced = file_.read(data, want);
        if (produced != want) return Fail(QStringLiteral("the file is cut short"));
        compressedLeft_ -= static_cast<quint64>(produced);
        finished_ = compressedLeft_ == 0;
    } else {
        z_stream& stream = inflater_->stream;
        stream.next_out = reinterpret_cast<Bytef*>(data);
        // avail_out is an unsigned int in zlib, so a single read asks for at most 1 GiB.
        stream.avail_out = static_cast<uInt>(std::min<qint64>(maxSize, 1 << 30));
        const uInt room = stream.avail_out;
        // A sequential device gives something on every read until its end.
        while (stream.avail_out == room && !finished_) {
            if (stream.avail_in == 0) {
                // All compressed bytes were given to zlib and the stream has still not ended.
                if (compressedLeft_ == 0) return Fail(QStringLiteral("its data ends early"));
                if (!FillInput()) return Fail(QStringLiteral("the file is cut short"));
            }
            // inflate can take input without giving output. The loop refills and repeats until
            // some output comes or the stream ends.
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                finished_ = true;
            } else if (status != Z_OK) {
                return Fail(
                    QString::fromLatin1(stream.msg ? stream.msg : "data that does not inflate"));
            }
        }
        produced = room - stream.avail_out;
    }
    // The checksum runs over each read's output in turn, so at the end it covers the whole entry.
    crc_ = static_cast<quint32>(
        crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(produced)));
    produced_ += static_cast<quint64>(produced);
    // Failing as soon as the output passes the directory size keeps an entry from unpacking beyond
    // the size Open checked.
    if (produced_ > entry_.size)
        return Fail(QStringLiteral("it is longer than its directory says"));
    if (finished_) {
        // At the end, the length and the checksum must both equal the directory's.
        if (produced_ != entry_.size)
            return Fail(QStringLiteral("it is shorter than its directory says"));
        if (crc_ != entry_.crc) return Fail(QStringLiteral("its checksum does not match"));
    }
    return produced;
}

}  // namespace velthorn::office
