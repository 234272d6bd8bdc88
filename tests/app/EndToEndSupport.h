#pragma once

// Helpers of the end-to-end sessions in this folder: the phone's scripts run on the main window
// in this process, their files found beside the login session's script (EVREMOTE_LOGIN_SCRIPT,
// an absolute path, so the sessions may change the working folder).

#include "tests/support/ScriptedServer.h"

#include "phone/ScriptRunner.h"

#include "kit/ui/Window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace testing_support {

// tests/app/scripts/<name>.
inline QString endToEndScriptPath(const char* name) {
    return QFileInfo(QStringLiteral(EVREMOTE_LOGIN_SCRIPT))
        .dir()
        .filePath(QString::fromLatin1(name));
}

// Runs the script on the main window with a watchdog; the status and the message of its end
// (0 and an empty text when every step passed).
inline std::pair<int, QString> runEndToEndScript(const char* name) {
    using namespace std::chrono_literals;
    QFile file(endToEndScriptPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {1, QStringLiteral("cannot read ") + file.fileName()};
    QString error;
    auto steps = ScriptRunner::parse(QString::fromUtf8(file.readAll()), file.fileName(), &error);
    if (!steps)
        return {1, error};
    ScriptRunner runner(kit::Window::main(), std::move(*steps), file.fileName());
    std::optional<std::pair<int, QString>> result;
    runner.start([&](int status, const QString& message) { result.emplace(status, message); });
    if (!pumpUntil([&] { return result.has_value(); }, 90s))
        return {1, QStringLiteral("the script did not end")};
    return *result;
}

} // namespace testing_support
