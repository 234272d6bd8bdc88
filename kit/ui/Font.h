#pragma once

#include <QFont>

namespace kit {

// The phone's system fonts, sized in points (widget units).
QFont systemFont(double points);
QFont boldSystemFont(double points);

} // namespace kit
