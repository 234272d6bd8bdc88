#include "phone/LogRouting.h"

#include "kit/foundation/Clock.h"

#include <QFile>

#include <cstdio>
#include <memory>

namespace {

// Written from the main thread; Qt's own threads log rarely, and a line is written whole with
// one call, so no lock is taken.
std::unique_ptr<QFile>& logFile() {
    static std::unique_ptr<QFile> file;
    return file;
}

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toUtf8();
    if (auto& file = logFile()) {
        const QByteArray line = kit::Clock::current()
                                    .now()
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                    .toUtf8() +
                                ' ' + levelName(type) + ' ' +
                                (context.category ? context.category : "default") + ": " + text +
                                '\n';
        file->write(line);
        file->flush();
    }
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", text.constData());
}

} // namespace

bool routeLogToFile(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    logFile() = std::move(file);
    qInstallMessageHandler(writeLine);
    return true;
}
