/*
 * A table row widget with a content view holding a text label, plus a painted highlight and a
 * bottom separator. A press highlights the cell. A release clears the highlight and, when it lands
 * inside the cell, walks up the parents to the first TableView and asks it to select the cell's
 * row.
 */
#include "kit/ui/TableViewCell.h"

#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

#include <QMouseEvent>

#include <QPainter>

namespace kit {

TableViewCell::TableViewCell(Style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_identifier(reuseIdentifier) {
    setObjectName(QStringLiteral("TableViewCell"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    m_textLabel = new Label(m_content);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    resize(320, 44);
}

void TableViewCell::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void TableViewCell::resizeEvent(QResizeEvent*) {
    m_content->setGeometry(rect());
    // The label is inset 15 points on each side. A 320-wide cell gives a 290-wide label, and a
    // cell under 30 wide gives a label of width 0.
    m_textLabel->setGeometry(15, 0, std::max(0, width() - 30), height());
}

void TableViewCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_highlighted && m_selectionStyle != SelectionStyle::None
                           ? QColor(217, 217, 217)
                           : QColor(Qt::white));
    // The separator is a half-point line along the bottom edge, starting at the label's 15-point
    // inset.
    p.fillRect(QRectF(15, height() - 0.5, width() - 15, 0.5), QColor(200, 199, 204));
}

void TableViewCell::mousePressEvent(QMouseEvent* event) {
    setHighlighted(true);
    event->accept();
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* event) {
    setHighlighted(false);
    if (!rect().contains(event->position().toPoint()))
        return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* table = qobject_cast<TableView*>(w)) {
            const IndexPath path = table->indexPathForCell(this);
            if (path.row >= 0)
                table->selectRow(path);
            return;
        }
    }
}

} // namespace kit
