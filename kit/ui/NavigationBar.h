#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

namespace kit {

class NavigationItem;

// The navigation controller's bar: its items in a 44-point row below the status bar, its
// background reaching up behind the status bar (the widget is topInset + 44 points high). It
// shows the top screen's navigation item.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    // The look shared by every bar made from now on (the delegate sets it at launch).
    struct Appearance {
        QColor barTintColor;   // invalid: the platform's translucent light grey
        QColor tintColor;      // invalid: the platform's blue
        QColor titleTextColor; // invalid: black
    };
    static Appearance& appearance();

    explicit NavigationBar(QWidget* parent = nullptr);

    QColor barTintColor() const { return m_barTint; }
    void setBarTintColor(const QColor& color);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor& color);
    QColor titleTextColor() const { return m_titleColor; }
    void setTitleTextColor(const QColor& color);

    // Shows item (nothing clears the bar); backTitle non-empty gives a back button when the
    // item has no left items and does not hide it. onBack runs when that button is tapped.
    void setItem(NavigationItem* item, const QString& backTitle, std::function<void()> onBack);

    // The height of the status bar behind the bar's top (20 points by default).
    int topInset() const { return m_topInset; }
    void setTopInset(int inset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void detachItemViews();
    NavigationItem* m_item = nullptr;
    QString m_backTitle;
    std::function<void()> m_onBack;
    QWidget* m_backButton = nullptr;
    QWidget* m_titleLabel = nullptr;
    QColor m_barTint;
    QColor m_tint;
    QColor m_titleColor;
    int m_topInset = 20;
};

} // namespace kit
