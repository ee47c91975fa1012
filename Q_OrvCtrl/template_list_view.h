#pragma once
// The template list as the operator sees it: the names in listView_temp, and
// the view after an edit of the list (new, rename, delete), which the list
// editor has already made in the files.

#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QListView;
class QObject;
class QStandardItemModel;
struct CTemplateProperty;

namespace orv {
struct TemplateSearchSettings;
}

namespace orv {

enum class TemplateEdit;

// The panel's list view with its model, by reference. The model is made on
// first use, owned by `owner`; from then on every change of the current row
// runs `current_changed`.
struct TemplateListView
{
    QListView &view;
    QStandardItemModel *&model;
    QObject &owner;
    std::function<void()> current_changed;
};

// Shows the names of `list`; an empty list leaves the view as it is.
void show_template_list(const TemplateListView &shown, const QList<CTemplateProperty> &list);
// Shows the names of a list as the files hold it now: empty, it empties the
// view, which must not go on showing templates another panel removed.
void show_read_template_list(const TemplateListView &shown, const QList<CTemplateProperty> &list);

// After an edit: logs and answers the refusal, or shows the list as the
// files now hold it with row `select` selected (-1: none) and answers an
// empty text. An edit refused because the list file changed since it was
// read reloads `list` and `settings` from the files of `app_dir` and shows
// the list.
QString finish_template_edit(const TemplateListView &shown, QList<CTemplateProperty> &list,
                             QList<TemplateSearchSettings> &settings, const QString &app_dir, const char *command,
                             TemplateEdit result, const QString &name, int select);

// Shows the list read at start-up and tells the operator in `info` when it
// was refused: the journal of an unfinished edit that cannot be applied
// (`journal_refusal` non-empty), or a list file the reader refused. Until
// then no edit writes the files (template_list_editor.h).
void show_list_at_start(const TemplateListView &shown, const QList<CTemplateProperty> &list, const QString &app_dir,
                        const QString &journal_refusal, bool list_read, QLabel *info);

// "请选择对象": a command that needs a selected template found none.
void show_select_notice();

} // namespace orv
