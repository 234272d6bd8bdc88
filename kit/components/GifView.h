#pragma once

#include "kit/foundation/ScheduledTask.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

namespace kit {

// Plays an animated GIF from the resources, stretched to the view (or fitted into it whole,
// keeping its shape), while the view is visible. Frames advance on the kit clock. Main thread
// only.
class GifView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString gifName READ gifName WRITE setGifName)
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit };

    explicit GifView(QWidget* parent = nullptr);
    ~GifView() override;

    // Loads the resource image name (e.g. "climate_flas.gif"); an unknown or broken file leaves
    // the view empty and writes a log line.
    void setGifName(const QString& name);
    QString gifName() const { return m_name; }

    // ScaleToFill (the default) stretches the frames to the view; ScaleAspectFit draws them as
    // large as fits, centred.
    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode mode);

    int frameCount() const { return int(m_frames.size()); }
    int currentFrame() const { return m_current; }
    bool isAnimating() const { return m_task.isPending(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void stop();
    void advance();
    QString m_name;
    std::vector<QImage> m_frames;
    std::vector<int> m_delays; // milliseconds
    int m_current = 0;
    ContentMode m_mode = ContentMode::ScaleToFill;
    ScheduledTask m_task; // the next frame; cancelled with the view
};

} // namespace kit
