#include "kit/foundation/AtomicFile.h"

#include "kit/foundation/Clock.h"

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

qint64 g_writeLimit = -1;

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

bool ensureFolder(const QString& folder) {
    QDir dir(folder);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // A folder we create for our own data is private to its owner.
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return true;
}

} // namespace

void setWriteLimitForTesting(qint64 bytes) {
    g_writeLimit = bytes;
}

bool writeAtomically(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
    if (!ensureFolder(info.absolutePath()))
        return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = target + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data()); // created with mode 0600
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);

    bool ok;
    if (g_writeLimit >= 0 && g_writeLimit < data.size()) {
        writeAll(fd, data.constData(), g_writeLimit);
        ok = false;
    } else {
        ok = writeAll(fd, data.constData(), data.size());
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY);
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
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return {};
    return aside;
}

} // namespace kit::ownerfile
