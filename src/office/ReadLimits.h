#pragma once
// The limits a supplier's file is read within. No real price list comes near them (Excel's
// largest sheet of a price list, 1,048,576 rows, passes), while every file made to exhaust or
// stall a reader (a ZIP bomb, a cell of hundreds of megabytes, millions of empty elements, an
// endless record) meets one within seconds and a few hundred megabytes: it is then refused with a
// message that names the limit.
#include <QString>
#include <QtGlobal>

namespace velthorn::office::limits {

inline constexpr qint64 kMiB = 1024 * 1024;

// One cell: Excel's own limit. A longer cell cannot come from a spreadsheet program.
inline constexpr qsizetype kCellCharacters = 32767;
// One row (or CSV record), all its cells together.
inline constexpr qsizetype kRowCharacters = 1024 * 1024;
// Excel's largest sheet.
inline constexpr qint64 kRows = 1048576;

// The ZIP container: its directory, and each part read, unpacked.
inline constexpr qint64 kZipEntries = 100000;
inline constexpr qint64 kZipDirectoryBytes = 64 * kMiB;
inline constexpr qint64 kSheetBytes = 2048 * kMiB;
inline constexpr qint64 kSharedStringsBytes = 1024 * kMiB;
inline constexpr qint64 kStylesBytes = 64 * kMiB;
inline constexpr qint64 kSmallPartBytes = 16 * kMiB;  // the workbook, relationships
// Every part read, together.
inline constexpr qint64 kWorkbookBytes = 2048 * kMiB;
// A part larger than this may not unpack to more than kPackingRatio times its packed size: XML
// packs about ten to one; only data made to be unpacked packs a hundred to one and more.
inline constexpr qint64 kRatioFromBytes = 16 * kMiB;
inline constexpr qint64 kPackingRatio = 100;

// XML: one piece of markup or of text between two pieces of markup. A cell's text, escaped,
// stays far below it.
inline constexpr qint64 kXmlPieceBytes = 1 * kMiB;
// Elements of a sheet that carry no value (empty cells, empty rows, anything else), and
// elements outside the strings of the shared strings.
inline constexpr qint64 kIdleElements = 32 * 1024 * 1024;
// The shared strings: how many, and their characters together.
inline constexpr qint64 kSharedStrings = 16 * 1024 * 1024;
inline constexpr qint64 kSharedStringCharacters = 64 * 1024 * 1024;
// The pieces (elements) one shared string is made of: rich text runs and their formatting.
inline constexpr qint64 kStringElements = 4096;
// Cell formats of the styles, and one number format's code (Excel's own limit).
inline constexpr qint64 kCellFormats = 1024 * 1024;
inline constexpr qsizetype kNumberFormatCharacters = 255;

// "1 MiB", "2,048 MiB", "512 bytes": a size as messages give it (MiB rounded).
QString SizeText(qint64 bytes);
// "32,767": a count as messages give it.
QString CountText(qint64 count);

}  // namespace velthorn::office::limits
