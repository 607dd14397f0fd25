// Re-sorting a line list of many rows, as the batch test does every pass and
// every 2 s: time per sort by each column and direction.
//
//   lines_sort_bench [rows] [sorts]   (default: 5000 200)

#include "client/lines/linetable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>

using namespace vc;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const int sorts = argc > 2 ? QByteArray(argv[2]).toInt() : 200;
    std::mt19937 random(7);
    LineTable table;
    QList<LineRow> list;
    for (int i = 0; i < rows; ++i)
        list << makeRow(QStringLiteral("Line %1").arg(random() % 100000),
                        QStringLiteral("x,%1%").arg(random() % 100));
    table.setRows(list);
    table.setFocusedRow(rows / 2);

    const struct {
        int column;
        const char* name;
    } columns[] = {{1, "delay"}, {0, "name"}, {2, "load"}};
    for (const auto& c : columns) {
        QElapsedTimer clock;
        qint64 ns = 0;
        for (int i = 0; i < sorts; ++i) {
            // New delays before every sort, as the probes write them; a few stay "NA".
            for (const LineRow& row : table.rows())
                row->setDelay(random() % 10 ? QString::number(random() % 400)
                                            : QStringLiteral("NA"));
            table.setSort(c.column, i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
            clock.start();
            table.sortNow();
            ns += clock.nsecsElapsed();
        }
        std::printf("sort %d rows by %s: %.3f ms per sort (%d sorts)\n", rows, c.name,
                    double(ns) / sorts / 1e6, sorts);
    }
    return 0;
}
