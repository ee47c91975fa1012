/*
 * Attaches context menus to the template list and the picture, and carries a chosen entry through
 * its dialog to a call on the panel. Most of those calls return a refusal text, which ends up in a
 * notice box. Menus and dialogs run their own event loops, during which the panel or the list may
 * be destroyed, so the helpers take QPointers and test them once a dialog closes. The wording for
 * the results of template edits is kept here as well.
 */
#include "panel_menus.h"

#include "q_orvctrl.h"
#include "search_settings_dialog.h"
#include "setting_paths.h"
#include "storage_document.h"
#include "template_list_editor.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

namespace orv {

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// An empty text means the command was done. The box blocks, so callers make this their last step
// and don't touch the panel afterwards.
void notice_unless_done(const QString &refusal)
{
    if (!refusal.isEmpty())
        show_notice(refusal);
}

void ask_new_template(const QPointer<Q_OrvCtrl> &panel)
{
    bool ok = false;
    const QString name = QInputDialog::getText(panel, text("新建模板"), text("名称"), QLineEdit::Normal, QString(), &ok);
    // Cancel does nothing, but OK on an empty field still goes to the panel, which decides about
    // the name.
    if (ok && panel)
        notice_unless_done(panel->new_template(name));
}

// The row that shows `name` now: the host may have changed the list while
// a dialog was open. -1 when no row shows it any more.
int row_showing(const QListView *view, const QString &name)
{
    const QAbstractItemModel *model = view->model();
    // The comparison is exact and the first match wins; a view without a model gives -1.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

QString gone_text(const QString &name)
{
    return text("模板“%1”已不存在，未修改").arg(name);
}

void ask_rename_template(const QPointer<Q_OrvCtrl> &panel, const QPointer<QListView> &view, const QString &old_name)
{
    bool ok = false;
    const QString name = QInputDialog::getText(panel, text("重命名"), text("名称"), QLineEdit::Normal, old_name, &ok);
    if (!ok || !panel || !view)
        return;
    // The row is looked up only now, by the old name. If it was row 2 when the dialog opened and
    // the host has since removed row 0, the rename goes to row 1.
    const int row = row_showing(view, old_name);
    notice_unless_done(row < 0 ? gone_text(old_name) : panel->rename_template(row, name));
}

void ask_delete_template(const QPointer<Q_OrvCtrl> &panel, const QPointer<QListView> &view, const QString &name)
{
    // The box has no parent, so destroying the panel while it is open does not destroy this stack
    // object too.
    QMessageBox box(QMessageBox::Question, text("提示"), text("删除模板“%1”？").arg(name),
                    QMessageBox::Yes | QMessageBox::No);
    // Enter pressed without reading must not delete a template.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes || !panel || !view)
        return;
    const int row = row_showing(view, name);
    notice_unless_done(row < 0 ? gone_text(name) : panel->delete_template(row));
}

void ask_search_settings(const QPointer<Q_OrvCtrl> &panel, int row, const QString &name)
{
    // A key missing from the map starts its field at 0.
    const QVariantMap now = panel->search_settings(row);
    const int limit = panel->time_limit(row);
    SearchSettingsDialog dialog(name, now.value(QStringLiteral("count")).toInt(),
                                now.value(QStringLiteral("length")).toInt(), limit, panel);
    if (dialog.exec() != QDialog::Accepted || !panel)
        return;
    // The time limit follows only when these settings were accepted and the limit was really
    // changed, so the operator sees one refusal at most. A refused limit does not take back the
    // settings already accepted.
    QString refused = panel->set_search_settings(row, dialog.count(), dialog.min_score());
    if (refused.isEmpty() && panel && dialog.time_limit_ms() != limit)
        refused = panel->set_time_limit(row, dialog.time_limit_ms());
    notice_unless_done(refused);
}

void ask_save_picture(const QPointer<Q_OrvCtrl> &panel)
{
    // Nothing to save: said before any dialog asks where.
    if (!panel->has_picture()) {
        show_notice(text("没有可保存的图像"));
        return;
    }
    // A path the panel already has goes straight to save_picture; the file dialog opens only when
    // it is empty.
    QString path = panel->picture_dir();
    if (path.isEmpty()) {
        const QString png = text("PNG 图像 (*.png)");
        // Preselects PNG and receives the filter the operator ends up with, which decides the
        // suffix below.
        QString filter = png;
        path = QFileDialog::getSaveFileName(panel, text("保存图像"), QString(), png + QStringLiteral(";;")
                                            + text("BMP 图像 (*.bmp)"), &filter);
        if (path.isEmpty() || !panel)
            return;
        // "part" typed under the BMP filter becomes "part.bmp"; a name that already has a suffix
        // is left alone.
        if (QFileInfo(path).suffix().isEmpty())
            path += filter == png ? QStringLiteral(".png") : QStringLiteral(".bmp");
    }
    notice_unless_done(panel->save_picture(path));
}

void ask_open_picture(const QPointer<Q_OrvCtrl> &panel)
{
    const QString path = QFileDialog::getOpenFileName(panel, text("打开图像"), panel->picture_dir(),
                                                      text("图像 (*.png *.bmp)"));
    // A cancelled dialog returns an empty path.
    if (!path.isEmpty() && panel)
        notice_unless_done(panel->open_picture(path));
}

} // namespace

QString template_edit_text(TemplateEdit result, const QString &name, const QString &app_dir, const QString &detail)
{
    // Without a default branch, compilers can warn when a new TemplateEdit value has no text here.
    switch (result) {
    case TemplateEdit::Done:
        return QString();
    case TemplateEdit::EmptyName:
        return text("名称不能为空");
    case TemplateEdit::NameTaken:
        // Trimmed so that blanks typed around the name don't show inside the quotes.
        return text("名称“%1”已存在").arg(name.trimmed());
    case TemplateEdit::BadName:
        return text("名称无法存入模板文件：最长 %1 字节，不含控制字符，不以双引号括起").arg(kMaxTextBytes);
    case TemplateEdit::NoSuchRow:
        return text("请选择对象");
    case TemplateEdit::ListFull:
        return text("模板数量已达上限");
    case TemplateEdit::OutOfRange:
        return text("搜索参数超出范围：数量 1–%1，最低分数 0–100").arg(kMaxSearchCount);
    case TemplateEdit::SaveFailed:
        return text("模板文件保存失败，原有模板未改变");
    case TemplateEdit::JournalRefused:
        return text("模板列表有一次未完成的修改无法恢复（%1），模板未修改").arg(template_journal_path(app_dir));
    case TemplateEdit::ListRefused:
        return text("模板列表文件 %1 无法读取，模板未修改；请修复或删除该文件").arg(template_list_path(app_dir));
    case TemplateEdit::ListChanged:
        return text("模板列表文件 %1 已在别处修改，已重新载入，请再试一次").arg(template_list_path(app_dir));
    case TemplateEdit::RecordChanged:
        return text("模板“%1”已在别处修改或移动，未保存").arg(name.trimmed());
    case TemplateEdit::BitmapRefused:
        return text("模板图像无法保存：%1").arg(detail);
    case TemplateEdit::BitmapSaveFailed:
        return text("模板图像保存失败，模板未更新");
    case TemplateEdit::MaskSaveFailed:
        return text("屏蔽区域保存失败，模板未更新");
    }
    // Reached only by a value outside the enumerators; callers would read the empty text as done.
    return QString();
}

void show_notice(const QString &message)
{
    QMessageBox box(QMessageBox::Information, text("提示"), message, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void install_template_menu(Q_OrvCtrl *panel, QListView *view)
{
    // With this policy the view emits customContextMenuRequested instead of handling the event
    // itself.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The panel is the context object, so the connection ends with it and the lambda never runs on
    // a destroyed panel.
    QObject::connect(view, &QWidget::customContextMenuRequested, panel, [panel, view](const QPoint &pos) {
        // The menu acts on the row under the pointer, which becomes current.
        const QModelIndex at = view->indexAt(pos);
        if (at.isValid())
            view->setCurrentIndex(at);
        // Below the last row the index is invalid: row is -1, the name is empty, and only the
        // entry for a new template stays enabled.
        const int row = at.row();
        // Copied before the menu runs, since the index may no longer fit the list afterwards;
        // rename and delete find their row again by this name.
        const QString name = at.data().toString();
        QMenu menu;
        QAction *add = menu.addAction(text("新建模板"));
        QAction *rename = menu.addAction(text("重命名"));
        QAction *remove = menu.addAction(text("删除"));
        QAction *search = menu.addAction(text("搜索参数…"));
        rename->setEnabled(row >= 0);
        remove->setEnabled(row >= 0);
        search->setEnabled(row >= 0);
        const QPointer<Q_OrvCtrl> guard(panel);
        const QPointer<QListView> view_guard(view);
        // An item view reports the position in viewport coordinates, so it is mapped from there.
        // Dismissing the menu returns null, which matches no action.
        QAction *chosen = menu.exec(view->viewport()->mapToGlobal(pos));
        if (chosen == add)
            ask_new_template(guard);
        else if (chosen == rename)
            ask_rename_template(guard, view_guard, name);
        else if (chosen == remove)
            ask_delete_template(guard, view_guard, name);
        else if (chosen == search)
            ask_search_settings(guard, row, name);
    });
}

void install_picture_menu(Q_OrvCtrl *panel, QLabel *picture)
{
    picture->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(picture, &QWidget::customContextMenuRequested, panel, [panel, picture](const QPoint &pos) {
        QMenu menu;
        QAction *save = menu.addAction(text("保存图像"));
        QAction *open = menu.addAction(text("打开图像"));
        QAction *instances = menu.addAction(text("实例列表…"));
        QAction *region = menu.addAction(text("设置搜索区域"));
        QAction *no_region = menu.addAction(text("清除搜索区域"));
        QAction *mask_rectangle = menu.addAction(text("屏蔽区域 矩形"));
        QAction *mask_ellipse = menu.addAction(text("屏蔽区域 椭圆"));
        QAction *no_mask = menu.addAction(text("清除屏蔽"));
        const QPointer<Q_OrvCtrl> guard(panel);
        QAction *chosen = menu.exec(picture->mapToGlobal(pos));
        // Tested before the branches because several of them call the panel directly, without a
        // dialog helper in between.
        if (!guard || !chosen)
            return;
        // No entry is greyed out beforehand; the panel answers with a refusal where a command
        // can't run. Clearing the search region is setting a null rectangle on the selected row,
        // and both mask shapes share one call whose argument is true for the ellipse.
        if (chosen == save)
            ask_save_picture(guard);
        else if (chosen == open)
            ask_open_picture(guard);
        else if (chosen == instances && guard)
            guard->show_instance_table();
        else if (chosen == region)
            notice_unless_done(guard->arm_search_region());
        else if (chosen == no_region)
            notice_unless_done(guard->set_search_region(guard->selected_row(), QRect()));
        else if (chosen == mask_rectangle || chosen == mask_ellipse)
            notice_unless_done(guard->arm_mask_shape(chosen == mask_ellipse));
        else if (chosen == no_mask)
            guard->clear_mask_shapes();
    });
}

} // namespace orv
