#pragma once
// The context menus of the template list and of the picture, and the
// dialogs behind them. Every command runs through the panel's public slots,
// which hosts and tests call without any dialog.

#include <QString>

class QLabel;
class QListView;
class Q_OrvCtrl;

namespace orv {

enum class TemplateEdit;

// The operator's text for an edit of the template list that was refused;
// empty when it was done. `name` is the name the edit was given, `app_dir`
// the panel's application directory (refusals name its files), `detail`
// the picture reader's reason for a refused bitmap.
QString template_edit_text(TemplateEdit result, const QString &name, const QString &app_dir = QString(),
                           const QString &detail = QString());

// An information box without parent titled "提示", with one OK button.
void show_notice(const QString &text);

// 新建模板, 重命名, 删除 and 搜索参数… on the list.
void install_template_menu(Q_OrvCtrl *panel, QListView *view);

// 保存图像, 打开图像, 实例列表…, 设置搜索区域, 清除搜索区域, 屏蔽区域 矩形 /
// 椭圆 and 清除屏蔽 on the picture.
void install_picture_menu(Q_OrvCtrl *panel, QLabel *picture);

} // namespace orv
