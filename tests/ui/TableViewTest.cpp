#include "tests/ui/UiFixture.h"

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

#include <QMouseEvent>
#include <QPointer>

#include <set>

namespace {

// Rows "row N" of heights from heightOf (44 points when none), cells dequeued by identifier
// unless dequeue is off; counts the cells made and asked for, records the picks.
struct Rows : kit::TableViewDataSource, kit::TableViewDelegate {
    int numberOfRows(kit::TableView&, int) override { return count; }
    kit::TableViewCell* cellForRow(kit::TableView& t, const kit::IndexPath& p) override {
        kit::TableViewCell* cell = dequeue ? t.dequeueReusableCell("row") : nullptr;
        if (!cell) {
            cell = new kit::TableViewCell(kit::TableViewCell::Style::Default, "row");
            ++made;
        }
        ++asked;
        cell->textLabel()->setText(QString("row %1").arg(p.row));
        return cell;
    }
    int heightForRow(kit::TableView& t, const kit::IndexPath& p) override {
        return heightOf ? heightOf(p.row) : kit::TableViewDelegate::heightForRow(t, p);
    }
    void didSelectRow(kit::TableView&, const kit::IndexPath& p) override {
        picked.push_back(p.row);
    }
    int count = 0;
    bool dequeue = true;
    std::function<int(int)> heightOf;
    int made = 0;
    int asked = 0;
    std::vector<int> picked;
};

// The rows that have cells, and each cell's text and place in the viewport.
struct Shown {
    int row;
    QString text;
    QRect geometry;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{row " << s.row << ", " << s.text.toStdString() << ", y " << s.geometry.y() << " h "
        << s.geometry.height() << "}";
}

} // namespace

class TableViewTest : public UiFixture {
protected:
    static constexpr int kHeight = 200;

    void SetUp() override {
        UiFixture::SetUp();
        screen = new QWidget;
        window().addLayer(screen, kit::Window::Level::Normal);
        table = new kit::TableView(screen);
        table->setGeometry(0, 100, 320, kHeight);
        table->setDataSource(rows);
        table->setDelegate(rows);
        window().show();
    }

    std::vector<Shown> shown() const {
        std::vector<Shown> out;
        for (kit::TableViewCell* cell : table->visibleCells()) {
            EXPECT_TRUE(cell->isVisibleTo(table)) << cell->textLabel()->text();
            out.push_back(
                {table->indexPathForCell(cell).row, cell->textLabel()->text(), cell->geometry()});
        }
        return out;
    }

    // What shown() gives when the rows first..last (inclusive) have cells at offset, all rows
    // heightOf high (44 points when none).
    std::vector<Shown> expected(int first, int last, int offset) const {
        std::vector<Shown> out;
        int top = 0;
        for (int r = 0; r <= last; ++r) {
            const int h = rows->heightOf ? rows->heightOf(r) : 44;
            if (r >= first)
                out.push_back({r, QString("row %1").arg(r), QRect(0, top - offset, 320, h)});
            top += h;
        }
        return out;
    }

    int cellsOwned() const { return int(table->findChildren<kit::TableViewCell*>().size()); }

