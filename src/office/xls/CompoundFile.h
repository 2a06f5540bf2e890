#pragma once
// The streams of an OLE2 compound file (the container of an Excel 97-2003 workbook), read with
// every offset and chain checked: a damaged file gives an error, never a read outside the file
// or a chain that loops.
#include <QByteArray>
#include <QString>
#include <optional>

namespace velthorn::office::xls {

class CompoundFile {
  public:
    // The whole file's bytes. Raises when it is no compound file or its header is damaged.
    explicit CompoundFile(QByteArray bytes);

    // The content of the stream of that name (case ignored) in the root storage, or nothing
    // when there is none. Raises on a damaged chain.
    std::optional<QByteArray> Stream(const QString& name) const;

  private:
    quint32 Entry(const QByteArray& table, quint32 index) const;
    // The sectors of a chain, joined; `mini`: of the mini stream.
    QByteArray Chain(quint32 start, quint64 size, bool mini) const;
    QByteArray Sector(quint32 index) const;

    QByteArray bytes_;
    int sectorSize_ = 512;
    int miniSectorSize_ = 64;
    quint32 miniCutoff_ = 4096;
    QByteArray fat_;      // the sector allocation table, 32-bit entries
    QByteArray miniFat_;  // the mini sector allocation table
    QByteArray directory_;
    QByteArray miniStream_;
};

}  // namespace velthorn::office::xls
