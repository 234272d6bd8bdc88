#pragma once

#include "kit/ui/Animation.h"

#include <QString>

#include <functional>

class QWidget;

// The show operations of the shared modal popup as the application uses them. Every popup of the
// application goes through them: the about box, the vehicle list and the choice lists. Main
// thread only.
namespace PopupShow {

// Tags of the about box's views that the show fills in.
inline constexpr int kChangePasswordButtonTag = 500;
inline constexpr int kVersionLabelTag = 501;

// Shows contentView centred in the shared modal popup. When the content has them, the view
// tagged 501 gets the text "版本号：" + the bundle's short version ("(null)" when the bundle has
// none), and the button tagged 500 opens the password change (closeAction()); it stays visible
// while the popup's close-button switch is on. Content without those views is shown unchanged.
void showWithContentView(QWidget* contentView, kit::Animated animated);
// As showWithContentView(), then hides the content's view tagged 500.
void showWithNoBtnContentView(QWidget* contentView, kit::Animated animated);
// The action of the about box's button: presents the password screen over the popup, which
// stays underneath.
void closeAction();

// A new about box (the nib "AboutPopup"), owned by the caller; nothing when it is not registered.
QWidget* loadAboutBox();

// Where the version text comes from: the bundle information's value for a key, a null text for
// none. Tests replace it; an empty function restores the bundle's own.
using BundleInfoSource = std::function<QString(const QString& key)>;
void setBundleInfoSource(BundleInfoSource source);
// The bundle information's value for key from the current source.
QString bundleInfo(const QString& key);

} // namespace PopupShow
