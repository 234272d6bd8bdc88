/*
 * Draws a platform-style button from per-state maps of titles, colours, images and backgrounds.
 * state() picks the state to draw, lookup() falls back to the Normal value, and paintEvent() draws
 * the background, then the image and title centred as one block. The Qt clicked signal is relayed
 * as touchUpInside(). The image-name setters keep each name for the form properties: slot 0 is the
 * normal image, 1 the selected image, 2 the normal background and 3 the selected background. Each
 * setter then loads its picture through imageNamed().
 */
#include "kit/ui/Button.h"

#include "kit/ui/Font.h"
#include "kit/ui/Image.h"

#include <QPainter>
#include <QPointer>

namespace kit {

namespace {

// This is the default title colour of system-type buttons.
const QColor kSystemTint(0, 122, 255);

} // namespace

Button::Button(QWidget* parent) : QAbstractButton(parent) {
    setFont(systemFont(15));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A touchUpInside() handler may delete the button, so the guard checks it is still alive
        // before calling update().
        QPointer<Button> self(this);
        emit touchUpInside();
        if (self)
            update();
    });
}

// A state's own value wins, then Normal's, then a default-constructed T: an empty string, an
// invalid colour or a null pixmap.
template <class T> T Button::lookup(const std::map<ControlState, T>& values, ControlState s) {
    if (auto it = values.find(s); it != values.end())
        return it->second;
    if (auto it = values.find(ControlState::Normal); it != values.end())
        return it->second;
    return T();
}

void Button::setTitle(const QString& title, ControlState state) {
    m_titles[state] = title;
    // The Normal title is mirrored into QAbstractButton's text, so text() agrees with it.
    if (state == ControlState::Normal)
        setText(title);
    updateGeometry();
    update();
}

QString Button::title(ControlState state) const {
    if (auto it = m_titles.find(state); it != m_titles.end())
        return it->second;
    // Unlike lookup(), a non-Normal state without its own title gives an empty string here, not
    // the Normal title.
    return state == ControlState::Normal ? text() : QString();
}

QString Button::currentTitle() const {
    const ControlState s = state();
    if (auto it = m_titles.find(s); it != m_titles.end())
        return it->second;
    return title(ControlState::Normal);
}

void Button::setTitleColor(const QColor& color, ControlState state) {
    m_titleColors[state] = color;
    update();
}

QColor Button::titleColor(ControlState state) const {
    // The fallback order is a set colour (own or Normal), then grey for Disabled, then tint for
    // system buttons or white for custom ones.
    QColor c = lookup(m_titleColors, state);
    if (c.isValid())
        return c;
    if (state == ControlState::Disabled)
        return QColor(0x8e, 0x8e, 0x93);
    return m_system ? kSystemTint : QColor(Qt::white);
}

void Button::setImage(const QPixmap& image, ControlState state) {
    m_images[state] = image;
    updateGeometry();
    update();
}

QPixmap Button::image(ControlState state) const {
    return lookup(m_images, state);
}

void Button::setBackgroundImage(const QPixmap& image, ControlState state) {
    m_backgrounds[state] = image;
    update();
}

QPixmap Button::backgroundImage(ControlState state) const {
    return lookup(m_backgrounds, state);
}

void Button::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void Button::setSystemType(bool system) {
    m_system = system;
    update();
}

ControlState Button::state() const {
    if (!isEnabled())
        return ControlState::Disabled;
    // Highlighted is reported only when pressed and at least one image, title or background is set
    // for Highlighted; title colours don't count. Otherwise a pressed button reports Selected or
    // Normal, and paintEvent() fades it instead.
    if (isDown() && m_images.count(ControlState::Highlighted) +
                            m_titles.count(ControlState::Highlighted) +
                            m_backgrounds.count(ControlState::Highlighted) >
                        0)
        return ControlState::Highlighted;
    if (m_selected)
        return ControlState::Selected;
    return ControlState::Normal;
}

void Button::tap() {
    click();
}

QSize Button::sizeHint() const {
    const QPixmap img = image(state());
    const QFontMetrics fm(font());
    const QString t = currentTitle();
    // For example, a 50 px title, a 20×20 image and 18 px font height give 78 × 28, and the height
    // is raised to the 30 minimum.
    const int w =
        (t.isEmpty() ? 0 : fm.horizontalAdvance(t)) + (img.isNull() ? 0 : img.width()) + 8;
    const int h = std::max(fm.height(), img.isNull() ? 0 : img.height()) + 8;
    return QSize(w, std::max(h, 30));
}

void Button::setNormalImageName(const QString& name) {
    m_imageNames[0] = name;
    setImage(imageNamed(name));
}

void Button::setSelectedImageName(const QString& name) {
    m_imageNames[1] = name;
    setImage(imageNamed(name), ControlState::Selected);
}

void Button::setNormalBackgroundImageName(const QString& name) {
    m_imageNames[2] = name;
    setBackgroundImage(imageNamed(name));
}

void Button::setSelectedBackgroundImageName(const QString& name) {
    m_imageNames[3] = name;
    setBackgroundImage(imageNamed(name), ControlState::Selected);
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const ControlState s = state();
    const bool pressed = isDown();
    // A pressed button without pictures of its own for the highlighted state fades.
    if (pressed && s != ControlState::Highlighted)
        p.setOpacity(m_system ? 0.25 : 0.6);

    const QPixmap background = backgroundImage(s);
    if (!background.isNull())
        p.drawPixmap(rect(), background);

    const QPixmap img = image(s);
    const QString t = currentTitle();
    const QFontMetrics fm(font());
    const QSize imgSize = img.isNull() ? QSize() : img.deviceIndependentSize().toSize();
    const int titleWidth = t.isEmpty() ? 0 : std::min(fm.horizontalAdvance(t), width());
    const int contentWidth = imgSize.width() + titleWidth;
    // Image and title are centred as one block. For example, width 100, image 20 and title 40 give
    // x = 20, so the image spans 20–40 and the title starts at 40.
    int x = (width() - contentWidth) / 2;
    if (!img.isNull()) {
        QSize drawn = imgSize;
        // An image larger than the button is scaled down and centred on its own. x still advances
        // by the unscaled width.
        if (drawn.width() > width() || drawn.height() > height())
            drawn = drawn.scaled(size(), Qt::KeepAspectRatio); // fitted into the button
        const QRect r(imgSize == drawn ? x : (width() - drawn.width()) / 2,
                      (height() - drawn.height()) / 2, drawn.width(), drawn.height());
        p.drawPixmap(r, img);
        x += imgSize.width();
    }
    if (!t.isEmpty()) {
        p.setFont(font());
        p.setPen(titleColor(s));
        const QRect r(x, 0, std::max(titleWidth, width() - x), height());
        // With no image the title is centred across the whole button; otherwise it is left-aligned
        // after the image. Either way it is elided to the button's full width.
        p.drawText(img.isNull() ? rect() : r,
                   (img.isNull() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                   fm.elidedText(t, Qt::ElideRight, width()));
    }
}

void onTouchUpInside(QAbstractButton* button, std::function<void()> action) {
    // The button is the connection context, so the action stops once the button is destroyed; a
    // null button connects nothing.
    if (auto* control = qobject_cast<Button*>(button))
        QObject::connect(control, &Button::touchUpInside, control, std::move(action));
    else if (button)
        QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
}

} // namespace kit
