#pragma once

#include <QTreeView>

namespace vc {

class LineHeader;
class LineTable;

// A line list on screen: rows of a LineTable, whole-row selection, the focus
// kept in step with the table's focused row.
class LineListView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kNameWidth = 150;
    static constexpr int kDelayWidth = 50;
    static constexpr int kLoadWidth = 49;

    LineListView(LineTable& table, QWidget* parent = nullptr);
    LineTable& table() { return m_table; }
    LineHeader* lineHeader() const { return m_header; }

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;

private:
    void showFocus(int row);
    void fitDelayColumn();

    LineTable& m_table;
    LineHeader* m_header;
};

} // namespace vc
