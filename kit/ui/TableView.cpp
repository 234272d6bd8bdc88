#include "kit/ui/TableView.h"

#include "kit/foundation/Log.h"
#include "kit/ui/TableViewCell.h"

#include <QScrollBar>

namespace kit {

int TableViewDelegate::heightForRow(TableView& table, const IndexPath&) {
    return table.rowHeight();
}

TableView::TableView(QWidget* parent) : QScrollArea(parent), m_canvas(new QWidget) {
    setObjectName(QStringLiteral("TableView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_canvas->setObjectName(QStringLiteral("TableViewCanvas"));
    m_canvas->setAutoFillBackground(true);
    QPalette p = m_canvas->palette();
    p.setColor(QPalette::Window, Qt::white);
    m_canvas->setPalette(p);
    viewport()->setPalette(p);
    setWidget(m_canvas);
}

TableView::~TableView() {
    if (m_scroll)
        Animation::cancel(m_scroll);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    m_delegate = std::move(delegate);
}

void TableView::setRowHeight(int height) {
    m_rowHeight = height;
    layoutRows();
}

void TableView::reloadData() {
    for (auto& [path, cell] : m_cells) {
        cell->hide();
        m_reusable.emplace(cell->reuseIdentifier(), cell);
    }
    m_cells.clear();
    m_heights.clear();
    m_rowCounts.clear();

    auto dataSource = m_dataSource.lock();
    auto delegate = m_delegate.lock();
    if (dataSource) {
        const int sections = std::max(0, dataSource->numberOfSections(*this));
        for (int s = 0; s < sections; ++s)
            m_rowCounts.push_back(std::max(0, dataSource->numberOfRows(*this, s)));
        for (int s = 0; s < sections; ++s) {
            for (int r = 0; r < m_rowCounts[s]; ++r) {
                const IndexPath path{s, r};
                TableViewCell* cell = dataSource->cellForRow(*this, path);
                if (!cell) {
                    qCWarning(lcKit) << "table data source gave no cell for row" << r;
                    continue;
                }
                // A cell the data source made without dequeuing it may still sit in the pool.
                for (auto it = m_reusable.begin(); it != m_reusable.end(); ++it) {
                    if (it->second == cell) {
                        m_reusable.erase(it);
                        break;
                    }
                }
                if (cell->parentWidget() != m_canvas)
                    cell->setParent(m_canvas);
                cell->setHighlighted(false);
                m_cells.emplace_back(path, cell);
                m_heights.push_back(delegate ? delegate->heightForRow(*this, path) : m_rowHeight);
            }
        }
    }
    layoutRows();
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

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
    for (const auto& [path, cell] : m_cells)
        if (path == indexPath)
            return cell;
    return nullptr;
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    std::vector<TableViewCell*> result;
    const QRect seen(contentOffset(), viewport()->size());
    for (const auto& [path, cell] : m_cells)
        if (cell->geometry().intersects(seen))
            result.push_back(cell);
    return result;
}

IndexPath TableView::indexPathForCell(const TableViewCell* cell) const {
    for (const auto& [path, c] : m_cells)
        if (c == cell)
            return path;
    return IndexPath{0, -1};
}

void TableView::setTableFooterView(QWidget* footer) {
    if (footer == m_footer)
        return;
    if (m_footer)
        removeFromSuperview(m_footer);
    m_footer = footer;
    if (footer) {
        footer->setParent(m_canvas);
        footer->show();
    }
    layoutRows();
}

void TableView::layoutRows() {
    const int w = viewport()->width();
    int y = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        TableViewCell* cell = m_cells[i].second;
        const int h = i < m_heights.size() ? m_heights[i] : m_rowHeight;
        cell->setGeometry(0, y, w, h);
        cell->show();
        y += h;
    }
    if (m_footer) {
        m_footer->setGeometry(0, y, w, m_footer->height());
        y += m_footer->height();
    }
    m_canvas->resize(w, std::max(y, viewport()->height()));
}

QPoint TableView::contentOffset() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TableView::setContentOffset(QPoint offset, Animated animated) {
    if (m_scroll) {
        Animation::cancel(m_scroll);
        m_scroll = 0;
    }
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
    if (TableViewCell* cell = cellForRow(indexPath))
        setContentOffset(QPoint(0, cell->y()), animated);
}

bool TableView::selectRow(const IndexPath& indexPath) {
    if (indexPath.section < 0 || indexPath.section >= numberOfSections() || indexPath.row < 0 ||
        indexPath.row >= numberOfRows(indexPath.section))
        return false;
    if (auto delegate = m_delegate.lock())
        delegate->didSelectRow(*this, indexPath);
    return true;
}

void TableView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutRows();
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    return QScrollArea::eventFilter(watched, event);
}

} // namespace kit
