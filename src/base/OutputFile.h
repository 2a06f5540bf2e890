#pragma once
// Files the program writes never harm files it did not mean to write. An output path is checked
// before any database is opened, and an output is written to a new file beside its target and put
// in place by a rename only when it is complete: an interrupted or failed write leaves no half
// file under the real name, and a link planted at the name is never followed.
#include <QList>
#include <QSaveFile>
#include <QString>
#include <memory>

namespace velthorn {

// A path given to a command, with what it is for ("the trace (--trace)").
struct GivenPath {
    QString role;
    QString path;
    // The command itself decides what existing file the output may replace (--out replaces an
    // earlier price list only, the Access copy nothing at all); no other output ever replaces a
    // database.
    bool targetCheckedByCommand = false;
};

// What is wrong with the outputs, or empty when nothing is: an output may not be, through any
// link, the same file as an input (or a file SQLite keeps beside one, -wal, -shm, -journal, under
// the name given or the input's real name), as a file the program keeps for itself (`kept`: its
// lock files) or as another output; it may not be anything but a plain file (a link, a folder, a
// device) nor, unless its command checks that itself, an existing database; and its folder must
// exist.
QString CheckOutputs(const QList<GivenPath>& inputs, const QList<GivenPath>& outputs,
                     const QList<GivenPath>& kept = {});

// The same checks for one path about to be written.
QString CheckOutput(const GivenPath& output);

class OutputFile {
  public:
    // ownerOnly: readable and writable by its owner alone (a trace names a shop's settings).
    explicit OutputFile(QString path, bool ownerOnly = false);
    ~OutputFile();  // discarded unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Raises, naming the file, when it cannot be written.
    void Open();
    // Where the content is written. A write that fails or falls short (a full disk) is
    // remembered: the file is then never put in place.
    QIODevice& device();
    // Puts the complete file in place; raises with the reason when any write failed (a full
    // disk) or the rename does, leaving nothing under the real name.
    void Commit();
    const QString& path() const { return path_; }

  private:
    class CheckedWrites;
    QString path_;
    bool ownerOnly_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<CheckedWrites> writes_;
};

}  // namespace velthorn
