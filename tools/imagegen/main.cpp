// Draws every image of the application at two pixels per point, writes the animated climate
// picture, the resource list and a contact sheet for review.
//
// usage: imagegen RESOURCES_DIR [CONTACT_SHEET.png]

#include "Drawings.h"
#include "GifWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr qreal kScale = 2;
const QString kGifName = "climate_flas.gif";

bool writePng(const QImage& image, const QString& path) {
    QImageWriter writer(path, "png");
    writer.setQuality(0); // smallest file
    return writer.write(image);
}

// Decodes the GIF with Qt's own reader and compares every frame with what was encoded.
bool gifRoundTrips(const QByteArray& bytes, const QList<GifWriter::Frame>& frames) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "gif");
    if (reader.imageCount() != frames.size() || reader.loopCount() != -1)
        return false;
    for (const GifWriter::Frame& frame : frames) {
        const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = frame.image.convertToFormat(QImage::Format_ARGB32);
        if (decoded.size() != expected.size())
            return false;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb want = expected.pixel(x, y);
                const QRgb got = decoded.pixel(x, y);
                const bool clear = qAlpha(want) < GifWriter::kAlphaThreshold;
                if (clear ? qAlpha(got) != 0 : (got != (want | 0xff000000u)))
                    return false;
            }
    }
    return true;
}

QString qrcText(const QStringList& names) {
    QString text;
    QTextStream out(&text);
    out << "<!DOCTYPE RCC>\n<!-- Written by tools/imagegen; do not edit. -->\n"
        << "<RCC version=\"1.0\">\n    <qresource prefix=\"/images\">\n";
    for (const QString& name : names)
        out << "        <file alias=\"" << name << "\">images/" << name << "</file>\n";
    out << "    </qresource>\n</RCC>\n";
    return text;
}

// Every image on a light and on a dark ground, its name and size below, then the GIF's
// frames and the dashboard put together.
QImage contactSheet(const QList<ImageSpec>& images, const QList<GifWriter::Frame>& frames) {
    constexpr int kColumns = 5;
    constexpr int kCellW = 250;
    constexpr int kCellH = 150;
    constexpr int kHalf = 110;
    const QImage dashboard = renderDashboardPreview(kScale);
    const int rows = int((images.size() + kColumns - 1) / kColumns);
    const int height = rows * kCellH + 120 + dashboard.height() + 20;
    QImage sheet(kColumns * kCellW, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(QFont("WenQuanYi Micro Hei", 9));
    for (int i = 0; i < images.size(); ++i) {
        const QPoint cell((i % kColumns) * kCellW, (i / kColumns) * kCellH);
        const QImage image = renderImage(images[i], kScale);
        for (int half = 0; half < 2; ++half) {
            const QRect ground(cell.x() + 10 + half * (kHalf + 5), cell.y() + 8, kHalf, kHalf);
            p.fillRect(ground, half == 0 ? Palette::background : QColor(0x11, 0x11, 0x11));
            QSize fit = image.size();
            if (fit.width() > kHalf - 6 || fit.height() > kHalf - 6)
                fit.scale(kHalf - 6, kHalf - 6, Qt::KeepAspectRatio);
            p.drawImage(QRect(ground.center() - QPoint(fit.width() / 2, fit.height() / 2), fit),
                        image);
        }
        p.setPen(Palette::ink);
        p.drawText(QRect(cell.x() + 4, cell.y() + kHalf + 10, kCellW - 8, 30), Qt::AlignCenter,
                   QString("%1  %2×%3 pt")
                       .arg(images[i].name)
                       .arg(images[i].points.width())
                       .arg(images[i].points.height()));
    }
    int y = rows * kCellH + 10;
    p.drawText(QPoint(10, y + 12), kGifName + " frames (shown ×3):");
    for (int i = 0; i < frames.size(); ++i) {
        const QRect ground(10 + i * 106, y + 20, 100, 100);
        p.fillRect(ground, Palette::background);
        p.drawImage(ground.adjusted(2, 2, -2, -2), frames[i].image);
    }
    y += 120;
    p.drawImage(QPoint(10, y), dashboard);
    p.end();
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: imagegen RESOURCES_DIR [CONTACT_SHEET.png]\n");
        return 2;
    }
    const QDir resources(args[1]);
    const QString imagesDir = resources.filePath("images");
    if (!QDir().mkpath(imagesDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(imagesDir));
        return 1;
    }

    QTextStream out(stdout);
    const QList<ImageSpec> images = allImages();
    QStringList names;
    for (const ImageSpec& spec : images) {
        const QImage image = renderImage(spec, kScale);
        if (!writePng(image, QDir(imagesDir).filePath(spec.name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(spec.name));
            return 1;
        }
        names << spec.name;
        out << "| " << spec.name << " | " << spec.points.width() << "×" << spec.points.height()
            << " | " << image.width() << "×" << image.height() << " | " << spec.use << " |\n";
    }

    const QList<GifWriter::Frame> frames = climateFanFrames();
    const QByteArray gif = GifWriter::encode(frames);
    if (gif.isEmpty() || !gifRoundTrips(gif, frames)) {
        std::fprintf(stderr, "the GIF encoder failed its round trip\n");
        return 1;
    }
    QFile gifFile(QDir(imagesDir).filePath(kGifName));
    if (!gifFile.open(QIODevice::WriteOnly) || gifFile.write(gif) != gif.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(kGifName));
        return 1;
    }
    gifFile.close();
    names << kGifName;
    out << "| " << kGifName << " | " << kClimateGifPixels / 2 << "×" << kClimateGifPixels / 2
        << " | " << kClimateGifPixels << "×" << kClimateGifPixels << ", " << frames.size()
        << " frames, looping | dashboard (shown at 16×16) and climate screen (fitted into 53×44)"
        << " animated climate picture (imageView) |\n";

    QFile qrc(resources.filePath("resources.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text) ||
        qrc.write(qrcText(names).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write resources.qrc\n");
        return 1;
    }
    qrc.close();
    out << "wrote " << names.size() << " files and resources.qrc\n";

    if (args.size() > 2) {
        if (!contactSheet(images, frames).save(args[2])) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
        out << "contact sheet: " << args[2] << "\n";
    }
    return 0;
}
