/*
 * Turns the match maps of a search into a read-only grid of numbers and reports the current row to
 * whoever listens. The constructor builds the empty grid from one column table, and show_matches
 * refills it from that same table. A change of the current cell and a refill both end in
 * instance_chosen.
 */
#include "instance_table.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace orv {

namespace {

// A column added here reaches both the header and the cells, since both loop over kColumns.
struct Column
{
    const char *key;
    const char *title;
    int decimals;
};

const Column kColumns[] = {
    {"x", "x", 2},         {"y", "y", 2},           {"angle", "角度", 2},      {"scale", "尺度", 3},
    {"score", "分数", 3}, {"coverage", "覆盖", 3}, {"fit_error", "拟合px", 3}, {"clutter", "杂乱", 3},
};

// A level part turned by a hair either way reads 0.00, never -0.00.
QString shown_number(double value, int decimals)
{
    // With 2 decimals, -0.004 becomes -0.4, rounds to -0 and reads 0.00, while -0.006 reads -0.01.
    const double scale = std::pow(10.0, decimals);
    // Adding +0 turns a rounded -0 into +0.
    return QString::number(std::round(value * scale) / scale + 0.0, 'f', decimals);
}

} // namespace

InstanceTable::InstanceTable(QWidget *parent)
    : QDialog(parent)
    , m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("instance_table"));
    setWindowTitle(QString::fromUtf8("实例列表"));
    m_table->setObjectName(QStringLiteral("tableWidget_instances"));
    m_table->setColumnCount(int(std::size(kColumns)));
    QStringList titles;
    for (const Column &c : kColumns)
        titles << QString::fromUtf8(c.title);
    m_table->setHorizontalHeaderLabels(titles);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { emit instance_chosen(row); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_table);
    resize(560, 240);
}

void InstanceTable::show_matches(const QString &name, const QVariantList &matches)
{
    setWindowTitle(QString::fromUtf8("实例列表 – %1（%2）").arg(name).arg(matches.size()));
    // Equal instances keep their order from search to search, so the row
    // chosen stays chosen while the answer still has it.
    const int chosen = m_table->currentRow() < matches.size() ? m_table->currentRow() : -1;
    // Refilling can move the current row; blocked, the table passes none of that on, and listeners
    // get one instance_chosen at the end.
    m_table->blockSignals(true);
    m_table->setRowCount(matches.size());
    for (int row = 0; row < matches.size(); ++row) {
        // A key the map lacks reads as 0.
        const QVariantMap m = matches[row].toMap();
        for (int col = 0; col < int(std::size(kColumns)); ++col) {
            const Column &c = kColumns[col];
            auto *item = new QTableWidgetItem(shown_number(m.value(QLatin1String(c.key)).toDouble(), c.decimals));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces.
            m_table->setItem(row, col, item);
        }
    }
    // With row 3 current, four matches keep it and two give -1, which leaves no current cell.
    m_table->setCurrentCell(chosen, chosen < 0 ? -1 : 0);
    if (chosen < 0)
        m_table->clearSelection();
    m_table->blockSignals(false);
    // Sent even for an unchanged row number, as the match behind it is new.
    emit instance_chosen(chosen);
}

} // namespace orv
