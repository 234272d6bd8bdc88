// The yardstick of the startup benchmark: a minimal Qt Widgets program that opens a window of the
// phone's size (320×568 points), renders it at two pixels per point once it is laid out, writes
// the PNG (with the phone's light compression) and exits. Usage: startup_baseline FILE
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QWidget>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(320, 568);
    auto* label = new QLabel(QStringLiteral("evremote"), &window);
    label->setGeometry(0, 260, 320, 48);
    label->setAlignment(Qt::AlignCenter);
    window.show();
    const QString file = QString::fromLocal8Bit(argv[1]);
    int status = 0;
    QMetaObject::invokeMethod(
        &app,
        [&] {
            QCoreApplication::sendPostedEvents();
            QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            window.render(&image);
            status = image.convertToFormat(QImage::Format_RGB32).save(file, "PNG", 80) ? 0 : 1;
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    const int loop = app.exec();
    return status ? status : loop;
}
