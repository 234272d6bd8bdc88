#pragma once

#include "kit/ui/Animation.h"
#include "kit/ui/View.h"

#include <QScrollArea>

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
    // A cell for the row: a dequeued one, or a new one (the table takes it over).
    virtual TableViewCell* cellForRow(TableView&, const IndexPath& indexPath) = 0;
};

// Row heights and picks. Held weakly by the table.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // The row's height in points; the table's rowHeight() when not overridden.
    virtual int heightForRow(TableView& table, const IndexPath&);
    virtual void didSelectRow(TableView&, const IndexPath&) {}
};

// A plain scrolling list of rows with a footer view under the last row. reloadData() asks the
// data source again for every row; cells of the previous rows become reusable. Usable as a
// Designer promoted widget.
class TableView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 44;

    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    void reloadData();
    // A reusable cell with identifier, or nothing when none is free.
    TableViewCell* dequeueReusableCell(const QString& identifier);

    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);

    int numberOfSections() const { return int(m_rowCounts.size()); }
    int numberOfRows(int section = 0) const;
    // The cell showing the row, or nothing.
    TableViewCell* cellForRow(const IndexPath& indexPath) const;
    std::vector<TableViewCell*> visibleCells() const;

    // The footer view below the last row, as wide as the table. The table keeps it; a replaced
    // footer is removed from the table (see removeFromSuperview()).
    QWidget* tableFooterView() const { return m_footer; }
    void setTableFooterView(QWidget* footer);

    QPoint contentOffset() const;
    void setContentOffset(QPoint offset, Animated animated = Animated::No);
    void scrollToRow(const IndexPath& indexPath, Animated animated = Animated::No);

    // The row a cell of this table shows, or row -1.
    IndexPath indexPathForCell(const TableViewCell* cell) const;

    // Picks the row as a tap would: the delegate's didSelectRow (the phone's script and tests).
    // False when the row does not exist.
    bool selectRow(const IndexPath& indexPath);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutRows();
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    QWidget* m_canvas;
    std::vector<int> m_rowCounts;
    std::vector<std::pair<IndexPath, TableViewCell*>> m_cells;
    std::vector<int> m_heights;
    std::multimap<QString, TableViewCell*> m_reusable;
    QPointer<QWidget> m_footer;
    int m_rowHeight = kDefaultRowHeight;
    Animation::Id m_scroll = 0;
};

} // namespace kit
