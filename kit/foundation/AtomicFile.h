#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kit {

// Small files of the data folder that only their owner may read (preferences, secrets). Ours
// rather than QSaveFile: a write also synchronises the folder after its rename, so the new name
// survives a power cut, and the file is 0600 whatever the umask or the mode of the file before.
namespace ownerfile {

// Writes data to path through a temporary file in the same folder (mode 0600), flushed to disk
// and renamed over path, so a reader sees the previous file or the new one, never a part. False
// when it failed; the previous file is then left as it was. A missing folder is made private
// (see makePrivateFolder).
bool writeAtomically(const QString& path, const QByteArray& data);

// Makes folder private to its owner (mode 0700): creates it with its parents, or takes group and
// other access from an existing folder of ours. False when it is missing and cannot be made.
bool makePrivateFolder(const QString& folder);

// Removes the temporaries that writes of path left when they were interrupted (a crash, a kill
// before the rename): they can hold older data, passwords included. To be called when the file
// is opened, before the process writes it.
void removeTemporaries(const QString& path);

// The whole file; nothing when it cannot be read. A missing file is not an error: exists is
// set false and the result is an empty array.
std::optional<QByteArray> read(const QString& path, bool* exists = nullptr);

// Moves an unreadable file aside as "<name>.corrupt-<yyyyMMddHHmmss>" (clock time), with a
// counter when that name is taken. Gives the new path, or an empty text when the move failed.
QString moveAside(const QString& path);

// Test seam: while set, every write stops after this many bytes and fails, as a full disk or a
// crash in the middle of writing would. Negative: writes run normally.
void setWriteLimitForTesting(qint64 bytes);

} // namespace ownerfile

} // namespace kit
