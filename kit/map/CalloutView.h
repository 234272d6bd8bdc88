#pragma once

#include <QString>
#include <QWidget>

namespace kit {

// The bubble a map view shows above a selected annotation's view: the annotation's title with a
// pointer at the bottom centre. Takes no touches; sized by its title.
class CalloutView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPointer = 7;
    static constexpr int kPadding = 12;
    static constexpr int kBodyHeight = 30;
    static constexpr double kFontSize = 13;

    explicit CalloutView(QWidget* parent);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

} // namespace kit
