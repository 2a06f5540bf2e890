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
    // cut short has none).
    explicit ZipReader(QString path);

    const std::vector<ZipEntry>& entries() const { return entries_; }
    const ZipEntry* Find(const QString& name) const;
    // The entry's content, opened for reading; raises when the entry is not there or its header
    // cannot be read.
    std::unique_ptr<ZipEntryDevice> Open(const QString& name) const;
    // A whole small entry (a workbook's parts besides its sheets).
    QByteArray ReadAll(const QString& name) const;

    const QString& path() const { return path_; }

  private:
    QString path_;
    std::vector<ZipEntry> entries_;
};

}  // namespace velthorn::office
