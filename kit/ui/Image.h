#pragma once

#include <QPixmap>
#include <QString>

namespace kit {

// The resource image ":/images/<name>", the ".png" suffix being optional in name. A missing
// image gives an empty pixmap and a log line. Loaded images are cached.
QPixmap imageNamed(const QString& name);
// The resource path of name, trying name as given and with ".png"; empty when neither exists.
QString imagePath(const QString& name);

} // namespace kit
