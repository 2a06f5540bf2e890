/*
 * Reads an OLE2 compound file held whole in memory and returns the content of named streams in its
 * root directory. The constructor validates the header and gathers the sector allocation table
 * from the header's 109 slots plus any chain of DIFAT sectors. It then loads the directory, the
 * mini allocation table and the mini stream through Chain. Stream scans the directory for a name
 * and reads that entry's chain, taking it from the mini stream when the size is below the header's
 * cutoff. Sector, Entry and Chain each raise through Damaged before a read would leave its buffer,
 * so a bad file ends in a VelthornError.
 */
#include "office/xls/CompoundFile.h"

#include <QList>
#include <QtEndian>

#include "base/Error.h"

namespace velthorn::office::xls {

namespace {
const QByteArray kSignature = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
// Table values that end a chain and mark an unused sector; meeting kFreeSector while following a
// chain is treated as damage.
constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFreeSector = 0xFFFFFFFFu;
constexpr int kHeaderDifat = 109;
// Size of one directory entry; the first entry, at offset 0, supplies the mini stream's start and
// size below.
constexpr int kEntrySize = 128;

quint16 U16(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}
quint32 U32(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

[[noreturn]] void Damaged(const QString& why) {
    throw VelthornError(QStringLiteral("its compound file is damaged: ") + why);
}
}  // namespace

CompoundFile::CompoundFile(QByteArray bytes) : bytes_(std::move(bytes)) {
    // 512 bytes is one full header, so shorter input cannot hold the fields read below.
    if (bytes_.size() < 512 || !bytes_.startsWith(kSignature)) Damaged(QStringLiteral("no header"));
    const int shift = U16(bytes_, 0x1E);
    const int miniShift = U16(bytes_, 0x20);
    // Only shifts 9 and 12 pass, so sectorSize_ is 512 or 4096, and miniSectorSize_ is always 64.
    if (shift != 9 && shift != 12) Damaged(QStringLiteral("sector size 2^%1").arg(shift));
    if (miniShift != 6) Damaged(QStringLiteral("mini sector size 2^%1").arg(miniShift));
    sectorSize_ = 1 << shift;
    miniSectorSize_ = 1 << miniShift;
    const quint32 fatSectors = U32(bytes_, 0x2C);
    const quint32 firstDirectory = U32(bytes_, 0x30);
    miniCutoff_ = U32(bytes_, 0x38);
    const quint32 firstMiniFat = U32(bytes_, 0x3C);
    const quint32 miniFatSectors = U32(bytes_, 0x40);
    quint32 difat = U32(bytes_, 0x44);
    const quint32 difatSectors = U32(bytes_, 0x48);
    // Counts are checked against the file's whole sectors, so a huge count fails here instead of
    // driving the loops below; a 10,240-byte file with 512-byte sectors has 20.
    const quint64 sectors = static_cast<quint64>(bytes_.size()) / sectorSize_;
    if (fatSectors > sectors || difatSectors > sectors || miniFatSectors > sectors)
        Damaged(QStringLiteral("its tables are larger than the file"));

    // The sectors of the allocation table: 109 in the header, the rest in a chain of its own.
    QList<quint32> fatIndexes;
    for (int i = 0; i < kHeaderDifat && static_cast<quint32>(fatIndexes.size()) < fatSectors; ++i)
        fatIndexes << U32(bytes_, 0x4C + 4 * i);
    // Each DIFAT sector holds sectorSize_/4 entries, the last naming the next DIFAT sector: 512/4
    // - 1 = 127 table indexes per sector.
    const int perDifat = sectorSize_ / 4 - 1;
    for (quint32 n = 0; n < difatSectors && static_cast<quint32>(fatIndexes.size()) < fatSectors;
         ++n) {
        // Sector range-checks difat, so an end-of-chain value or a bogus link raises instead of
        // reading outside the file.
        const QByteArray sector = Sector(difat);
        for (int i = 0; i < perDifat && static_cast<quint32>(fatIndexes.size()) < fatSectors; ++i)
            fatIndexes << U32(sector, 4 * i);
        difat = U32(sector, 4 * perDifat);
    }
    if (static_cast<quint32>(fatIndexes.size()) < fatSectors)
        Damaged(QStringLiteral("its allocation table is cut short"));
    // fat_ is these sectors joined in order, so entry n of the allocation table is the 32-bit
    // value at byte 4*n.
    for (quint32 index : fatIndexes)
        fat_ += Sector(index);
    // Size 0 reads the directory chain to its end; fat_ must be complete before this call.
    directory_ = Chain(firstDirectory, 0, false);
    if (directory_.size() < kEntrySize) Damaged(QStringLiteral("it has no directory"));
    // miniFat_ and miniStream_ must both be loaded before any Chain call with mini set.
    if (miniFatSectors > 0) miniFat_ = Chain(firstMiniFat, 0, false);
    // The root entry's stream holds the mini sectors.
    const quint32 rootStart = U32(directory_, 0x74);
    const quint32 rootSize = U32(directory_, 0x78);
    if (rootStart != kEndOfChain && rootSize > 0) miniStream_ = Chain(rootStart, rootSize, false);
}

QByteArray CompoundFile::Sector(quint32 index) const {
    // The header fills the first sectorSize_ bytes, so sector 3 with 512-byte sectors starts at
    // (3+1)*512 = 2048.
    const qint64 offset = (static_cast<qint64>(index) + 1) * sectorSize_;
    if (index >= kEndOfChain - 16 || offset + sectorSize_ > bytes_.size())
        Damaged(QStringLiteral("sector %1 lies outside the file").arg(index));
    return bytes_.mid(offset, sectorSize_);
}

quint32 CompoundFile::Entry(const QByteArray& table, quint32 index) const {
    // The product is computed in 64 bits so a large index cannot wrap; a link past the table's end
    // raises.
    if (static_cast<qint64>(index) * 4 + 4 > table.size())
        Damaged(QStringLiteral("a chain leaves its table"));
    return U32(table, static_cast<qsizetype>(index) * 4);
}

QByteArray CompoundFile::Chain(quint32 start, quint64 size, bool mini) const {
    const QByteArray& table = mini ? miniFat_ : fat_;
    const int unit = mini ? miniSectorSize_ : sectorSize_;
    // A chain visits each sector once at most: more steps than sectors is a loop.
    const quint64 mostSteps = static_cast<quint64>(table.size()) / 4;
    // Size 0 means read until end-of-chain; a positive size is the stream's length and may not
    // exceed the file.
    if (size > static_cast<quint64>(bytes_.size()))
        Damaged(QStringLiteral("a stream is larger than the file"));
    QByteArray data;
    quint64 steps = 0;
    for (quint32 at = start; at != kEndOfChain; at = Entry(table, at)) {
        if (at == kFreeSector || ++steps > mostSteps) Damaged(QStringLiteral("a chain is broken"));
        if (mini) {
            // Mini sector n sits at n*64 bytes inside miniStream_, not in the file.
            const qint64 offset = static_cast<qint64>(at) * unit;
            if (offset + unit > miniStream_.size())
                Damaged(QStringLiteral("a mini sector lies outside its stream"));
            data += miniStream_.mid(offset, unit);
        } else {
            data += Sector(at);
        }
        // Stops once enough bytes are gathered, so a chain longer than the size costs no further
        // reads.
        if (size > 0 && static_cast<quint64>(data.size()) >= size) break;
    }
    if (size > 0) {
        if (static_cast<quint64>(data.size()) < size)
            Damaged(QStringLiteral("a stream is cut short"));
        // Drops the slack of the last sector: a 700-byte stream in 512-byte sectors reads 1,024
        // bytes and keeps 700.
        data.truncate(static_cast<qsizetype>(size));
    }
    return data;
}

std::optional<QByteArray> CompoundFile::Stream(const QString& name) const {
    for (qsizetype at = 0; at + kEntrySize <= directory_.size(); at += kEntrySize) {
        // The byte length includes a terminating character, so "Book" gives 10 and 10/2 - 1 = 4
        // characters; entries whose type byte is not 2 or whose length lies outside 2..64 are
        // skipped.
        const int nameBytes = U16(directory_, at + 0x40);
        const int type = static_cast<unsigned char>(directory_[at + 0x42]);
        if (type != 2 || nameBytes < 2 || nameBytes > 64) continue;
        const QString entryName = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(directory_.constData() + at), nameBytes / 2 - 1);
        if (entryName.compare(name, Qt::CaseInsensitive) != 0) continue;
        const quint32 start = U32(directory_, at + 0x74);
        const quint64 size = U32(directory_, at + 0x78);
        // An empty stream gives an empty array, which differs from nullopt for a missing entry.
        if (size == 0) return QByteArray();
        // With the default cutoff of 4096, a 4,000-byte stream is read in 64-byte mini sectors.
        return Chain(start, size, size < miniCutoff_);
    }
    return std::nullopt;
}

}  // namespace velthorn::office::xls
