/*
 * Finds the panel's controls by object name and operates them in the order an operator would:
 * select the first row, click learn, change tab. Each failure returns early with its reason in
 * error.
 */
#include "learning_page.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QTabWidget>

bool open_learning_page(QWidget *panel, QString &error)
{
    auto *list = panel->findChild<QAbstractItemView *>(QStringLiteral("listView_temp"));
    auto *learn = panel->findChild<QAbstractButton *>(QStringLiteral("pushButton_temp_learn"));
    auto *tabs = panel->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"));
    if (!list || !learn || !tabs) {
        error = QStringLiteral("the panel lacks its template list, learn button or tabs");
        return false;
    }
    if (!list->model() || list->model()->rowCount() == 0) {
        error = QStringLiteral("the template list is empty");
        return false;
    }
    list->setCurrentIndex(list->model()->index(0, 0));
    learn->click();
    // click() runs directly connected slots before it returns, so the tab's state can be tested
    // right away as the sign that learning was accepted.
    if (!tabs->isTabEnabled(1)) {
        error = QStringLiteral("the learning page stayed disabled");
        return false;
    }
    tabs->setCurrentIndex(1);
    return true;
}
