/*
 * Decodes every frame of a named image resource up front into m_frames, with per-frame delays in
 * milliseconds in m_delays. A one-shot ScheduledTask advances m_current and schedules the next one
 * while the view is visible. showEvent starts the timer, hideEvent and the destructor stop it, and
 * setGifName restarts it when visible. paintEvent draws the current frame, stretched or
 * aspect-fitted.
 */
#include "kit/components/GifView.h"

#include "kit/foundation/Log.h"
#include "kit/ui/Image.h"

#include <QImageReader>
#include <QPainter>
#include <QPointer>

namespace kit {

GifView::GifView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GifView"));
}

GifView::~GifView() {
    stop();
}

void GifView::setGifName(const QString& name) {
    stop();
    m_name = name;
    m_frames.clear();
    m_delays.clear();
    m_current = 0;
    const QString path = imagePath(name);
    QImageReader reader(path);
    // Reads until the reader runs out or a frame fails to decode; an empty path skips reading and
    // leaves no frames.
    while (!path.isEmpty() && reader.canRead()) {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        m_frames.push_back(std::move(frame));
        const int delay = reader.nextImageDelay();
        // Delays of 10 ms or less, including zero, become 100 ms, so such a file still plays at
        // ten frames a second.
        m_delays.push_back(delay > 10 ? delay : 100);
    }
    if (m_frames.empty())
        qCWarning(lcKit).noquote() << "no animated image named" << name;
    update();
    if (isVisible())
        start();
}

void GifView::start() {
    // At most one task is pending at a time, and a single frame needs no timer, so a still image
    // never animates.
    if (m_task.isPending() || m_frames.size() < 2)
        return;
    const int delay = m_delays[std::size_t(m_current)];
    // The QPointer guard skips the step if the view was deleted before the task fires.
    m_task = ScheduledTask::after(delay / 1000.0, [self = QPointer<GifView>(this)] {
        if (self)
            self->advance();
    });
}

void GifView::stop() {
    m_task.cancel();
}

void GifView::advance() {
    if (m_frames.empty())
        return;
    // Wraps after the last frame: with 4 frames, frame 3 advances to 0.
    m_current = (m_current + 1) % int(m_frames.size());
    update();
    if (isVisible())
        start();
}

void GifView::showEvent(QShowEvent*) {
    start();
}
void GifView::hideEvent(QHideEvent*) {
    stop();
}

void GifView::setContentMode(ContentMode mode) {
    m_mode = mode;
    update();
}

void GifView::paintEvent(QPaintEvent*) {
    if (m_frames.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& frame = m_frames[std::size_t(m_current)];
    QRectF target = rect();
    if (m_mode == ContentMode::ScaleAspectFit) {
        // For example, a 200×100 frame in a 100×100 view is drawn 100×50 at y 25.
        const QSizeF fitted = QSizeF(frame.size()).scaled(size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
    }
    p.drawImage(target, frame);
}

} // namespace kit
