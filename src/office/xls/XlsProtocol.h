#pragma once
// How the .xls reader process hands a sheet's rows to the program: a binary stream on its
// standard output, checked by the receiving side as data from a damaged file would be.
//   header   "VXLS1\n"
//   row      'R', row number (u32, from 1), cell count (u16), then per cell:
//            column (u16, from 0), kind (u8, CellKind), length (u32), the text in UTF-8
//   end      'E'
// A failure is a message on standard error and exit status 1.
#include <QByteArray>
#include <QtEndian>

#include "office/SheetRows.h"

namespace velthorn::office::xls {

inline const QByteArray kProtocolHeader = QByteArrayLiteral("VXLS1\n");
inline constexpr char kRowTag = 'R';
inline constexpr char kEndTag = 'E';
// BIFF8's own bounds: 65,536 rows of 256 columns.
inline constexpr quint32 kMostRows = 65536;
inline constexpr quint16 kMostColumns = 256;

template <class T>
void Append(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// The row's non-empty cells, as the stream carries them.
inline QByteArray EncodeRow(const SheetRow& row) {
    QByteArray out;
    out += kRowTag;
    Append<quint32>(out, static_cast<quint32>(row.number));
    quint16 count = 0;
    for (const SheetCell& cell : row.cells) {
        if (!cell.text.isEmpty() || cell.kind != CellKind::Text) ++count;
    }
    Append<quint16>(out, count);
    for (size_t column = 0; column < row.cells.size(); ++column) {
        const SheetCell& cell = row.cells[column];
        if (cell.text.isEmpty() && cell.kind == CellKind::Text) continue;
        const QByteArray text = cell.text.toUtf8();
        Append<quint16>(out, static_cast<quint16>(column));
        out += static_cast<char>(cell.kind);
        Append<quint32>(out, static_cast<quint32>(text.size()));
        out += text;
    }
    return out;
}

}  // namespace velthorn::office::xls
