#pragma once

#include <QColor>
#include <QLabel>

namespace kit {

// A text label as the platform's: one line by default, vertically centred, left aligned, black
// system font of 17 points. Usable as a Designer promoted widget.
class Label : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int numberOfLines READ numberOfLines WRITE setNumberOfLines)
public:
    explicit Label(QWidget* parent = nullptr);
    Label(const QString& text, QWidget* parent);

    QColor textColor() const;
    void setTextColor(const QColor& color);
    // 0: as many lines as the text needs (wrapping); 1: a single line.
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);

private:
    int m_lines = 1;
};

} // namespace kit
