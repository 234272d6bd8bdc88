#pragma once

#include <QString>
#include <QWidget>

namespace kit {

class Label;

// A table row: a content view filling the cell and, in the default style, a text label in it at
// the left margin. Cells are made by the data source and owned by their table, which reuses them
// by identifier.
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    enum class Style { Default };
    enum class SelectionStyle { None, Gray };

    TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent = nullptr);

    const QString& reuseIdentifier() const { return m_identifier; }
    Label* textLabel() const { return m_textLabel; }
    QWidget* contentView() const { return m_content; }

    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_identifier;
    QWidget* m_content;
    Label* m_textLabel;
    SelectionStyle m_selectionStyle = SelectionStyle::Gray;
    bool m_highlighted = false;
};

} // namespace kit
