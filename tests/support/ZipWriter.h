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
    // The central directory; nothing may be added after it.
    void Finish();

  private:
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
