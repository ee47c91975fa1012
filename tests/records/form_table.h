/*
 * Holds the expected build of the panel as constant tables for tests to compare a real form with;
 * there is no logic here. The object name is the key that joins them: kObjects lists the widgets,
 * kFixed and kSizing add positions and size rules for some of them, and kCells puts widgets and
 * the spacers of kSpacers into layouts. A renamed widget therefore has to change in each table
 * that mentions it, and as a parent or carrier too. The tables are inline, so several sources can
 * include them.
 */
#pragma once
// The panel's form as the operator panel's developers laid it out: every
// object with its class, parent, placement and text, in order of creation.

#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QWidget>

namespace form_table {

// Says which property holds the text: a widget's own text, a group box's title or a tab's label.
// None goes with a null pointer and Empty with "", so a widget whose text was set to nothing
// differs from one that has no text to check.
enum class Text { None, Text, Title, TabTitle, Empty };

// Parents are given by name and stand in an earlier row than their children. The outermost parent,
// Q_OrvCtrl, has no row of its own.
struct Object
{
    // Unique within the table, so a lookup by name finds one row.
    const char *name;
    // Kept as a string, so the header needs no include for each widget class.
    const char *cls;
    const char *parent; // for a tab page: the tab widget that holds it
    // Null where kind is None, so check kind before making a string of it.
    const char *text;   // UTF-8
    Text kind;
};

// Rows of the table in creation order, layouts and spacers left out (they are
// not widgets; see Cell and Spacer).
inline const Object kObjects[] = {
    {"label_show_image", "QLabel", "Q_OrvCtrl", "显示图像", Text::Text},
    {"tabWidget_ctrl", "QTabWidget", "Q_OrvCtrl", nullptr, Text::None},
    {"tab", "QWidget", "tabWidget_ctrl", "常用控制", Text::TabTitle},
    {"groupBox_temp", "QGroupBox", "tab", "模板设置", Text::Title},
    {"listView_temp", "QListView", "groupBox_temp", nullptr, Text::None},
    {"layoutWidget", "QWidget", "groupBox_temp", nullptr, Text::None},
    {"pushButton_temp_search", "QPushButton", "layoutWidget", "搜索", Text::Text},
    {"pushButton_temp_open", "QPushButton", "layoutWidget", "打开", Text::Text},
    {"pushButton_temp_learn", "QPushButton", "layoutWidget", "学习", Text::Text},
    {"groupBox_cam", "QGroupBox", "tab", "相机设置", Text::Title},
    {"pushButton_cam_open", "QPushButton", "groupBox_cam", "打开", Text::Text},
    {"pushButton_cam_close", "QPushButton", "groupBox_cam", "关闭", Text::Text},
    {"checkBox_cam_2_gray", "QCheckBox", "groupBox_cam", "灰度", Text::Text},
    {"checkBox_cam_trigger_on", "QCheckBox", "groupBox_cam", "触发模式", Text::Text},
    {"label", "QLabel", "groupBox_cam", "触发方式", Text::Text},
    {"comboBox_cam_trigger_mode", "QComboBox", "groupBox_cam", nullptr, Text::None},
    {"label_2", "QLabel", "groupBox_cam", "曝光时间us", Text::Text},
    {"lineEdit_cam_exp", "QLineEdit", "groupBox_cam", nullptr, Text::None},
    {"label_3", "QLabel", "groupBox_cam", "滤波", Text::Text},
    {"comboBox_cam_filter", "QComboBox", "groupBox_cam", nullptr, Text::None},
    {"lineEdit_cam_filter_para", "QLineEdit", "groupBox_cam", nullptr, Text::None},
    {"label_8", "QLabel", "groupBox_cam", "IP", Text::Text},
    {"lineEdit_cam_ip", "QLineEdit", "groupBox_cam", nullptr, Text::None},
    {"pushButton_software_trigger_once", "QPushButton", "groupBox_cam", "软触发", Text::Text},
    {"pushButton_cam_set", "QPushButton", "groupBox_cam", "设置", Text::Text},
    {"pushButton_cam_save", "QPushButton", "groupBox_cam", "保存设置", Text::Text},
    {"tab_2", "QWidget", "tabWidget_ctrl", "模板学习", Text::TabTitle},
    {"groupBox", "QGroupBox", "tab_2", "模板操作", Text::Title},
    {"pushButton_learn_select", "QPushButton", "groupBox", "选择ROI", Text::Text},
    {"pushButton_learn_test", "QPushButton", "groupBox", "测试", Text::Text},
    {"pushButton_learn_save", "QPushButton", "groupBox", "保存", Text::Text},
    {"groupBox_2", "QGroupBox", "tab_2", "模板设置", Text::Title},
    {"layoutWidget1", "QWidget", "groupBox_2", nullptr, Text::None},
    {"label_learn_name", "QLabel", "layoutWidget1", "名称", Text::Text},
    {"lineEdit_learn_name", "QLineEdit", "layoutWidget1", nullptr, Text::None},
    {"label_4", "QLabel", "layoutWidget1", "定位", Text::Text},
    {"comboBox_learn_pos_mode", "QComboBox", "layoutWidget1", nullptr, Text::None},
    {"label_5", "QLabel", "layoutWidget1", "阈值", Text::Text},
    {"lineEdit_learn_thresh", "QLineEdit", "layoutWidget1", nullptr, Text::None},
    {"label_6", "QLabel", "layoutWidget1", "自由度（%）", Text::Text},
    {"lineEdit_learn_free", "QLineEdit", "layoutWidget1", nullptr, Text::None},
    {"label_7", "QLabel", "layoutWidget1", "尺度（%）", Text::Text},
    {"lineEdit_learn_scale", "QLineEdit", "layoutWidget1", nullptr, Text::None},
    {"checkBox_learn_positive", "QCheckBox", "layoutWidget1", "", Text::Empty},
    {"label_9", "QLabel", "layoutWidget1", "极性", Text::Text},
    {"pushButton_test", "QPushButton", "Q_OrvCtrl", "测试", Text::Text},
    {"label_test_info", "QLabel", "Q_OrvCtrl", "信息...", Text::Text},
    {"lineEdit_test_num", "QLineEdit", "Q_OrvCtrl", nullptr, Text::None},
};

// Only widgets placed by hand have a row. Those inside a layout get their place from it, and the
// two tab pages from their tab widget.
struct Fixed
{
    const char *name;
    // Left, top, width, height: {660, 0, 301, 423} covers x from 660 to 960. A child's numbers
    // start at its parent's corner, so groupBox_temp at 10, 10 is measured from its tab page.
    QRect geometry;
};

// Widgets at fixed positions, in their parent's coordinates.
inline const Fixed kFixed[] = {
    {"label_show_image", {0, 0, 646, 482}},
    {"tabWidget_ctrl", {660, 0, 301, 423}},
    {"groupBox_temp", {10, 10, 281, 191}},
    {"listView_temp", {94, 21, 181, 161}},
    {"layoutWidget", {12, 22, 77, 129}},
    {"groupBox_cam", {10, 200, 281, 197}},
    {"groupBox", {10, 10, 281, 55}},
    {"groupBox_2", {10, 70, 281, 180}},
    {"layoutWidget1", {11, 22, 270, 150}},
    {"pushButton_test", {670, 430, 75, 23}},
    {"label_test_info", {670, 470, 291, 16}},
    {"lineEdit_test_num", {750, 430, 75, 20}},
};

// Qt's own default for a maximum size, meaning that no upper limit was set.
constexpr int kMax = QWIDGETSIZE_MAX;

// Size limits and policy of a widget. Equal minimum and maximum pin the size: label_2 is 80 x 22
// whatever its layout offers.
struct Sizing
{
    const char *name;
    // {0, 0} is Qt's default and stands for no minimum set.
    QSize minimum;
    // A side may be limited without a minimum: lineEdit_cam_exp can shrink below 80 x 20 but not
    // grow past it.
    QSize maximum;
    // Decides whether the two policies below mean anything. When false they hold D, and comparing
    // a widget with them would test the placeholder.
    bool own_policy; // false: the class's default policy stays
    QSizePolicy::Policy horizontal;
    QSizePolicy::Policy vertical;
};

// One-letter names keep the rows of kSizing short. They live in this namespace, so a using
// directive for it brings them along.
constexpr auto F = QSizePolicy::Fixed;
constexpr auto E = QSizePolicy::Expanding;
constexpr auto D = QSizePolicy::Preferred; // placeholder where own_policy is false

// A row with {0, 0}, {kMax, kMax} and false, such as label_9, states that everything was left at
// its default.
inline const Sizing kSizing[] = {
    {"listView_temp", {0, 0}, {kMax, kMax}, true, F, E},
    {"pushButton_cam_open", {75, 22}, {80, 22}, false, D, D},
    {"pushButton_cam_close", {75, 22}, {80, 22}, false, D, D},
    {"checkBox_cam_2_gray", {75, 22}, {80, 22}, false, D, D},
    {"checkBox_cam_trigger_on", {75, 22}, {75, 22}, false, D, D},
    {"comboBox_cam_trigger_mode", {80, 22}, {80, 22}, true, F, F},
    {"label_2", {80, 22}, {80, 22}, false, D, D},
    {"lineEdit_cam_exp", {0, 0}, {80, 20}, true, F, F},
    {"label_3", {0, 0}, {80, 22}, false, D, D},
    {"comboBox_cam_filter", {80, 22}, {80, 22}, false, D, D},
    {"lineEdit_cam_filter_para", {0, 0}, {80, 22}, true, F, F},
    {"label_8", {0, 0}, {80, 22}, false, D, D},
    {"lineEdit_cam_ip", {0, 0}, {80, 22}, false, D, D},
    {"pushButton_software_trigger_once", {0, 0}, {kMax, kMax}, false, D, D},
    {"pushButton_cam_set", {0, 0}, {80, 22}, false, D, D},
    {"pushButton_cam_save", {80, 22}, {80, 22}, false, D, D},
    {"lineEdit_learn_name", {0, 0}, {100, 22}, true, F, F},
    {"comboBox_learn_pos_mode", {100, 22}, {100, 22}, false, D, D},
    {"lineEdit_learn_thresh", {0, 0}, {100, 22}, true, F, F},
    {"lineEdit_learn_free", {0, 0}, {100, 22}, true, F, F},
    {"lineEdit_learn_scale", {0, 0}, {100, 22}, false, D, D},
    {"checkBox_learn_positive", {0, 0}, {kMax, kMax}, false, D, D},
    {"label_9", {0, 0}, {kMax, kMax}, false, D, D},
    {"lineEdit_test_num", {0, 0}, {75, 22}, false, D, D},
};

// One item of a layout. The index is the order in which items were added, which can differ from
// reading order: in gridLayout_3 the check box at row 5, column 1 has index 11 and the label to
// its left index 12.
struct Cell
{
    // Object name of the layout, which has no row in kObjects.
    const char *layout;
    const char *carrier; // the widget the layout is set on
    // Counts from 0 without gaps within each layout, so the highest index plus one is the number
    // of items.
    int index;           // position among the layout's items
    // Look in kObjects first and then in kSpacers; the names do not overlap.
    const char *item;    // object name, or the spacer's name
    int row;             // -1 in a box layout
    // Also -1 in a box layout, where the index alone gives the place.
    int column;
};

// In gridLayout the cells are full and the index equals row x 3 + column: horizontalSpacer at 2, 2
// has 8. This does not hold for gridLayout_3, where label_4 at 1, 0 has 3 but label_5 at 2, 0 has
// 5, so take the index from the table and do not compute it. Spans are not recorded.
inline const Cell kCells[] = {
    {"verticalLayout", "layoutWidget", 0, "pushButton_temp_search", -1, -1},
    {"verticalLayout", "layoutWidget", 1, "pushButton_temp_open", -1, -1},
    {"verticalLayout", "layoutWidget", 2, "pushButton_temp_learn", -1, -1},
    {"verticalLayout", "layoutWidget", 3, "verticalSpacer", -1, -1},
    {"gridLayout", "groupBox_cam", 0, "pushButton_cam_open", 0, 0},
    {"gridLayout", "groupBox_cam", 1, "pushButton_cam_close", 0, 1},
    {"gridLayout", "groupBox_cam", 2, "checkBox_cam_2_gray", 0, 2},
    {"gridLayout", "groupBox_cam", 3, "checkBox_cam_trigger_on", 1, 0},
    {"gridLayout", "groupBox_cam", 4, "label", 1, 1},
    {"gridLayout", "groupBox_cam", 5, "comboBox_cam_trigger_mode", 1, 2},
    {"gridLayout", "groupBox_cam", 6, "label_2", 2, 0},
    {"gridLayout", "groupBox_cam", 7, "lineEdit_cam_exp", 2, 1},
    {"gridLayout", "groupBox_cam", 8, "horizontalSpacer", 2, 2},
    {"gridLayout", "groupBox_cam", 9, "label_3", 3, 0},
    {"gridLayout", "groupBox_cam", 10, "comboBox_cam_filter", 3, 1},
    {"gridLayout", "groupBox_cam", 11, "lineEdit_cam_filter_para", 3, 2},
    {"gridLayout", "groupBox_cam", 12, "label_8", 4, 0},
    {"gridLayout", "groupBox_cam", 13, "lineEdit_cam_ip", 4, 1},
    {"gridLayout", "groupBox_cam", 14, "horizontalSpacer_2", 4, 2},
    {"gridLayout", "groupBox_cam", 15, "pushButton_software_trigger_once", 5, 0},
    {"gridLayout", "groupBox_cam", 16, "pushButton_cam_set", 5, 1},
    {"gridLayout", "groupBox_cam", 17, "pushButton_cam_save", 5, 2},
    {"gridLayout_2", "groupBox", 0, "pushButton_learn_select", 0, 0},
    {"gridLayout_2", "groupBox", 1, "pushButton_learn_test", 0, 1},
    {"gridLayout_2", "groupBox", 2, "pushButton_learn_save", 0, 2},
    {"gridLayout_3", "layoutWidget1", 0, "label_learn_name", 0, 0},
    {"gridLayout_3", "layoutWidget1", 1, "lineEdit_learn_name", 0, 1},
    {"gridLayout_3", "layoutWidget1", 2, "horizontalSpacer_3", 0, 2},
    {"gridLayout_3", "layoutWidget1", 3, "label_4", 1, 0},
    {"gridLayout_3", "layoutWidget1", 4, "comboBox_learn_pos_mode", 1, 1},
    {"gridLayout_3", "layoutWidget1", 5, "label_5", 2, 0},
    {"gridLayout_3", "layoutWidget1", 6, "lineEdit_learn_thresh", 2, 1},
    {"gridLayout_3", "layoutWidget1", 7, "label_6", 3, 0},
    {"gridLayout_3", "layoutWidget1", 8, "lineEdit_learn_free", 3, 1},
    {"gridLayout_3", "layoutWidget1", 9, "label_7", 4, 0},
    {"gridLayout_3", "layoutWidget1", 10, "lineEdit_learn_scale", 4, 1},
    {"gridLayout_3", "layoutWidget1", 11, "checkBox_learn_positive", 5, 1},
    {"gridLayout_3", "layoutWidget1", 12, "label_9", 5, 0},
};

// A QSpacerItem is no QObject and carries no object name. The name here only links to kCells,
// whose layout and index lead to the real item.
struct Spacer
{
    const char *name;
    // Preferred width and height, before the layout stretches the spacer.
    QSize hint;
    // Expanding marks the direction in which the spacer takes up free room, Minimum the one in
    // which its hint is a lower bound.
    QSizePolicy::Policy horizontal;
    QSizePolicy::Policy vertical;
};

// The vertical one comes last in its box layout and takes the spare height, which keeps the three
// buttons above it together at the top.
inline const Spacer kSpacers[] = {
    {"verticalSpacer", {20, 40}, QSizePolicy::Minimum, QSizePolicy::Expanding},
    {"horizontalSpacer", {86, 20}, QSizePolicy::Expanding, QSizePolicy::Minimum},
    {"horizontalSpacer_2", {86, 20}, QSizePolicy::Expanding, QSizePolicy::Minimum},
    {"horizontalSpacer_3", {92, 20}, QSizePolicy::Expanding, QSizePolicy::Minimum},
};

} // namespace form_table
