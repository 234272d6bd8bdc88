#pragma once

#include <QLatin1String>
#include <QSize>
#include <QString>

// The application's names in one place: the storyboard's scene identifiers, the names of the
// notifications between screens, and the screen-mode rule that picks a scene's "…4" variant.
// Every screen reaches a scene or a notification through these, never through a literal.

namespace SceneId {
inline constexpr QLatin1String KJViewController{"KJViewController"};
inline constexpr QLatin1String KJLoginViewController{"KJLoginViewController"};
inline constexpr QLatin1String KJMainViewController{"KJMainViewController"};
inline constexpr QLatin1String KJHomeViewController{"KJHomeViewController"};
inline constexpr QLatin1String KJChargeViewController{"KJChargeViewController"};
inline constexpr QLatin1String KJClimateViewController{"KJClimateViewController"};
inline constexpr QLatin1String KJUpdateViewController{"KJUpdateViewController"};
inline constexpr QLatin1String KJSettingsViewController{"KJSettingsViewController"};
inline constexpr QLatin1String KJContactViewController{"KJContactViewController"};
inline constexpr QLatin1String KJUpdatePasswordViewController{"KJUpdatePasswordViewController"};
inline constexpr QLatin1String KJDemoViewController{"KJDemoViewController"};
inline constexpr QLatin1String KJDemoHomeViewController{"KJDemoHomeViewController"};
inline constexpr QLatin1String KJDemoChargeViewController{"KJDemoChargeViewController"};
inline constexpr QLatin1String KJDemoClimateViewController{"KJDemoClimateViewController"};
inline constexpr QLatin1String KJDemoUpdateViewController{"KJDemoUpdateViewController"};
inline constexpr QLatin1String KJDemoSettingsViewController{"KJDemoSettingsViewController"};
inline constexpr QLatin1String KJDemoContactViewController{"KJDemoContactViewController"};
} // namespace SceneId

namespace NotificationName {
inline constexpr QLatin1String RefreshDate{"RefreshDate"};
inline constexpr QLatin1String UpdateCarlocation{"UpdateCarlocation"};
inline constexpr QLatin1String UpdateTime{"UpdateTime"};
inline constexpr QLatin1String KJChargeMessage{"KJChargeMessage"};
inline constexpr QLatin1String KJUpdateMessage{"KJUpdateMessage"};
inline constexpr QLatin1String ChargeMessage{"ChargeMessage"};
inline constexpr QLatin1String UpdateMessage{"UpdateMessage"};
inline constexpr QLatin1String HiddenNavigationBar{"HiddenNavigationBar"};
inline constexpr QLatin1String ShowNavigationBar{"ShowNavigationBar"};
} // namespace NotificationName

// The screen mode of the tall phone, in pixels: the only mode that gets a scene's plain variant.
inline constexpr QSize kTallScreenMode(640, 1136);

// The scene to instantiate for base on a screen of the given mode: base itself at exactly
// kTallScreenMode, base followed by "4" on every other mode. Only the scenes that have a "…4"
// variant (the tab container and the demonstration container) go through this.
QString sceneForScreenMode(QLatin1String base, QSize screenMode);
