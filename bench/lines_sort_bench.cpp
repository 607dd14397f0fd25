// Re-sorting a line list of many rows, as the batch test does every pass and
// every 2 s, with the list view attached and on screen (offscreen platform):
// the sort with the view following it, and the repaint that comes after, by
// each column.
//
//   lines_sort_bench [rows] [sorts]   (default: 5000 200)

#include "bench/benchstats.h"
#include "client/lines/linetable.h"
#include "client/lines/ui/linelistview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>

using namespace vc;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const int sorts = argc > 2 ? QByteArray(argv[2]).toInt() : 200;
    std::mt19937 random(7);
    LineTable table;
    QList<LineRow> list;
    for (int i = 0; i < rows; ++i)
        list << makeRow(QStringLiteral("Line %1").arg(random() % 100000),
                        QStringLiteral("x,%1%").arg(random() % 100));
    table.setRows(list);
    LineListView view(table);
    view.resize(260, 420); // the size of the line list in the main window
    view.show();
    QCoreApplication::processEvents();
    table.setFocusedRow(rows / 2);
    QCoreApplication::processEvents();

    const struct {
        int column;
        const char* name;
    } columns[] = {{1, "delay"}, {0, "name"}, {2, "load"}};
    for (const auto& c : columns) {
        std::vector<double> sortMs, paintMs;
        QElapsedTimer clock;
        for (int i = 0; i < sorts; ++i) {
            // New delays before every sort, as the probes write them; a few stay "NA".
            for (const LineRow& row : table.rows())
                row->setDelay(random() % 10 ? QString::number(random() % 400)
                                            : QStringLiteral("NA"));
            table.setSort(c.column, i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
            QCoreApplication::processEvents();
            clock.start();
            table.sortNow();
            sortMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.start();
            view.viewport()->repaint();
            paintMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("sort %d rows by %s, view attached: %s; repaint after it: %s\n", rows, c.name,
                    benchstats::text(sortMs, "ms", 3).c_str(),
                    benchstats::text(paintMs, "ms", 3).c_str());
    }
    return 0;
}
