#pragma once

#include "kit/foundation/ScheduledTask.h"
#include "kit/ui/Animation.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace kit {

// A heads-up overlay laid over a view (it covers the view and is its child): a rounded dark box
// with a spinner and a text, or the text alone, drawn inside the box only. The box is
// kBoxWidth wide, wider for a text that needs it (up to the view's width less a margin on each
// side, where the text wraps), and never narrows while the overlay is up, so the box keeps its
// width while the text changes. Shown and hidden with a fade on the kit clock; once hidden it
// removes itself from the view (deleted soon after). An overlay shown over a view takes the place
// of one still fading out of it at once. Main thread only.
class ProgressHud : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Indeterminate, Text };
    static constexpr double kAnimationDuration = 0.3;
    static constexpr int kBoxWidth = 200;

    // A spinner overlay over view, shown at once.
    static ProgressHud* showHUDAddedTo(QWidget* view, Animated animated);
    // The topmost overlay over view, or nothing.
    static ProgressHud* hudForView(QWidget* view);

    // An overlay over view, not yet shown.
    explicit ProgressHud(QWidget* view);
    ~ProgressHud() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString labelText() const { return m_text; }
    void setLabelText(const QString& text);
    QFont labelFont() const { return m_font; }
    void setLabelFont(const QFont& font);

    void show(Animated animated);
    void hide(Animated animated);
    // Hides after delay seconds on the kit clock.
    void hide(Animated animated, double afterDelay);
    // Whether the overlay is shown and not yet hiding.
    bool isShowing() const { return m_showing; }
    // The dark box, in the overlay's coordinates.
    QRect boxRect() const { return m_box; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lays the box and the text out for the text, the mode, the font and the overlay's size.
    void layoutBox();
    void tick();
    void finishHide();
    Mode m_mode = Mode::Indeterminate;
    QString m_text;
    QFont m_font;
    bool m_showing = false;
    int m_spinnerStep = 0;
    QRect m_box;      // empty until laid out; its width kept from one text to the next while up
    QRect m_textArea; // inside m_box
    // Both cancelled with the overlay.
    ScheduledTask m_tick;
    ScheduledTask m_delayedHide;
};

} // namespace kit
