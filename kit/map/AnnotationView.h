#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace kit {

class Annotation;

// The view that draws an annotation on a map view. The map view places it so that its anchor
// point stands on the annotation's coordinate, owns it while the annotation is on the map and
// handles its taps (the view itself takes no mouse events). Main thread only.
class AnnotationView : public QWidget {
    Q_OBJECT
public:
    AnnotationView(std::shared_ptr<Annotation> annotation, QString reuseIdentifier);
    ~AnnotationView() override;

    const std::shared_ptr<Annotation>& annotation() const { return m_annotation; }
    const QString& reuseIdentifier() const { return m_reuseIdentifier; }

    // The point of the view, in its own points, that stands on the coordinate (the centre unless
    // set).
    QPointF anchorPoint() const;
    void setAnchorPoint(QPointF point) { m_anchor = point; }
    // Whether a tap on the view opens a callout with the annotation's title (yes unless set).
    bool canShowCallout() const { return m_canShowCallout; }
    void setCanShowCallout(bool can) { m_canShowCallout = can; }

private:
    std::shared_ptr<Annotation> m_annotation;
    QString m_reuseIdentifier;
    std::optional<QPointF> m_anchor;
    bool m_canShowCallout = true;
};

} // namespace kit
