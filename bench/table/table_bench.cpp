// Table benchmark: a vehicle list of ROWS rows (default 35,000) in the kit's table view, in the
// vehicle list popup's frame (270×245 points) with its load-more footer: the time to open it
// (reloadData, the first frame rendered) and to scroll it to the footer STEP points at a time
// (default a page, the table's height: every row comes into view once), the last frame
// rendered, and the process's peak resident memory. With "frames", every step also turns the
// event loop once and so renders a frame. The cells are the vehicle list's: two labels filled
// per row, dequeued by identifier.
//
// Usage: table_bench [ROWS] [STEP] [frames]   (offscreen; built with the project, run by hand)
// Prints the figures, the machine's load average and whether they are within the targets
// (0.5 s to open and scroll, 80 MiB peak).
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double kTimeTarget = 0.5;
constexpr double kMemoryTargetMiB = 80;
constexpr int kRowHeight = 44;
const QString kIdentifier = QStringLiteral("indentify");

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Vehicle {
    QString license;
    QString sim;
};

// The vehicle list's data source: a plate label and a SIM label per cell.
class Vehicles : public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    explicit Vehicles(int rows) {
        m_rows.reserve(std::size_t(rows));
        for (int i = 0; i < rows; ++i)
            m_rows.push_back({QStringLiteral("粤BD%1").arg(20000 + i),
                              i % 7 ? QStringLiteral("1064%1").arg(800000 + i) : QString()});
    }
    int numberOfRows(kit::TableView&, int) override { return int(m_rows.size()); }
    kit::TableViewCell* cellForRow(kit::TableView& table, const kit::IndexPath& path) override {
        kit::TableViewCell* cell = table.dequeueReusableCell(kIdentifier);
        if (!cell) {
            ++made;
            cell = new kit::TableViewCell(kit::TableViewCell::Style::Default, kIdentifier);
            auto* license = new kit::Label(cell->contentView());
            license->setGeometry(10, 0, 150, kRowHeight);
            kit::setTag(license, 100);
            auto* sim = new kit::Label(cell->contentView());
            sim->setGeometry(160, 0, 120, kRowHeight);
            sim->setTextColor(Qt::red);
            kit::setTag(sim, 200);
        }
        ++asked;
        const Vehicle& row = m_rows[std::size_t(path.row)];
        kit::viewWithTag<kit::Label>(cell->contentView(), 100)->setText(row.license);
        kit::viewWithTag<kit::Label>(cell->contentView(), 200)
            ->setText(row.sim.isEmpty() ? QStringLiteral("无SIM卡号") : QString());
        return cell;
    }
    int heightForRow(kit::TableView&, const kit::IndexPath&) override { return kRowHeight; }

    long made = 0;
    long asked = 0;

private:
    std::vector<Vehicle> m_rows;
};

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 35000;
    const int step = argc > 2 ? std::atoi(argv[2]) : 245;
    const bool everyFrame = argc > 3 && QByteArray(argv[3]) == "frames";
    if (rows < 0 || step <= 0) {
        std::fprintf(stderr, "usage: table_bench [ROWS] [STEP] [frames]\n");
        return 2;
    }
    const double baseMiB = peakMiB();

    auto vehicles = std::make_shared<Vehicles>(rows);
    QWidget popup;
    popup.resize(280, 300);
    auto* table = new kit::TableView(&popup);
    table->setGeometry(5, 45, 270, 245);
    table->setDataSource(vehicles);
    table->setDelegate(vehicles);
    auto* footer = new QPushButton(QStringLiteral("点击加载更多"));
    footer->resize(270, 44);
    popup.show();
    QApplication::processEvents();

    const double start = monotonicSeconds();
    table->reloadData();
    table->setTableFooterView(footer);
    QApplication::processEvents();
    const QImage first = popup.grab().toImage();
    const double opened = monotonicSeconds();

    const int end = table->contentHeight() - 245;
    long frames = 0;
    for (int y = 0; y < end; y += step) {
        table->setContentOffset(QPoint(0, y));
        if (everyFrame)
            QApplication::processEvents();
        ++frames;
    }
    table->setContentOffset(QPoint(0, end));
    QApplication::processEvents();
    const QImage last = popup.grab().toImage();
    const double scrolled = monotonicSeconds();

    const bool footerShown = footer->geometry().bottom() == table->viewport()->height() - 1 ||
                             rows * kRowHeight + 44 <= 245;
    const double total = scrolled - start;
    const double peak = peakMiB();
    std::printf("rows %d, scrolled %ld steps of %d points to offset %d%s\n", rows, frames, step,
                table->contentOffset().y(), everyFrame ? ", a frame each" : "");
    std::printf("open %.3f s, scroll %.3f s, open and scroll %.3f s (target %.1f s)\n",
                opened - start, scrolled - opened, total, kTimeTarget);
    std::printf("cells made %ld, filled %ld; footer at the bottom: %s; frames %dx%d\n",
                vehicles->made, vehicles->asked, footerShown ? "yes" : "NO", last.width(),
                last.height());
    std::printf("peak RSS %.1f MiB (%.1f MiB before the list; target %.0f MiB)\n", peak, baseMiB,
                kMemoryTargetMiB);
    std::printf("load average %s\n", qPrintable(loadAverage()));
    const bool ok =
        total < kTimeTarget && peak < kMemoryTargetMiB && footerShown && !first.isNull();
    std::printf("%s\n", ok ? "within the targets" : "NOT within the targets");
    return ok ? 0 : 1;
}
