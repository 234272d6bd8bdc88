#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace kit {

// Shows an image, stretched to the view's bounds by default. Usable as a Designer promoted widget
// (property imageName).
class ImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, Center };

    explicit ImageView(QWidget* parent = nullptr);
    ImageView(const QPixmap& image, QWidget* parent);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    // The image named name (see imageNamed()); an unknown name leaves the view empty.
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name);

    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode mode);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    QString m_imageName;
    ContentMode m_mode = ContentMode::ScaleToFill;
};

} // namespace kit
