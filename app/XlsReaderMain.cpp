// velthorn-xls-reader FILE SHEET: the reader process of Excel 97-2003 workbooks (not for
// operators: the program starts it, see office/XlsReader.h). It runs with bounds on its memory
// and time, so that a damaged file it cannot cope with ends it alone, soon.
#include <sys/resource.h>

#include <QString>
#include <cstdio>
#include <exception>

#include "base/Error.h"
#include "office/xls/SheetDump.h"

namespace {
void Limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}
}  // namespace

int main(int argc, char** argv) {
    Limit(RLIMIT_AS, rlim_t{1} << 30);  // an .xls workbook holds at most 65,536 rows of 256 cells
    Limit(RLIMIT_CPU, 120);
    Limit(RLIMIT_CORE, 0);
    if (argc != 3) {
        std::fputs("velthorn-xls-reader FILE SHEET (started by velthorn)\n", stderr);
        return 64;
    }
    try {
        velthorn::office::xls::DumpSheet(
            QString::fromLocal8Bit(argv[1]), QString::fromUtf8(argv[2]),
            [](const QByteArray& bytes) {
                if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
                    static_cast<size_t>(bytes.size()))
                    std::exit(1);
            });
        std::fflush(stdout);
        return 0;
    } catch (const velthorn::VelthornError& error) {
        std::fprintf(stderr, "velthorn-xls-reader: %s\n", error.message().toUtf8().constData());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velthorn-xls-reader: %s cannot be read: %s\n", argv[1], error.what());
    }
    return 1;
}
