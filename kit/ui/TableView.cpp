#include "kit/ui/TableView.h"

#include "kit/foundation/Log.h"
#include "kit/ui/TableViewCell.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace kit {

namespace {

// Reusable cells kept per identifier beyond those a screenful needs; a data source that makes a
// new cell for every row would otherwise fill the pool without bound as the rows scroll by.
constexpr std::size_t kReusableSpare = 16;

// The vertical scroll bar's step for the wheel and the arrow keys, in points.
constexpr int kScrollStep = 20;

} // namespace

int TableViewDelegate::heightForRow(TableView& table, const IndexPath&) {
    return table.rowHeight();
}

TableView::TableView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("TableView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(kScrollStep);
}

TableView::~TableView() {
    if (m_scroll)
        Animation::cancel(m_scroll);
    // The cells go with the viewport after this table's members: they must no longer reach it.
    for (auto* cell : viewport()->findChildren<TableViewCell*>(Qt::FindDirectChildrenOnly)) {
        cell->removeEventFilter(this);
        cell->disconnect(this);
    }
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    m_delegate = std::move(delegate);
}

void TableView::setRowHeight(int height) {
    m_rowHeight = height;
    measureRows();
    relayout();
}

void TableView::reloadData() {
    for (auto& [flat, cell] : m_visible)
        enqueue(cell);
    m_visible.clear();
    m_rowCounts.clear();
    m_sectionStarts.clear();
    if (auto dataSource = m_dataSource.lock()) {
        const int sections = std::max(0, dataSource->numberOfSections(*this));
        int total = 0;
        for (int s = 0; s < sections; ++s) {
            m_sectionStarts.push_back(total);
            m_rowCounts.push_back(std::max(0, dataSource->numberOfRows(*this, s)));
            total += m_rowCounts.back();
        }
    }
    measureRows();
    relayout();
}

void TableView::measureRows() {
    m_tops.assign(1, 0);
    const int total = m_sectionStarts.empty() ? 0 : m_sectionStarts.back() + m_rowCounts.back();
    m_tops.reserve(std::size_t(total) + 1);
    // Heights add up without overflow: the content stops growing at a quarter of INT_MAX, far
    // beyond any list a phone shows.
    constexpr int kMaxContent = INT_MAX / 4;
    auto delegate = m_delegate.lock();
    for (int s = 0; s < numberOfSections(); ++s) {
        for (int r = 0; r < m_rowCounts[s]; ++r) {
            const int h =
                std::max(0, delegate ? delegate->heightForRow(*this, {s, r}) : m_rowHeight);
            m_tops.push_back(int(std::min<qint64>(qint64(m_tops.back()) + h, kMaxContent)));
        }
    }
}

void TableView::relayout() {
    updateScrollRange();
    layoutVisibleRows();
}

// The queries see the rows of the table's present size, even while its resize event waits for
// the table to be shown.
void TableView::ensureLaidOut() const {
    if (m_laidOutSize != visibleSize())
        const_cast<TableView*>(this)->relayout();
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end())
        return nullptr;
    TableViewCell* cell = it->second;
    m_reusable.erase(it);
    return cell;
}

int TableView::numberOfRows(int section) const {
    return section >= 0 && section < int(m_rowCounts.size()) ? m_rowCounts[section] : 0;
}

int TableView::flatIndex(const IndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= numberOfSections() || indexPath.row < 0 ||
        indexPath.row >= m_rowCounts[indexPath.section])
        return -1;
    return m_sectionStarts[indexPath.section] + indexPath.row;
}

IndexPath TableView::indexPathAt(int flat) const {
    auto it = std::upper_bound(m_sectionStarts.begin(), m_sectionStarts.end(), flat);
    // Empty sections share their start with the next one: the row belongs to the last of them.
    const int section = int(it - m_sectionStarts.begin()) - 1;
    return IndexPath{section, flat - m_sectionStarts[section]};
}

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
    ensureLaidOut();
    const int flat = flatIndex(indexPath);
    for (const auto& [i, cell] : m_visible)
        if (i == flat)
            return cell;
    return nullptr;
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    ensureLaidOut();
    std::vector<TableViewCell*> result;
    result.reserve(m_visible.size());
    for (const auto& [i, cell] : m_visible)
        result.push_back(cell);
    return result;
}

