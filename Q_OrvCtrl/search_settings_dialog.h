#pragma once
// 搜索参数…: the search's settings of one template that the learning page
// does not show, how many instances it reports, its minimum score and its
// time limit. The fields take only numbers in range; OK stays off until all
// do.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv {

class SearchSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SearchSettingsDialog(const QString &name, int count, int min_score, int time_limit_ms,
                         QWidget *parent = nullptr);

    int count() const;
    int min_score() const;
    int time_limit_ms() const;

private:
    void check_fields();

    QLineEdit *m_count;
    QLineEdit *m_min_score;
    QLineEdit *m_time_limit;
    QPushButton *m_ok;
};

} // namespace orv
