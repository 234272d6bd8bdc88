/*
 * Holds an annotation view's annotation and reuse identifier and works out its anchor point.
 */
#include "kit/map/AnnotationView.h"

#include "kit/map/Annotation.h"

namespace kit {

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, QString reuseIdentifier)
    : m_annotation(std::move(annotation)), m_reuseIdentifier(std::move(reuseIdentifier)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

AnnotationView::~AnnotationView() = default;

QPointF AnnotationView::anchorPoint() const {
    // Without a set anchor the view's centre is used: a 40 by 20 view anchors at (20, 10).
    return m_anchor.value_or(QPointF(width() / 2.0, height() / 2.0));
}

} // namespace kit