QRect TableView::rectForRow(const IndexPath& indexPath) const {
    const int flat = flatIndex(indexPath);
    if (flat < 0)
        return {};
    return QRect(0, m_tops[flat], visibleSize().width(), m_tops[flat + 1] - m_tops[flat]);
}

int TableView::contentHeight() const {
    return m_tops.back() + (m_footer ? m_footer->height() : 0);
}

IndexPath TableView::indexPathForCell(const TableViewCell* cell) const {
    ensureLaidOut();
    for (const auto& [i, c] : m_visible)
        if (c == cell)
            return indexPathAt(i);
    return IndexPath{0, -1};
}

void TableView::setTableFooterView(QWidget* footer) {
    if (footer == m_footer)
        return;
    if (m_footer)
        removeFromSuperview(m_footer);
    m_footer = footer;
    if (footer) {
        footer->setParent(viewport());
        footer->show();
    }
    relayout();
}

QSize TableView::visibleSize() const {
    return contentsRect().marginsRemoved(viewportMargins()).size().expandedTo(QSize(0, 0));
}

void TableView::updateScrollRange() {
    const int visible = visibleSize().height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, visible));
    // May move the offset into the new range, which lays the rows out through
    // scrollContentsBy().
    bar->setRange(0, std::max(0, contentHeight() - visible));
}

void TableView::layoutVisibleRows() {
    if (m_inLayout)
        return;
    m_inLayout = true;
    const QSize size = visibleSize();
    m_laidOutSize = size;
    const int offset = verticalScrollBar()->value();
    const int rows = int(m_tops.size()) - 1;

    // The rows that reach into [offset, offset + height).
    int first = 0;
    int last = 0;
    if (size.height() > 0 && rows > 0) {
        first =
            int(std::upper_bound(m_tops.begin() + 1, m_tops.end(), offset) - (m_tops.begin() + 1));
        last = first;
        while (last < rows && m_tops[last] < offset + size.height())
            ++last;
    }

    // Cells of rows that left the view go to the pool first, so the rows coming in reuse them.
    std::vector<std::pair<int, TableViewCell*>> kept;
    for (const auto& [i, cell] : m_visible) {
        if (i >= first && i < last)
            kept.emplace_back(i, cell);
        else
            enqueue(cell);
    }
    m_visible.clear();

    auto dataSource = m_dataSource.lock();
    auto next = kept.begin();
    for (int i = first; i < last; ++i) {
        TableViewCell* cell = nullptr;
        if (next != kept.end() && next->first == i) {
            cell = next->second;
            ++next;
        } else if (dataSource) {
            cell = dataSource->cellForRow(*this, indexPathAt(i));
            if (!cell) {
                qCWarning(lcKit) << "table data source gave no cell for row" << i;
                continue;
            }
            adopt(cell);
        } else {
            continue;
        }
        cell->setGeometry(0, m_tops[i] - offset, size.width(), m_tops[i + 1] - m_tops[i]);
        cell->show();
        m_visible.emplace_back(i, cell);
    }

    if (m_footer)
        m_footer->setGeometry(0, m_tops.back() - offset, size.width(), m_footer->height());

    // Reusable cells are hidden; the spare ones beyond what a screenful needs are let go.
    const std::size_t keep = m_visible.size() + kReusableSpare;
    for (auto it = m_reusable.begin(); it != m_reusable.end();) {
        if (!it->second->isHidden())
            it->second->hide();
        if (m_reusable.count(it->first) > keep) {
            TableViewCell* spare = it->second;
            it = m_reusable.erase(it);
            // Later: the cell may be the one whose tap is running.
            spare->deleteLater();
        } else {
            ++it;
        }
    }
    m_inLayout = false;
}

// The cell stays shown until the layout that let it go ends: a cell reused at once for a row
// that comes into view is never hidden and shown again, which costs more than its filling.
void TableView::enqueue(TableViewCell* cell) {
    cell->setHighlighted(false);
    m_reusable.emplace(cell->reuseIdentifier(), cell);
}

