#pragma once

#include "kit/map/AnnotationView.h"

#include <QSize>

namespace kit {

// A pin that stands with its point on the annotation's coordinate, in one of three colours. With
// the drop animation on, the map view lets it fall in from above when it is added.
class PinView : public AnnotationView {
    Q_OBJECT
public:
    enum class Color { Red, Green, Purple };

    static constexpr QSize kSize{24, 36};
    static constexpr QPointF kTip{12, 34};

    PinView(std::shared_ptr<Annotation> annotation, QString reuseIdentifier);

    Color pinColor() const { return m_color; }
    void setPinColor(Color color);
    bool animatesDrop() const { return m_animatesDrop; }
    void setAnimatesDrop(bool animates) { m_animatesDrop = animates; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color = Color::Red;
    bool m_animatesDrop = false;
};

} // namespace kit
