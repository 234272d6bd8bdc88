// The entry of a test executable with widgets: a QApplication on the offscreen platform, then
// GoogleTest.
#include "tests/support/main/ReplayNote.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("evremote"));
    QCoreApplication::setApplicationName(QStringLiteral("evremote-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::addReplayNote(argv[0]);
    return RUN_ALL_TESTS();
}
