// store_writer FOLDER FIRST: the child of the crash-consistency test. Opens the preferences and
// the secret store of FOLDER as a start of the application does and prints "ready"; then, for
// k = FIRST + 1, FIRST + 2, ..., stores k in both stores, synchronises them, and prints k once
// both are on disk. It runs until it is killed.
#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretStore.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

// One write per line, unbuffered: every line printed before a kill reaches the parent.
bool report(const QByteArray& line) {
    return ::write(STDOUT_FILENO, line.constData(), size_t(line.size())) == line.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    bool ok = false;
    const qint64 first = QByteArray(argv[2]).toLongLong(&ok);
    if (!ok)
        return 2;
    kit::Preferences::setDataDirectory(QString::fromLocal8Bit(argv[1]));
    kit::SecretStore::reset(kit::SecretStore::Backend::File);
    auto& preferences = kit::Preferences::standard();
    auto& secrets = kit::SecretStore::shared();
    if (!report("ready\n"))
        return 1;
    const QString padding(4096, QLatin1Char('x')); // a file of a few pages, not one write
    for (qint64 k = first + 1;; ++k) {
        preferences.setObject(k, QStringLiteral("counter"));
        preferences.setObject(padding + QString::number(k), QStringLiteral("padding"));
        if (!preferences.synchronize())
            return 1;
        secrets.write(QStringLiteral("password"), QStringLiteral("pw-%1").arg(k));
        if (!report(QByteArray::number(k) + '\n'))
            return 1;
    }
}
