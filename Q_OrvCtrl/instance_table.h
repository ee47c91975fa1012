#pragma once
// 实例列表: every instance the last search found, one compact row each (x,
// y, angle, scale, score), best first as the search reports them. It
// follows each new search while it is open; choosing a row asks the panel
// to highlight that instance on the picture, and the row stays chosen
// through new searches while the answer has it.

#include <QDialog>
#include <QVariantList>

class QTableWidget;

namespace orv {

class InstanceTable : public QDialog
{
    Q_OBJECT

public:
    explicit InstanceTable(QWidget *parent = nullptr);

    // The match maps of sig_search_done; none when nothing was found.
    // Tells the row still chosen through instance_chosen.
    void show_matches(const QString &name, const QVariantList &matches);

signals:
    // -1 when no row is chosen.
    void instance_chosen(int row);

private:
    QTableWidget *m_table;
};

} // namespace orv
