#pragma once

#include "kit/ui/Animation.h"
#include "kit/ui/View.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

namespace kit {

class TableView;
class TableViewCell;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
};

// Rows of a table. Held weakly by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    // A cell for the row: a dequeued one, or a new one (the table takes it over). Asked only for
    // the rows that come into view, again each time a row comes back into view.
    virtual TableViewCell* cellForRow(TableView&, const IndexPath& indexPath) = 0;
};

// Row heights and picks. Held weakly by the table.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // The row's height in points; the table's rowHeight() when not overridden. Asked for every
    // row at reloadData().
    virtual int heightForRow(TableView& table, const IndexPath&);
    virtual void didSelectRow(TableView&, const IndexPath&) {}
};

// A plain scrolling list of rows with a footer view under the last row, as a phone's: only the
// rows in view have cells, and a cell that scrolls out of view becomes reusable by its
// identifier for the rows that scroll in. reloadData() asks the data source again for the number
// of rows, the delegate for every row's height and the data source for the cells of the rows in
// view; the cells shown before become reusable. A finger (the mouse) dragged across the rows
// scrolls them (a drag that starts on the footer does not); the wheel does too. Usable as a
// Designer promoted widget.
class TableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 44;
    // How far a finger moves before a press on a row becomes a drag of the list, in points.
    static constexpr int kDragThreshold = 10;

    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    void reloadData();
    // A reusable cell with identifier, or nothing when none is free.
    TableViewCell* dequeueReusableCell(const QString& identifier);

    int rowHeight() const { return m_rowHeight; }
    // Also the height of every row the delegate does not size; the rows are laid out again.
    void setRowHeight(int height);

    int numberOfSections() const { return int(m_rowCounts.size()); }
    int numberOfRows(int section = 0) const;
    // The cell showing the row while the row is in view, or nothing.
    TableViewCell* cellForRow(const IndexPath& indexPath) const;
    // The cells of the rows in view, in row order.
    std::vector<TableViewCell*> visibleCells() const;
    // The row's place in the content (offset 0 at the top of the first row), or an empty rect
    // when the row does not exist.
    QRect rectForRow(const IndexPath& indexPath) const;
    // The height of the rows and the footer together.
    int contentHeight() const;

    // The footer view below the last row, as wide as the table. The table keeps it; a replaced
    // footer is removed from the table (see removeFromSuperview()).
    QWidget* tableFooterView() const { return m_footer; }
    void setTableFooterView(QWidget* footer);

    QPoint contentOffset() const;
    // Clamped to the content: from 0 to contentHeight() less the visible height.
    void setContentOffset(QPoint offset, Animated animated = Animated::No);
    // Scrolls the row to the top as far as the content allows.
    void scrollToRow(const IndexPath& indexPath, Animated animated = Animated::No);

    // The row a cell of this table shows, or row -1.
    IndexPath indexPathForCell(const TableViewCell* cell) const;

    // Picks the row as a tap would: the delegate's didSelectRow (the phone's script and tests).
    // False when the row does not exist.
    bool selectRow(const IndexPath& indexPath);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The visible part's size: the table less its frame and margins (known even before the
    // table is shown, unlike the viewport's).
    QSize visibleSize() const;
    // Row index over all sections; -1 when the row does not exist.
    int flatIndex(const IndexPath& indexPath) const;
    IndexPath indexPathAt(int flat) const;
    // Every row's top from the row counts and the delegate's heights.
    void measureRows();
    void updateScrollRange();
    void relayout();
    void ensureLaidOut() const;
    // Gives the rows in view their cells, places them and the footer; the cells of rows out of
    // view become reusable.
    void layoutVisibleRows();
    void enqueue(TableViewCell* cell);
    void adopt(TableViewCell* cell);
    void forget(QObject* cell);
    // A finger on the table or one of its cells; true when the event was taken as a drag.
    bool track(QMouseEvent* event, TableViewCell* cell);

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    std::vector<int> m_rowCounts;
    std::vector<int> m_sectionStarts;
    // m_tops[i] is the top of flat row i, m_tops.back() the bottom of the last row.
    std::vector<int> m_tops{0};
    // The rows in view, first to last: flat index and cell.
    std::vector<std::pair<int, TableViewCell*>> m_visible;
    std::multimap<QString, TableViewCell*> m_reusable;
    QPointer<QWidget> m_footer;
    int m_rowHeight = kDefaultRowHeight;
    bool m_inLayout = false;
    QSize m_laidOutSize;
    Animation::Id m_scroll = 0;

    struct Finger {
        bool down = false;
        bool dragging = false;
        int startY = 0;
        int startOffset = 0;
        QPointer<TableViewCell> pressed;
    } m_finger;
};

} // namespace kit
