#pragma once
// 搜索参数…: the search's settings of one template that the learning page
// does not show, how many instances it reports and its minimum score. The
// fields take only numbers in range; OK stays off until both do.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv {

class SearchSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SearchSettingsDialog(const QString &name, int count, int min_score, QWidget *parent = nullptr);

    int count() const;
    int min_score() const;

private:
    void check_fields();

    QLineEdit *m_count;
    QLineEdit *m_min_score;
    QPushButton *m_ok;
};

} // namespace orv
