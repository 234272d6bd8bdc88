/*
 * A QLabel preset to the platform's label defaults. Its colour and line-count properties map onto
 * the palette and onto word wrapping.
 */
#include "kit/ui/Label.h"

#include "kit/ui/Font.h"

namespace kit {

Label::Label(QWidget* parent) : QLabel(parent) {
    setFont(systemFont(17));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColor(Qt::black);
    setTextFormat(Qt::PlainText);
}

Label::Label(const QString& text, QWidget* parent) : Label(parent) {
    setText(text);
}

QColor Label::textColor() const {
    return palette().color(QPalette::WindowText);
}

void Label::setTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    // Both text roles are set so the colour holds whichever role the style paints with;
    // textColor() reads WindowText.
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void Label::setNumberOfLines(int lines) {
    m_lines = lines;
    // Any value other than 1 turns wrapping on. The count itself is only stored and does not limit
    // the number of lines shown.
    setWordWrap(lines != 1);
}

} // namespace kit