    // A finger pressed at from (in the table's coordinates), moved to to in steps of 5 points
    // and lifted there; every event goes to the widget first touched, as a touch does.
    void drag(QPoint from, QPoint to) {
        QWidget* touched = table->childAt(from);
        ASSERT_TRUE(touched);
        QPointer<QWidget> receiver(touched);
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            if (!receiver)
                return;
            const QPointF local = receiver->mapFrom(table, QPointF(at));
            const QPointF global = table->mapToGlobal(QPointF(at));
            QMouseEvent e(type, local, global, global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
            QApplication::sendEvent(receiver, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        const int steps = std::max(1, std::abs(to.y() - from.y()) / 5);
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    QWidget* screen = nullptr;
    kit::TableView* table = nullptr;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

// A long list makes cells for the rows in view only, and the rows that scroll in reuse the
// cells of the rows that scroll out; the content offset reaches the last row and no further.
TEST_F(TableViewTest, OnlyRowsInViewHaveCellsAndScrollingReusesThem) {
    rows->count = 10000;
    table->reloadData();
    // 200 points show rows 0 to 4 (the fifth from 176 to 220, in part).
    EXPECT_EQ(shown(), expected(0, 4, 0));
    EXPECT_EQ(rows->made, 5);
    EXPECT_EQ(rows->asked, 5);
    EXPECT_FALSE(table->cellForRow({0, 5}));
    EXPECT_EQ(table->contentHeight(), 440000);

    struct Case {
        int offset;
        int first, last;
    };
    const Case cases[] = {
        {1, 0, 4},        {21, 0, 5},           {44, 1, 5},           {45, 1, 5},
        {5000, 113, 118}, {439800, 9995, 9999}, {999999, 9995, 9999}, {0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        table->setContentOffset(QPoint(0, c.offset));
        const int offset = std::min(c.offset, 440000 - kHeight);
        EXPECT_EQ(table->contentOffset(), QPoint(0, offset));
        EXPECT_EQ(shown(), expected(c.first, c.last, offset));
    }
    // At most a screenful and one row ever had cells.
    EXPECT_EQ(rows->made, 6);
    EXPECT_LE(cellsOwned(), 6 + 1);

    // Scrolling through every row, a row at a time, keeps it so.
    for (int y = 0; y <= 440000 - kHeight; y += 44)
        table->setContentOffset(QPoint(0, y));
    EXPECT_EQ(rows->made, 6);
    EXPECT_EQ(table->cellForRow({0, 9999})->textLabel()->text(), "row 9999");
}

// A data source that makes a new cell for every row still leaves the table a bounded number of
// cells, however far it scrolls.
TEST_F(TableViewTest, CellsMadeWithoutDequeuingStayBounded) {
    rows->count = 2000;
    rows->dequeue = false;
    table->reloadData();
    for (int y = 0; y <= 2000 * 44; y += 100)
        table->setContentOffset(QPoint(0, y));
    clock().advance(0.1); // the spare cells let go of
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GT(rows->made, 1000);
    EXPECT_LE(cellsOwned(), 6 + 16 + 6);
    EXPECT_EQ(shown(), expected(1995, 1999, 2000 * 44 - kHeight));
}

// Rows of their own heights: each row's rect and cell follow the heights before it, and
// scrollToRow() puts a row at the top as far as the content allows.
TEST_F(TableViewTest, RowHeightsPlaceTheRows) {
    rows->count = 300;
    rows->heightOf = [](int row) { return 20 + (row % 3) * 15; }; // 20, 35, 50, 20...
    table->reloadData();
    EXPECT_EQ(table->rectForRow({0, 0}), QRect(0, 0, 320, 20));
    EXPECT_EQ(table->rectForRow({0, 4}), QRect(0, 125, 320, 35));
    EXPECT_EQ(table->rectForRow({0, 300}), QRect());
    EXPECT_EQ(table->contentHeight(), 100 * 105);
    EXPECT_EQ(shown(), expected(0, 5, 0)); // 0..105..210: row 5 from 160 to 210
    table->scrollToRow({0, 4});
    EXPECT_EQ(table->contentOffset(), QPoint(0, 125));
    EXPECT_EQ(shown(), expected(4, 9, 125));
    table->scrollToRow({0, 298}); // near the end: as far as it goes
    EXPECT_EQ(table->contentOffset(), QPoint(0, 100 * 105 - kHeight));
    EXPECT_EQ(shown().back(), expected(299, 299, 100 * 105 - kHeight).back());

    // A new row height resizes the rows the delegate leaves to the table.
    table->setDelegate(std::weak_ptr<kit::TableViewDelegate>());
    table->setRowHeight(50);
    table->setContentOffset(QPoint(0, 0));
    rows->heightOf = [](int) { return 50; };
    EXPECT_EQ(shown(), expected(0, 3, 0));
    EXPECT_EQ(table->contentHeight(), 300 * 50);
}

// reloadData() after the rows change: fewer rows pull the offset back and leave cells only for
// the rows that are left; more rows fill the view again from reused cells.
TEST_F(TableViewTest, ReloadAfterTheRowsChange) {
    rows->count = 1000;
    table->reloadData();
    table->setContentOffset(QPoint(0, 30000));
    rows->count = 3;
    rows->asked = 0;
    table->reloadData();
    EXPECT_EQ(table->contentOffset(), QPoint(0, 0));
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(shown(), expected(0, 2, 0));
    EXPECT_EQ(rows->asked, 3);
    EXPECT_FALSE(table->cellForRow({0, 3}));

    rows->count = 0;
    table->reloadData();
    EXPECT_TRUE(shown().empty());

    rows->count = 50;
    table->reloadData();
    EXPECT_EQ(shown(), expected(0, 4, 0));
    EXPECT_EQ(rows->made, 6); // the cells of the first list, reused
}

// A table sized after its rows were loaded, before it is shown (as the vehicle list's table,
// loaded before its popup opens), gives the rows of its new size their cells.
TEST_F(TableViewTest, ATableSizedAfterLoadingGetsItsCells) {
    auto* hidden = new kit::TableView(screen);
    hidden->resize(270, 0);
    hidden->setDataSource(rows);
    hidden->setDelegate(rows);
    rows->count = 100;
    hidden->reloadData();
    EXPECT_TRUE(hidden->visibleCells().empty());
    ASSERT_FALSE(hidden->isVisible());
    hidden->setGeometry(0, 0, 270, 100);
    EXPECT_EQ(hidden->visibleCells().size(), 3u);
    ASSERT_TRUE(hidden->cellForRow({0, 2}));
    EXPECT_EQ(hidden->cellForRow({0, 2})->geometry(), QRect(0, 88, 270, 44));
    hidden->scrollToRow({0, 50});
    EXPECT_EQ(hidden->contentOffset(), QPoint(0, 50 * 44));
    delete hidden;
}

// The footer lies under the last row wherever the list is scrolled, and at the end of the
// content it sits at the bottom of the view, where a tap reaches it; a replaced footer leaves.
TEST_F(TableViewTest, FooterUnderTheLastRow) {
    rows->count = 100;
    table->reloadData();
    auto* footer = new kit::Button;
    footer->setTitle("点击加载更多");
    footer->resize(10, 44);
    int taps = 0;
    QObject::connect(footer, &kit::Button::touchUpInside, [&] { ++taps; });
    table->setTableFooterView(footer);
    EXPECT_EQ(footer->parentWidget(), table->viewport());
    EXPECT_EQ(table->contentHeight(), 100 * 44 + 44);
    EXPECT_EQ(footer->geometry(), QRect(0, 4400, 320, 44));
    table->setContentOffset(QPoint(0, 100000));
    EXPECT_EQ(table->contentOffset(), QPoint(0, 4444 - kHeight));
    EXPECT_EQ(footer->geometry(), QRect(0, kHeight - 44, 320, 44));
    EXPECT_EQ(shown().back(), expected(99, 99, 4444 - kHeight).back());
    footer->tap();
    EXPECT_EQ(taps, 1);

    // More rows under the same footer push it down; a list without a footer ends at its last
    // row.
    rows->count = 110;
    table->reloadData();
    EXPECT_EQ(footer->geometry(), QRect(0, 4840 - (4444 - kHeight), 320, 44));
    QPointer<kit::Button> replaced(footer);
    table->setTableFooterView(nullptr);
    EXPECT_FALSE(replaced && replaced->parentWidget() == table->viewport());
    table->setContentOffset(QPoint(0, 100000));
    EXPECT_EQ(table->contentOffset(), QPoint(0, 4840 - kHeight));
    delete replaced.data();
}

// A tap on a cell picks the row it shows now, after the cell was reused for another row; a
// finger dragged across the rows scrolls them with it and picks nothing.
TEST_F(TableViewTest, TapsPickTheShownRowAndDragsScroll) {
    rows->count = 1000;
    table->reloadData();
    auto tap = [&](int row) {
        kit::TableViewCell* cell = table->cellForRow({0, row});
        ASSERT_TRUE(cell) << row;
        const QPointF centre = QRectF(cell->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, cell->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &press);
        EXPECT_TRUE(cell->isHighlighted());
        QMouseEvent release(QEvent::MouseButtonRelease, centre, cell->mapToGlobal(centre),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &release);
        EXPECT_FALSE(cell->isHighlighted());
    };
    tap(2);
    table->scrollToRow({0, 500});
    tap(501);
    EXPECT_EQ(rows->picked, (std::vector<int>{2, 501}));
    EXPECT_EQ(rows->made, 5); // rows 500 to 504 in the cells of rows 0 to 4

    // Up by 150 points from row 501's middle: the content follows the finger.
    rows->picked.clear();
    drag(QPoint(160, 66), QPoint(160, -84));
    EXPECT_EQ(table->contentOffset(), QPoint(0, 500 * 44 + 150));
    EXPECT_TRUE(rows->picked.empty());
    for (kit::TableViewCell* cell : table->visibleCells())
        EXPECT_FALSE(cell->isHighlighted());
    // Down past the top of a list near its start stops at the first row.
    table->scrollToRow({0, 1});
    drag(QPoint(160, 10), QPoint(160, 190));
    EXPECT_EQ(table->contentOffset(), QPoint(0, 0));
    EXPECT_EQ(shown(), expected(0, 4, 0));
    // A finger that moves less than the threshold taps.
    drag(QPoint(160, 66), QPoint(160, 66 - kit::TableView::kDragThreshold + 1));
    EXPECT_EQ(rows->picked, std::vector<int>{1});
    EXPECT_EQ(table->contentOffset(), QPoint(0, 0));
}

// Rows of several sections are laid out one after another; a pick names its section.
TEST_F(TableViewTest, SectionsFollowEachOther) {
    struct Sections : Rows {
        int numberOfSections(kit::TableView&) override { return 3; }
        int numberOfRows(kit::TableView&, int section) override { return section == 1 ? 0 : 3; }
        void didSelectRow(kit::TableView&, const kit::IndexPath& p) override { paths.push_back(p); }
        std::vector<kit::IndexPath> paths;
    };
    auto sections = std::make_shared<Sections>();
    table->setDataSource(sections);
    table->setDelegate(sections);
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->rectForRow({2, 0}), QRect(0, 132, 320, 44));
    // Rows 0, 1, 2 of section 0 and 0, 1 of section 2 (from 176 to 220, in part) have cells.
    EXPECT_EQ(table->visibleCells().size(), 5u);
    ASSERT_TRUE(table->cellForRow({2, 1}));
    EXPECT_FALSE(table->cellForRow({2, 2}));
    EXPECT_EQ(table->cellForRow({2, 1})->geometry(), QRect(0, 176, 320, 44));
    EXPECT_TRUE(table->indexPathForCell(table->visibleCells().back()) == (kit::IndexPath{2, 1}));
    EXPECT_FALSE(table->selectRow({1, 0}));
    EXPECT_TRUE(table->selectRow({2, 2}));
    ASSERT_EQ(sections->paths.size(), 1u);
    EXPECT_TRUE(sections->paths[0] == (kit::IndexPath{2, 2}));
}
