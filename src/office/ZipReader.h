#pragma once
// A ZIP file as a workbook package needs it: the central directory read once, and one entry at a
// time streamed through zlib, so that a sheet of any size is read in a few buffers of memory.
#include <QFile>
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

namespace velthorn::office {

struct ZipEntry {
    QString name;
    quint16 method = 0;  // 0 stored, 8 deflated
    quint16 flags = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint64 localHeaderOffset = 0;
};

// The bytes every ZIP file starts with (a local file header).
inline constexpr char kZipSignature[] = "PK\x03\x04";

// One entry's content as a read-only sequential device. Data that does not inflate, or whose length
// or checksum differ from the directory, make its reads fail: failed() is then true and
// errorString() says why.
class ZipEntryDevice : public QIODevice {
  public:
    ZipEntryDevice(const QString& path, const ZipEntry& entry);
    ~ZipEntryDevice() override;
    bool isSequential() const override { return true; }
    bool atEnd() const override;
    bool failed() const { return failed_; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    struct Inflater;
    qint64 Fail(const QString& reason);
    bool FillInput();
    ZipEntry entry_;
    QFile file_;
    std::unique_ptr<Inflater> inflater_;
    QByteArray input_;
    quint64 compressedLeft_ = 0;
    quint64 produced_ = 0;
    quint32 crc_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};

class ZipReader {
  public:
    // Reads the central directory; raises, naming the file, when it is missing or damaged (a file
    // cut short has none), holds more entries than a workbook could, or holds two entries of one
    // name (readers would not agree which of them is the part: the file is refused instead).
    explicit ZipReader(QString path);

    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The entry of that name; names of parts are compared as the package rules compare them,
    // ASCII letters in either case.
    const ZipEntry* Find(const QString& name) const;
    // The entry's content, opened for reading; raises when the entry is not there, its header
    // cannot be read, or it unpacks to more than `mostBytes`, to far more than it packs to (see
    // ReadLimits.h), or with the parts opened before to more than a workbook may.
    // `what` names the part's kind in messages ("a sheet").
    std::unique_ptr<ZipEntryDevice> Open(const QString& name, qint64 mostBytes,
                                         const QString& what);
    // A whole small entry, within the same limits.
    QByteArray ReadAll(const QString& name, qint64 mostBytes, const QString& what);

    const QString& path() const { return path_; }

  private:
    QString path_;
    std::vector<ZipEntry> entries_;
    qint64 unpacked_ = 0;  // what the parts opened so far unpack to
};

}  // namespace velthorn::office
