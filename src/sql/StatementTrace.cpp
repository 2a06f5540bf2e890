#include "sql/StatementTrace.h"

#include <QTextStream>
#include <memory>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "sql/ConnectionKinds.h"

namespace velthorn::sql {

namespace {
struct TraceState {
    std::unique_ptr<OutputFile> file;
    std::unique_ptr<QTextStream> stream;
    StatementTrace::Recorder recorder;
};
TraceState& State() {
    static TraceState state;
    return state;
}
}  // namespace

bool StatementTrace::Active() {
    return State().stream || State().recorder;
}

void StatementTrace::Statement(const QString& connection, const QString& text) {
    TraceState& state = State();
    if (state.recorder) state.recorder(true, connection, text);
    if (state.stream) *state.stream << "/* " << connection << " */ " << text << ";\n";
}

void StatementTrace::Event(const QString& connection, const QString& text) {
    TraceState& state = State();
    const QString masked = MaskPasswords(text);
    if (state.recorder) state.recorder(false, connection, masked);
    if (state.stream) *state.stream << "-- " << connection << ": " << masked << "\n";
}

void StatementTrace::SetFile(const QString& path) {
    TraceState& state = State();
    state.stream.reset();
    state.file.reset();  // a trace not finished is discarded
    if (path.isEmpty()) return;
    // Created for the owner alone: the trace names the shop's parts and connection settings.
    auto file = std::make_unique<OutputFile>(path, true);
    file->Open();
    state.stream = std::make_unique<QTextStream>(&file->device());
    state.stream->setEncoding(QStringConverter::Utf8);
    state.file = std::move(file);
}

void StatementTrace::Finish() {
    TraceState& state = State();
    if (!state.stream) return;
    state.stream->flush();
    state.stream.reset();
    // A write that failed on the way (a full disk) fails here: the trace is discarded whole
    // rather than put in place cut off.
    std::unique_ptr<OutputFile> file = std::move(state.file);
    file->Commit();
}

void StatementTrace::SetRecorder(Recorder recorder) {
    State().recorder = std::move(recorder);
}

}  // namespace velthorn::sql
