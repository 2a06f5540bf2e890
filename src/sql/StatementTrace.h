#pragma once
// Every statement and connection event passes through here, so that tests can compare statement
// sequences and support can read what a run sent (--trace FILE). Passwords are masked before
// anything is recorded.
#include <QString>
#include <functional>

namespace velthorn::sql {

class StatementTrace {
  public:
    // A statement sent on the named connection ("cnData", "cnPriceList").
    static void Statement(const QString& connection, const QString& text);
    // A connection event: a property set, an open or close, a transaction boundary.
    static void Event(const QString& connection, const QString& text);

    // Writes the trace to a file readable by its owner only, put in place whole by Finish();
    // an empty path stops it. Raises when the file cannot be written.
    static void SetFile(const QString& path);
    // Puts the trace file in place with everything traced so far; raises when it cannot be
    // written (a full disk).
    static void Finish();

    // Tests record statements and events in memory; pass nullptr to stop.
    using Recorder =
        std::function<void(bool isStatement, const QString& connection, const QString& text)>;
    static void SetRecorder(Recorder recorder);

    static bool Active();
};

}  // namespace velthorn::sql
