/*
 * Keeps the operator's list view in step with the template list in memory, at start-up, after
 * edits and after reloads. Each panel member that edits runs one function of the list editor on
 * m_temp_list and m_options->settings, then hands its result to finish_template_edit. That either
 * answers a refusal text or rebuilds the view and sets the current row. An empty text means
 * success throughout, and callers branch on it.
 */
#include "template_list_view.h"
#include "ui_q_orvctrl.h"

#include "ctemplateproperty.h"
#include "info_line.h"
#include "panel_menus.h"
#include "q_orvctrl.h"
#include "search_options_panel.h"
#include "setting_paths.h"
#include "template_files.h"
#include "template_learning.h"
#include "template_list_editor.h"

#include <orv_log.h>

#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>

namespace orv {

void show_template_list(const TemplateListView &shown, const QList<CTemplateProperty> &list)
{
    // Returning before the model is made leaves both the model and the connection below to the
    // first call that has a template to show.
    if (list.isEmpty())
        return;
    const bool first = !shown.model;
    if (first)
        shown.model = new QStandardItemModel(&shown.owner);
    shown.model->clear();
    for (const CTemplateProperty &rec : list)
        shown.model->appendRow(new QStandardItem(QString::fromStdString(rec.name)));
    shown.view.setModel(shown.model);
    // The selection model exists only once setModel has run, so the connection must follow it.
    // Later calls set the same model again, which keeps the selection model; connecting each time
    // would run current_changed several times per change.
    if (first)
        QObject::connect(shown.view.selectionModel(), &QItemSelectionModel::currentChanged, &shown.owner,
                         shown.current_changed);
    qCDebug(orv_log_panel).noquote() << Q_OrvCtrl::tr("show_template_pro_list \n");
}

void show_read_template_list(const TemplateListView &shown, const QList<CTemplateProperty> &list)
{
    // show_template_list returns at once on an empty list, so the old names have to be removed
    // here. Before the first template was shown there is no model to clear.
    if (list.isEmpty() && shown.model)
        shown.model->clear();
    show_template_list(shown, list);
}

QString finish_template_edit(const TemplateListView &shown, QList<CTemplateProperty> &list,
                             QList<TemplateSearchSettings> &settings, const QString &app_dir, const char *command,
                             TemplateEdit result, const QString &name, int select)
{
    const QString refusal = template_edit_text(result, name, app_dir);
    if (!refusal.isEmpty()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 refused: %2").arg(QLatin1String(command), refusal);
        // Only this refusal means that the list in memory is out of date. After the others, list
        // and view stay as they are and the operator keeps the selection.
        if (result == TemplateEdit::ListChanged) {
            read_template_pro_list(list, settings, template_list_path(app_dir));
            show_read_template_list(shown, list);
        }
        return refusal;
    }
    show_read_template_list(shown, list);
    const QAbstractItemModel *model = shown.view.model();
    // Rebuilding the rows lost the current one, so it is set last, when the new rows exist. With
    // select -1, or no model yet, the invalid index leaves nothing selected.
    shown.view.setCurrentIndex(model && select >= 0 ? model->index(select, 0) : QModelIndex());
    qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 ok").arg(QLatin1String(command));
    return QString();
}

void show_list_at_start(const TemplateListView &shown, const QList<CTemplateProperty> &list, const QString &app_dir,
                        const QString &journal_refusal, bool list_read, QLabel *info)
{
    show_template_list(shown, list);
    QString refusal;
    // A journal that cannot be applied is told first, as the list was then not loaded either. A
    // list file that does not exist is no refusal, so an installation without templates starts
    // without a message.
    if (!journal_refusal.isEmpty())
        refusal = QString::fromUtf8("模板列表有一次未完成的修改无法恢复（%1：%2），模板未载入，也不能修改")
                      .arg(template_journal_path(app_dir), journal_refusal);
    else if (!list_read && QFileInfo::exists(template_list_path(app_dir)))
        refusal = template_edit_text(TemplateEdit::ListRefused, QString(), app_dir);
    if (refusal.isEmpty())
        return;
    qCDebug(orv_log_panel).noquote() << QStringLiteral("template list refused: %1").arg(refusal);
    show_info_line(info, refusal);
}

void show_select_notice()
{
    show_notice(QString::fromUtf8("请选择对象"));
}

} // namespace orv

// ---- the panel's members for this job ----

void Q_OrvCtrl::show_template_pro_list(QList<CTemplateProperty> &list)
{
    orv::show_template_list(template_list_view(), list);
}

QString Q_OrvCtrl::new_template(const QString &name)
{
    const orv::TemplateEdit result = orv::append_template(m_temp_list, m_options->settings, m_app_path, name);
    // The size is read after the edit: a list that grew from 3 to 4 templates selects row 3, the
    // new one.
    return orv::finish_template_edit(template_list_view(), m_temp_list, m_options->settings, m_app_path,
                                     "new_template", result, name,
                                     m_temp_list.size() - 1);
}

QString Q_OrvCtrl::rename_template(int row, const QString &name)
{
    const orv::TemplateEdit result = orv::rename_template(m_temp_list, m_options->settings, m_app_path, row, name);
    return orv::finish_template_edit(template_list_view(), m_temp_list, m_options->settings, m_app_path,
                                     "rename_template", result, name, row);
}

QString Q_OrvCtrl::delete_template(int row)
{
    const orv::TemplateEdit result = orv::remove_template(m_temp_list, m_options->settings, m_app_path, row);
    const QString refusal =
        orv::finish_template_edit(template_list_view(), m_temp_list, m_options->settings, m_app_path,
                                  "delete_template", result, QString(), -1);
    // The learning page showed a template by its row, which has moved or
    // gone: it shows none, and opens again only through 学习.
    if (refusal.isEmpty()) {
        orv::close_learning_page(*ui);
        *m_learning_subject = orv::LearningPageSubject();
    }
    return refusal;
}

QString Q_OrvCtrl::set_search_settings(int row, int count, int min_score)
{
    // Read before the edit, because showing the list again drops the current row. The selection
    // stays where the operator had it, which need not be `row`.
    const int current = ui->listView_temp->currentIndex().row();
    const orv::TemplateEdit result =
        orv::set_search_settings(m_temp_list, m_options->settings, m_app_path, row, count, min_score);
    return orv::finish_template_edit(template_list_view(), m_temp_list, m_options->settings, m_app_path,
                                     "set_search_settings", result, QString(), current);
}

QVariantMap Q_OrvCtrl::search_settings(int row) const
{
    // An empty map tells the caller that there is no such row. A list of 3 answers rows 0 to 2.
    if (row < 0 || row >= m_temp_list.size())
        return QVariantMap();
    return {{QStringLiteral("count"), m_temp_list[row].count}, {QStringLiteral("length"), m_temp_list[row].length}};
}
