// A process that logs while it ends, for the log routing's test. It routes its log to the file
// named by its one argument, logs from main and again, after main has returned, from the
// destructors of two static objects: one made after the routing, whose lines reach the file, and
// one made before it, whose lines come once the log has closed and go to standard error. Each
// destructor logs through Qt's handler, as UTF-8 and a masked password, as the stores and the
// service do.

#include "phone/LogRouting.h"

#include "kit/foundation/Log.h"

#include <QCoreApplication>
#include <QString>

namespace {

struct LastWords {
    const char* text;
    ~LastWords() {
        qCInfo(lcApp) << text;
        kit::logLine(lcApp(), QtWarningMsg, text);
        qCInfo(lcApp).noquote() << kit::maskPasswords(QStringLiteral("userPassword=hunter2 ") +
                                                      QString::fromUtf8(text));
    }
};

} // namespace

int main(int argc, char** argv) {
    static const LastWords beforeTheLog{"after the log closed"};
    if (argc != 2 || !routeLogToFile(QString::fromLocal8Bit(argv[1])))
        return 2;
    static const LastWords afterTheLog{"from a destructor"};
    QCoreApplication app(argc, argv);
    qCInfo(lcApp) << "main returns";
    return 0;
}
