#pragma once

#include <QPixmap>
#include <QString>

namespace kit {

// The resource image ":/images/<name>", the ".png" suffix being optional in name, at two
// pixels per point (its size in points is half its pixel size). A missing image gives an empty
// pixmap and a log line. Loaded images are cached.
QPixmap imageNamed(const QString& name);
// The resource path of name, trying name as given and with ".png"; empty when neither exists.
QString imagePath(const QString& name);

} // namespace kit
