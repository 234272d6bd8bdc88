#include "app/ChoicePopup.h"

#include "app/PopupShow.h"

#include "kit/components/ModalPopup.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace ChoicePopup {

namespace {

// Behind the white title: a dark band across the top, so the title reads on the popup's white
// card.
const QColor kTitleBand(31, 41, 51);
constexpr qreal kBandRadius = 6;

class ChoiceContent : public QWidget {
public:
    ChoiceContent() { setObjectName(QStringLiteral("ChoicePopup")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One outline, rounded at the top and square at the bottom: no seam where two fills
        // meet, so nothing of the card shows at the band's bottom corners.
        const qreal w = width();
        const qreal d = 2 * kBandRadius;
        QPainterPath band;
        band.moveTo(0, kTitleHeight);
        band.lineTo(0, kBandRadius);
        band.arcTo(QRectF(0, 0, d, d), 180, -90);
        band.lineTo(w - kBandRadius, 0);
        band.arcTo(QRectF(w - d, 0, d, d), 90, -90);
        band.lineTo(w, kTitleHeight);
        band.closeSubpath();
        p.fillPath(band, kTitleBand);
    }
};

} // namespace

// The content's bounds inset on every side, then the top moved below the title and the height
// reduced by that top.
QRect listFrame(int height) {
    const int top = kTitleHeight + kInset;
    return QRect(kInset, top, kWidth - 2 * kInset, height - 2 * kInset - top);
}

kit::TableView* show(int height, const QString& title,
                     std::weak_ptr<kit::TableViewDataSource> dataSource,
                     std::weak_ptr<kit::TableViewDelegate> delegate) {
    auto* content = new ChoiceContent;
    content->setGeometry(0, 0, kWidth, height);

    auto* titleLabel = new kit::Label(title, content);
    titleLabel->setObjectName(QStringLiteral("choiceTitle"));
    titleLabel->setGeometry(0, 0, content->width(), kTitleHeight);
    titleLabel->setFont(kit::boldSystemFont(17));
    titleLabel->setTextColor(Qt::white);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(titleLabel);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(0);
    titleLabel->setGraphicsEffect(shadow);

    auto* list = new kit::TableView(content);
    list->setObjectName(QStringLiteral("choiceList"));
    list->setGeometry(listFrame(height));
    list->setDataSource(std::move(dataSource));
    list->setDelegate(std::move(delegate));
    list->reloadData();

    PopupShow::showWithContentView(content, kit::Animated::Yes);
    if (!content->parent()) { // no popup in a process that cannot show widgets
        delete content;
        return nullptr;
    }
    return list;
}

kit::TableViewCell* cell(kit::TableView& table, const QString& text) {
    kit::TableViewCell* cell = table.dequeueReusableCell(QString(kCellIdentifier));
    if (!cell)
        cell = new kit::TableViewCell(kit::TableViewCell::Style::Default, QString(kCellIdentifier));
    cell->textLabel()->setText(text);
    return cell;
}

void close() {
    kit::ModalPopup::shared().hide(kit::Animated::Yes);
}

} // namespace ChoicePopup
