/*
 * Paints one pixmap, given directly or looked up through imageNamed(). Both the size hint and the
 * placement for each content mode use the pixmap's size in points, not pixels.
 */
#include "kit/ui/ImageView.h"

#include "kit/ui/Image.h"

#include <QPainter>

namespace kit {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

ImageView::ImageView(const QPixmap& image, QWidget* parent) : QWidget(parent) {
    setImage(image);
    // A view made from a pixmap starts at the image's point size.
    resize(sizeHint());
}

void ImageView::setImage(const QPixmap& image) {
    m_image = image;
    // A directly set pixmap has no name. setImageName() therefore stores its name after calling
    // setImage(), which would otherwise clear it.
    m_imageName.clear();
    // Layouts re-query sizeHint(), which follows the new image.
    updateGeometry();
    update();
}

void ImageView::setImageName(const QString& name) {
    setImage(imageNamed(name));
    m_imageName = name;
}

void ImageView::setContentMode(ContentMode mode) {
    m_mode = mode;
    update();
}

QSize ImageView::sizeHint() const {
    return m_image.isNull() ? QSize(0, 0) : m_image.deviceIndependentSize().toSize();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF natural = m_image.deviceIndependentSize();
    QRectF target = rect();
    if (m_mode == ContentMode::ScaleAspectFit) {
        // The image is scaled to fit and centred. For example, a 100×50 image in a 200×200 view
        // becomes 200×100 and is drawn at y = 50.
        const QSizeF s = natural.scaled(size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    } else if (m_mode == ContentMode::Center) {
        // The image is drawn at its natural size, centred. An image larger than the view extends
        // past its edges and is clipped.
        target = QRectF(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2),
                        natural);
    }
    p.drawPixmap(target, m_image, QRectF(m_image.rect()));
}

} // namespace kit
