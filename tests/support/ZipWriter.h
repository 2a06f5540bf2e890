#pragma once
// A ZIP file written in one go, for the tests: the workbooks a test needs byte by byte (damaged,
// made to exhaust a reader) and small sound ones; each entry's
// data is given whole, stored or deflated, with its checksum; times are left at the format's
// earliest date so that the same content always gives the same bytes.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

namespace velthorn::test {

class ZipWriter {
  public:
    // Writes to the device, which must be open for writing.
    explicit ZipWriter(QIODevice& out);

    enum class Method { Stored, Deflated };
    // Raises when the device refuses the bytes.
    void Add(const QString& name, const QByteArray& data, Method method = Method::Deflated);
    // An entry of `head`, then `piece` `times` over, then `tail`, deflated as it is made (a
    // gigabyte of XML packs into a megabyte or so, and is never held whole). The sizes stay
    // below 4 GiB.
    void AddRepeated(const QString& name, const QByteArray& head, const QByteArray& piece,
                     qint64 times, const QByteArray& tail);
    // The central directory; nothing may be added after it.
    void Finish();

  private:
    void AddEntry(const QString& name, quint16 method, quint32 crc, const QByteArray& stored,
                  quint32 size);
    struct Written {
        QByteArray name;
        quint16 method;
        quint32 crc;
        quint32 compressedSize;
        quint32 size;
        quint32 offset;
    };
    void Write(const QByteArray& bytes);
    QIODevice& out_;
    std::vector<Written> written_;
    quint64 offset_ = 0;
    bool finished_ = false;
};

}  // namespace velthorn::test
