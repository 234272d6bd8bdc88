/*
 * Resolves image names to Qt resource paths and loads them as pixmaps marked at two pixels per
 * point. Each result is cached under the name it was requested by.
 */
#include "kit/ui/Image.h"

#include "kit/foundation/Log.h"

#include <QFile>
#include <QHash>

namespace kit {

namespace {

// The resource images are drawn at two pixels per point.
constexpr double kImageScale = 2.0;

} // namespace

QString imagePath(const QString& name) {
    if (name.isEmpty())
        return {};
    // Names that already start with ":/" are taken as full resource paths. For example, "back" is
    // tried as ":/images/back" and then as ":/images/back.png".
    const QString base =
        name.startsWith(QLatin1String(":/")) ? name : QStringLiteral(":/images/") + name;
    if (QFile::exists(base))
        return base;
    if (!base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) &&
        QFile::exists(base + QStringLiteral(".png")))
        return base + QStringLiteral(".png");
    return {};
}

QPixmap imageNamed(const QString& name) {
    // The cache key is the name exactly as passed, so "back" and "back.png" are loaded separately.
    // Failed loads are cached too, as empty pixmaps, so each bad name logs its warning once.
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    QPixmap image;
    const QString path = imagePath(name);
    if (path.isEmpty() || !image.load(path))
        qCWarning(lcKit).noquote() << "no image named" << name;
    else
        image.setDevicePixelRatio(kImageScale);
    cache.insert(name, image);
    return image;
}

} // namespace kit
