#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QString>

#include <functional>
#include <map>

namespace kit {

enum class ControlState { Normal, Highlighted, Selected, Disabled };

// A button as the platform's: title, title colour, image and background image per state,
// a selected state and a tag. touchUpInside() is its action. A state without its own value uses
// the normal one. A custom button's titles are white unless set; a system button's take the
// tint colour. Usable as a Designer promoted widget; forms set the properties below by name
// (image names as in imageNamed()).
class Button : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString title READ normalTitle WRITE setNormalTitle)
    Q_PROPERTY(QString selectedTitle READ selectedTitle WRITE setSelectedTitle)
    Q_PROPERTY(QColor titleColor READ normalTitleColor WRITE setNormalTitleColor)
    Q_PROPERTY(QColor selectedTitleColor READ selectedTitleColor WRITE setSelectedTitleColor)
    Q_PROPERTY(QString image READ normalImageName WRITE setNormalImageName)
    Q_PROPERTY(QString selectedImage READ selectedImageName WRITE setSelectedImageName)
    Q_PROPERTY(
        QString backgroundImage READ normalBackgroundImageName WRITE setNormalBackgroundImageName)
    Q_PROPERTY(QString selectedBackgroundImage READ selectedBackgroundImageName WRITE
                   setSelectedBackgroundImageName)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool systemType READ isSystemType WRITE setSystemType)
    Q_PROPERTY(int tag READ tag MEMBER m_tag)
public:
    explicit Button(QWidget* parent = nullptr);

    void setTitle(const QString& title, ControlState state = ControlState::Normal);
    QString title(ControlState state = ControlState::Normal) const;
    // The title for the current state.
    QString currentTitle() const;
    void setTitleColor(const QColor& color, ControlState state = ControlState::Normal);
    QColor titleColor(ControlState state = ControlState::Normal) const;
    void setImage(const QPixmap& image, ControlState state = ControlState::Normal);
    QPixmap image(ControlState state = ControlState::Normal) const;
    void setBackgroundImage(const QPixmap& image, ControlState state = ControlState::Normal);
    QPixmap backgroundImage(ControlState state = ControlState::Normal) const;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // A system button draws its title in the tint colour and fades while pressed.
    bool isSystemType() const { return m_system; }
    void setSystemType(bool system);
    // The view tag (set with kit::setTag, as every view's).
    int tag() const { return m_tag; }

    // The state the button draws now: disabled, highlighted (pressed), selected or normal.
    ControlState state() const;

    // Presses and releases the button inside it, as a tap (the phone's script and tests).
    void tap();

    QSize sizeHint() const override;

    // Properties for forms.
    QString normalTitle() const { return title(); }
    void setNormalTitle(const QString& t) { setTitle(t); }
    QString selectedTitle() const { return title(ControlState::Selected); }
    void setSelectedTitle(const QString& t) { setTitle(t, ControlState::Selected); }
    QColor normalTitleColor() const { return titleColor(); }
    void setNormalTitleColor(const QColor& c) { setTitleColor(c); }
    QColor selectedTitleColor() const { return titleColor(ControlState::Selected); }
    void setSelectedTitleColor(const QColor& c) { setTitleColor(c, ControlState::Selected); }
    QString normalImageName() const { return m_imageNames[0]; }
    void setNormalImageName(const QString& name);
    QString selectedImageName() const { return m_imageNames[1]; }
    void setSelectedImageName(const QString& name);
    QString normalBackgroundImageName() const { return m_imageNames[2]; }
    void setNormalBackgroundImageName(const QString& name);
    QString selectedBackgroundImageName() const { return m_imageNames[3]; }
    void setSelectedBackgroundImageName(const QString& name);

signals:
    void touchUpInside();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <class T> static T lookup(const std::map<ControlState, T>& values, ControlState s);
    std::map<ControlState, QString> m_titles;
    std::map<ControlState, QColor> m_titleColors;
    std::map<ControlState, QPixmap> m_images;
    std::map<ControlState, QPixmap> m_backgrounds;
    QString m_imageNames[4];
    bool m_selected = false;
    bool m_system = false;
    int m_tag = 0;
};

// Runs action on every touch-up-inside of button (on every click of a plain Qt button) for as
// long as the button lives; nothing for no button.
void onTouchUpInside(QAbstractButton* button, std::function<void()> action);

} // namespace kit
