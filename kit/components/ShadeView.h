#pragma once

#include <QWidget>

#include <functional>

namespace kit {

// The date picker's full-window view: the shade (or a clear layer) that cancels the picker when
// tapped. Main thread only.
class ShadeView : public QWidget {
public:
    // Called on a tap anywhere on the view outside the sheet.
    std::function<void()> onTap;
    // Called after every change of the view's size.
    std::function<void()> onResize;

    bool isShaded() const { return m_shaded; }
    void setShaded(bool shaded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_shaded = false;
};

} // namespace kit
