/*
 * Writes small owner-only files through a 0600 temporary in the same folder, which is synced,
 * renamed over the target, and followed by a sync of the folder. removeTemporaries finds what
 * interrupted writes left by the same suffix writeAtomically uses, so the two must keep it alike.
 * read tells a missing file from an unreadable one, and moveAside renames an unreadable one out of
 * the way. setWriteLimitForTesting sets a process-wide limit that each later write checks.
 */
#include "kit/foundation/AtomicFile.h"

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit::ownerfile {

namespace {

// Negative means no limit; only setWriteLimitForTesting changes it.
qint64 g_writeLimit = -1;

// Loops because write may take fewer bytes than asked, and retries a call broken by a signal
// (EINTR); any other error fails.
bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

constexpr char kTemporarySuffix[] = ".tmp-XXXXXX"; // mkstemp's pattern

} // namespace

bool makePrivateFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        if (!QDir().mkpath(folder))
            return false;
        // Only the last folder is set to 0700; parents made by mkpath keep their default mode.
        return ::chmod(name.constData(), 0700) == 0;
    }
    // An existing folder is changed only when the process owns it; a failed change is logged, and
    // the folder still counts as usable.
    if ((info.st_mode & 0777) != 0700 && info.st_uid == ::geteuid()) {
        if (::chmod(name.constData(), 0700) == 0)
            qCInfo(lcKit).noquote() << "data folder" << folder << "made private to its owner";
        else
            qCWarning(lcKit).noquote() << "data folder" << folder << "cannot be made private";
    }
    return true;
}

void removeTemporaries(const QString& path) {
    const QFileInfo info(path);
    // prefix is the name plus the suffix without its six X's, and length counts the whole name:
    // for prefs.json, names of 21 characters starting with prefs.json.tmp-.
    const QString prefix = info.fileName() + QLatin1String(kTemporarySuffix).chopped(6);
    const qsizetype length = info.fileName().size() + qsizetype(sizeof kTemporarySuffix) - 1;
    const QDir folder = info.absoluteDir();
    const auto entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.size() != length || !entry.startsWith(prefix))
            continue;
        if (QFile::remove(folder.filePath(entry)))
            qCInfo(lcKit).noquote() << "removed" << entry << "left by an interrupted write";
        else
            qCWarning(lcKit).noquote()
                << "cannot remove" << entry << "left by an interrupted write";
    }
}

void setWriteLimitForTesting(qint64 bytes) {
    g_writeLimit = bytes;
}

bool writeAtomically(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
    if (!QFileInfo::exists(info.absolutePath()) && !makePrivateFolder(info.absolutePath()))
        return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = target + kTemporarySuffix;
    // mkstemp fills in the XXXXXX of temp in place with a unique part.
    const int fd = ::mkstemp(temp.data()); // created with mode 0600
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);

    bool ok;
    // Under the test limit only the first bytes are written and the write counts as failed, so the
    // cleanup below runs as for a real failure.
    if (g_writeLimit >= 0 && g_writeLimit < data.size()) {
        writeAll(fd, data.constData(), g_writeLimit);
        ok = false;
    } else {
        ok = writeAll(fd, data.constData(), data.size());
    }
    ok = ok && ::fsync(fd) == 0;
    // close runs even when writing or fsync failed, and its result joins the others.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.constData(), target.constData()) == 0;
    // On any failure the temporary is removed and the previous file is left as it was.
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY);
    // A folder that cannot be opened or synced does not fail the write, which is already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::optional<QByteArray> read(const QString& path, bool* exists) {
    QFile file(path);
    const bool present = file.exists();
    if (exists)
        *exists = present;
    // A missing file gives an empty array, not nothing; exists tells it apart from an empty file.
    if (!present)
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

QString moveAside(const QString& path) {
    const QString stamp = Clock::current().now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = path + QStringLiteral(".corrupt-") + stamp;
    // A taken name gets -1, -2 and so on after the stamp, tried until one is free.
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return {};
    return aside;
}

} // namespace kit::ownerfile
