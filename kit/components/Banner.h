#pragma once

#include "kit/foundation/ScheduledTask.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace kit {

// The in-app notification banner: a card that slides down below the status bar on the main
// window's banner level. A transient banner slides away by itself after kTransientDuration; a
// staying one stays until tapped. Newer banners stack above older ones. Main thread only.
class Banner : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTransientDuration = 3.0;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr int kHeight = 64;

    // Shows text in a transient banner. An empty text shows nothing (and gives nothing).
    static Banner* show(const QString& text);
    // Shows text in a banner that stays until tapped; a tap runs onTap with the banner (which
    // dismisses it by calling dismiss()), or dismisses it when there is no handler. An empty text
    // shows nothing.
    static Banner* showStaying(const QString& text, std::function<void(Banner&)> onTap);

    // The banners on screen, newest first.
    static std::vector<Banner*> visibleBanners();
    // Tests: removes every banner at once.
    static void dismissAll();

    const QString& text() const { return m_text; }
    bool isStaying() const { return m_staying; }
    // Slides the banner away; it is deleted afterwards.
    void dismiss();
    // What a tap on the banner does (the phone's script and tests).
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Banner(const QString& text, bool staying, std::function<void(Banner&)> onTap);
    static void restack();
    QString m_text;
    bool m_staying;
    bool m_dismissing = false;
    std::function<void(Banner&)> m_onTap;
    ScheduledTask m_expiry;
};

} // namespace kit
