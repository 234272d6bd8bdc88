#pragma once

#include "kit/components/DatePicker.h"

#include <QColor>

// The date picker's colours and the height its wheels share, for the picker and its parts.
namespace kit::datePickerStyle {

inline const QColor kInk(0x1f, 0x29, 0x33);
inline const QColor kGrey(0x8e, 0x95, 0x9e);
inline const QColor kAccent(0x19, 0xc3, 0x7d);
inline const QColor kBand(0xee, 0xf1, 0xf4);
inline const QColor kHairline(0xe3, 0xe7, 0xeb);
inline const QColor kShade(0, 0, 0, 100);

// The sheet below its toolbar, where the wheels stand.
constexpr int kWheelAreaHeight = DatePicker::kSheetHeight - DatePicker::kToolbarHeight;

} // namespace kit::datePickerStyle
