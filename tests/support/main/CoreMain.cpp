// The entry of a test executable without widgets: a QCoreApplication, then GoogleTest.
#include "tests/support/main/ReplayNote.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("evremote"));
    QCoreApplication::setApplicationName(QStringLiteral("evremote-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::addReplayNote(argv[0]);
    return RUN_ALL_TESTS();
}
