/*
 * The bar owns a title label and a back button, and arranges the current navigation item's views
 * around them whenever the item, the top inset or the bar's size changes. relayout() first
 * detaches views left over from an earlier item. It then packs the left items from the left edge
 * and the right items from the right edge, and centres the title in the space between them.
 * Invalid colours fall back to platform defaults. The shared appearance is copied into each bar
 * when it is built, so later changes to it affect only bars built afterwards.
 */
#include "kit/ui/NavigationBar.h"

#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/View.h"

#include <QPainter>

namespace kit {

namespace {

constexpr int kEdgeMargin = 16;
constexpr int kItemSpacing = 8;
const QColor kDefaultBar(247, 247, 247);
const QColor kDefaultTint(0, 122, 255);

} // namespace

NavigationBar::Appearance& NavigationBar::appearance() {
    static Appearance a;
    return a;
}

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent), m_barTint(appearance().barTintColor), m_tint(appearance().tintColor),
      m_titleColor(appearance().titleTextColor) {
    setObjectName(QStringLiteral("NavigationBar"));
    auto* title = new Label(this);
    title->setObjectName(QStringLiteral("NavigationBarTitle"));
    title->setFont(boldSystemFont(17));
    title->setAlignment(Qt::AlignCenter);
    m_titleLabel = title;
    auto* back = new Button(this);
    back->setObjectName(QStringLiteral("NavigationBarBack"));
    back->setSystemType(true);
    back->setFont(systemFont(17));
    back->hide();
    // setItem() replaces the back action, which may be empty, hence the check.
    connect(back, &Button::touchUpInside, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    m_backButton = back;
    // Applying the copied colours here gives the label and the button their fallbacks when the
    // appearance colours are invalid.
    setTitleTextColor(m_titleColor);
    setTintColor(m_tint);
}

void NavigationBar::setBarTintColor(const QColor& color) {
    m_barTint = color;
    update();
}

void NavigationBar::setTintColor(const QColor& color) {
    m_tint = color;
    // m_backButton always holds the Button created in the constructor, so the cast holds.
    static_cast<Button*>(m_backButton)->setTitleColor(color.isValid() ? color : kDefaultTint);
}

void NavigationBar::setTitleTextColor(const QColor& color) {
    m_titleColor = color;
    static_cast<Label*>(m_titleLabel)->setTextColor(color.isValid() ? color : QColor(Qt::black));
}

void NavigationBar::setTopInset(int inset) {
    m_topInset = inset;
    relayout();
}

void NavigationBar::setItem(NavigationItem* item, const QString& backTitle,
                            std::function<void()> onBack) {
    m_item = item;
    m_backTitle = backTitle;
    m_onBack = std::move(onBack);
    relayout();
}

void NavigationBar::detachItemViews() {
    // Views of items no longer shown leave the bar (their items keep them alive).
    std::vector<QWidget*> keep;
    if (m_item) {
        if (m_item->titleView())
            keep.push_back(m_item->titleView());
        for (const auto* items : {&m_item->leftBarButtonItems(), &m_item->rightBarButtonItems()})
            for (const BarButtonItem& i : *items)
                if (i.view())
                    keep.push_back(i.view());
    }
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == m_titleLabel || w == m_backButton)
            continue;
        if (std::find(keep.begin(), keep.end(), w) == keep.end())
            removeFromSuperview(w);
    }
}

void NavigationBar::relayout() {
    detachItemViews();
    const int top = m_topInset;
    const int row = kHeight;
    // Uses the widget's current size, or its size hint when that size is empty. The widget is
    // centred vertically in the 44-point row below the inset; with top 20 and height 30 it lands
    // at y = 27. Returns the width so callers can advance.
    auto place = [&](QWidget* w, int x) {
        QSize s = w->size();
        if (s.isEmpty())
            s = w->sizeHint();
        if (w->parentWidget() != this)
            w->setParent(this);
        w->setGeometry(x, top + (row - s.height()) / 2, s.width(), s.height());
        w->show();
        return s.width();
    };

    int left = kEdgeMargin;
    auto* back = static_cast<Button*>(m_backButton);
    back->hide();
    if (m_item) {
        // Starting as true means no gap comes before the first view. kItemSpacing goes only
        // between adjacent views, while a fixed space adds its own width instead.
        bool previousWasSpace = true;
        for (const BarButtonItem& i : m_item->leftBarButtonItems()) {
            if (i.isFixedSpace()) {
                left += i.width();
                previousWasSpace = true;
                continue;
            }
            if (!previousWasSpace)
                left += kItemSpacing;
            left += place(i.view(), left);
            previousWasSpace = false;
        }
        // The back button replaces all left items and starts at x = 8 rather than at the edge
        // margin. left is reset to just past the button.
        if (m_item->leftBarButtonItems().empty() && !m_item->hidesBackButton() &&
            !m_backTitle.isEmpty()) {
            back->setTitle(QStringLiteral("‹ ") + m_backTitle);
            // The button takes the full row height, so place() puts it at y = top.
            back->resize(back->sizeHint().width(), row);
            left = 8 + place(back, 8);
        }
    }

    int right = width() - kEdgeMargin;
    if (m_item) {
        bool previousWasSpace = true;
        // The first right item ends up rightmost. right is moved past each item's width before
        // placing, so right marks that item's left edge.
        for (const BarButtonItem& i : m_item->rightBarButtonItems()) {
            if (i.isFixedSpace()) {
                right -= i.width();
                previousWasSpace = true;
                continue;
            }
            if (!previousWasSpace)
                right -= kItemSpacing;
            QSize s = i.view()->size();
            if (s.isEmpty())
                s = i.view()->sizeHint();
            right -= s.width();
            place(i.view(), right);
            previousWasSpace = false;
        }
    }

    auto* title = static_cast<Label*>(m_titleLabel);
    QWidget* titleView = m_item ? m_item->titleView() : nullptr;
    if (titleView) {
        title->hide();
        QSize s = titleView->size();
        if (s.isEmpty())
            s = titleView->sizeHint();
        // A custom title view is centred on the whole bar, whatever the side items take up.
        place(titleView, (width() - s.width()) / 2);
    } else {
        title->setText(m_item ? m_item->title() : QString());
        // The title's half-width is the smaller room between centre and either side, less 4, so
        // the title stays centred. For example, with width 375, left 100 and right 300:
        // min(187−100, 300−187) − 4 = 83, giving x = 104 and width 166.
        const int half = std::max(0, std::min(width() / 2 - left, right - width() / 2) - 4);
        title->setGeometry(width() / 2 - half, top, 2 * half, row);
        title->setVisible(!title->text().isEmpty());
    }
    update();
}

void NavigationBar::resizeEvent(QResizeEvent*) {
    // The right items and the title depend on the width, so every resize lays the bar out again.
    relayout();
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor bar = m_barTint.isValid() ? m_barTint : kDefaultBar;
    p.fillRect(rect(), bar);
    // Only light bars (lightness above 128) get the half-point translucent black line along the
    // bottom.
    if (bar.lightness() > 128)
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 76));
}

} // namespace kit