void TableView::adopt(TableViewCell* cell) {
    // A cell the data source made without dequeuing it may still sit in the pool.
    for (auto it = m_reusable.begin(); it != m_reusable.end(); ++it) {
        if (it->second == cell) {
            m_reusable.erase(it);
            break;
        }
    }
    if (cell->parentWidget() != viewport()) {
        cell->setParent(viewport());
        cell->installEventFilter(this);
        connect(cell, &QObject::destroyed, this, &TableView::forget);
    }
    cell->setHighlighted(false);
}

// Called while the cell is being destroyed: only its address is compared.
void TableView::forget(QObject* cell) {
    std::erase_if(m_visible,
                  [cell](const auto& v) { return static_cast<QObject*>(v.second) == cell; });
    std::erase_if(m_reusable,
                  [cell](const auto& v) { return static_cast<QObject*>(v.second) == cell; });
}

QPoint TableView::contentOffset() const {
    return QPoint(0, verticalScrollBar()->value());
}

void TableView::setContentOffset(QPoint offset, Animated animated) {
    if (m_scroll) {
        Animation::cancel(m_scroll);
        m_scroll = 0;
    }
    ensureLaidOut();
    const int target = std::clamp(offset.y(), 0, verticalScrollBar()->maximum());
    if (animated == Animated::No) {
        verticalScrollBar()->setValue(target);
        return;
    }
    const int from = verticalScrollBar()->value();
    QPointer<QScrollBar> bar(verticalScrollBar());
    m_scroll = Animation::run(
        0.3,
        [bar, from, target](double p) {
            if (bar)
                bar->setValue(int(std::lround(from + (target - from) * p)));
        },
        [this](bool) { m_scroll = 0; });
}

void TableView::scrollToRow(const IndexPath& indexPath, Animated animated) {
    if (flatIndex(indexPath) >= 0)
        setContentOffset(QPoint(0, rectForRow(indexPath).y()), animated);
}

bool TableView::selectRow(const IndexPath& indexPath) {
    if (flatIndex(indexPath) < 0)
        return false;
    if (auto delegate = m_delegate.lock())
        delegate->didSelectRow(*this, indexPath);
    return true;
}

void TableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TableView::scrollContentsBy(int, int) {
    layoutVisibleRows();
}

bool TableView::track(QMouseEvent* event, TableViewCell* cell) {
    const QWidget* receiver = cell ? static_cast<QWidget*>(cell) : viewport();
    const int y = receiver->mapTo(this, event->position().toPoint()).y();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton)
            return false;
        // A finger on the list stops its scrolling.
        if (m_scroll) {
            Animation::cancel(m_scroll);
            m_scroll = 0;
        }
        m_finger = Finger{true, false, y, verticalScrollBar()->value(), cell};
        return false;
    case QEvent::MouseMove: {
        if (!m_finger.down || !(event->buttons() & Qt::LeftButton))
            return false;
        const int moved = y - m_finger.startY;
        if (!m_finger.dragging && std::abs(moved) >= kDragThreshold) {
            m_finger.dragging = true;
            if (m_finger.pressed)
                m_finger.pressed->setHighlighted(false);
        }
        if (!m_finger.dragging)
            return false;
        setContentOffset(QPoint(0, m_finger.startOffset - moved));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (event->button() != Qt::LeftButton || !m_finger.down)
            return false;
        const bool dragged = m_finger.dragging;
        m_finger = Finger{};
        // A drag picks no row.
        return dragged;
    }
    default:
        return false;
    }
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
        event->type() == QEvent::MouseButtonRelease) {
        auto* cell = qobject_cast<TableViewCell*>(watched);
        if (cell && cell->parentWidget() == viewport())
            return track(static_cast<QMouseEvent*>(event), cell);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TableView::mousePressEvent(QMouseEvent* event) {
    track(event, nullptr);
    event->accept();
}

void TableView::mouseMoveEvent(QMouseEvent* event) {
    if (!track(event, nullptr))
        event->ignore();
}

void TableView::mouseReleaseEvent(QMouseEvent* event) {
    track(event, nullptr);
    event->accept();
}

} // namespace kit
