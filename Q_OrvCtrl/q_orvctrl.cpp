/*
 * Runs a panel that shows a camera's pictures, learns templates from them and searches for those
 * templates. Camera frames, host matrices and opened picture files enter through set_cam_img,
 * which keeps the unscaled working image, makes a display-sized copy and records the scale between
 * the two. A mouse drag on the display gives a rectangle that this scale turns into camera pixels,
 * to be cut out and tried or saved as a template. Searches run on the working image, while
 * compose_display draws their marks over the display copy. The template list and the settings are
 * read from files before the camera object is made.
 */
#include "q_orvctrl.h"
#include "ui_q_orvctrl.h"

#include "camera_settings_file.h"
#include "display_overlay.h"
#include "grey_image.h"
#include "h_common_pro.h"
#include "image_window.h"
#include "info_line.h"
#include "input_validators.h"
#include "panel_font.h"
#include "panel_menus.h"
#include "picture_source.h"
#include "q_orvprocess.h"
#include "qcamerainterface.h"
#include "saturating_int.h"
#include "search_outcome.h"
#include "setting_paths.h"
#include "storage_document.h"
#include "template_files.h"
#include "template_list_editor.h"
#include "test_inputs.h"

#include <orv_log.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <limits>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// This size serves as the first pixmap, as the rectangle that accepts the mouse, and as the
// fallback when the settings hold an unusable display size.
constexpr int kDefaultShowWidth = 646;
constexpr int kDefaultShowHeight = 482;
constexpr int kRepaintIntervalMs = 500;
// No display is larger; a bigger size in the settings is a damaged file and
// would make every frame a gigabyte allocation.
constexpr int kMaxShowSide = 4096;
// The display label covers this rectangle of the widget.
const QRect kDisplayRect(0, 0, kDefaultShowWidth, kDefaultShowHeight);

// With `true` the border pixels do not count as inside: x must lie in 1 to 644 and y in 1 to 480.
// A press at (0,10) is refused, one at (1,10) is taken.
bool inside_display(const QPoint &pos)
{
    return kDisplayRect.contains(pos, true);
}

// Integer division drops the remainder, so both coordinates move down to a multiple of 4:
// (141,122) becomes (140,120). Callers test inside_display first, so no negative value, which
// would round the other way, gets here.
QPoint snap_to_grid(const QPoint &pos)
{
    return QPoint(pos.x() / 4 * 4, pos.y() / 4 * 4);
}

// One display coordinate in camera pixels, the product in single precision
// and truncated toward zero. A product beyond int (the scale of a damaged
// settings file) saturates, and the bounds test refuses it.
int to_camera_pixels(int display, float scale)
{
    const float v = static_cast<float>(display) * scale;
    // Both tests are written as negations so that a NaN, which fails every comparison, leaves here
    // with the lowest int instead of reaching the cast, where it would be undefined. As a position
    // or as a size, that value is refused by fits_strictly.
    if (!(v > -2147483648.0f))
        return std::numeric_limits<int>::min();
    // The limit is 2 to the power of 31 because the largest int has no exact float; anything below
    // this limit fits the cast.
    if (!(v < 2147483648.0f))
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Position and size are scaled and truncated separately, so the far edge can fall short of the
// scaled display edge. With a scale of 1.25, x 10 and width 10 both become 12, which ends at 24,
// whereas display edge 20 would scale to 25.
cv::Rect to_camera_rect(const QRect &rc, const cv::Point2f &scale)
{
    return cv::Rect(to_camera_pixels(rc.x(), scale.x), to_camera_pixels(rc.y(), scale.y),
                    to_camera_pixels(rc.width(), scale.x), to_camera_pixels(rc.height(), scale.y));
}

// The bound is strict on the right and bottom: a rectangle touching the last
// column or row is refused. Written so that no sum can overflow.
bool fits_strictly(const cv::Rect &rc, const cv::Mat &img)
{
    // In an image 640 columns wide, a rectangle at x 600 may be 39 wide but not 40. The tests of
    // rc.x and rc.y come first, so the subtractions work on values already known to lie within the
    // image. An empty image has no columns and refuses every rectangle.
    return rc.x >= 0 && rc.y >= 0 && rc.width >= 1 && rc.height >= 1 && rc.x < img.cols
        && rc.y < img.rows && rc.width < img.cols - rc.x && rc.height < img.rows - rc.y;
}

// Gives image pixels per display pixel: an image 1292 wide shown 646 wide gives 2.0. The divisors
// cannot be zero once init_sys_info has replaced unusable display sizes.
cv::Point2f display_to_image_scale(const cv::Mat &img, const CCameraSet &set)
{
    return cv::Point2f(static_cast<float>(img.cols) / static_cast<float>(set.cam_show_w),
                       static_cast<float>(img.rows) / static_cast<float>(set.cam_show_h));
}

QString size_line(const char *name, const cv::Mat &m)
{
    return QStringLiteral("%1,x:%2,y:%3,c:%4").arg(QLatin1String(name)).arg(m.cols).arg(m.rows).arg(m.channels());
}

// Reads a second copy of a template list and discards it. A missing or
// damaged file reads nothing; so does an over-large count, with a line.
void read_and_discard_template_list(const QString &path)
{
    // Kept outside the lambda so that a refused count can still be logged after the read has
    // ended.
    int count = 0;
    orv::read_storage(path, [&count](cv::FileStorage &fs) {
        count = static_cast<int>(fs["TemplateCount"]);
        // This test has to precede the vector, or a damaged count would decide how much memory is
        // asked for. A negative count passes it, but then gives an empty vector and a loop that
        // does not run.
        if (count > orv::kMaxTemplateCount)
            return;
        std::vector<CTemplateProperty> records(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            records[static_cast<std::size_t>(i)].read(fs[QStringLiteral("t%1").arg(i).toStdString()]);
    });
    if (count > orv::kMaxTemplateCount)
        qCDebug(orv_log_panel).noquote() << Q_OrvCtrl::tr("test_template_list TemplateCount %1 above %2 refused\n")
                     .arg(count)
                     .arg(orv::kMaxTemplateCount);
}

} // namespace

// The order of the steps matters. The form must exist before validators, menus and settings reach
// its fields, and init_sys_info must have checked the display size before the camera is connected,
// because set_cam_img resizes to that size and writes into m_pix_show.
Q_OrvCtrl::Q_OrvCtrl(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Q_OrvCtrl)
    , m_pix_show(nullptr)
    , m_scale(0.0f, 0.0f)
    , m_temp_model(nullptr)
    , m_cam(nullptr)
    , m_process(nullptr)
    , m_search_pt(0.0f, 0.0f)
    , m_frame_shown(0)
    , m_overlay(std::make_unique<orv::DisplayOverlay>([this] { show_composed(); }))
    , m_picture_frozen(false)
{
    // Before the form is built, so that every child takes it.
    setFont(orv::fitting_panel_font());
    ui->setupUi(this);
    m_roi_select_on = false;
    m_mouse_down = false;
    m_roi_ok = false;
    // The learning page stays locked until on_pushButton_temp_learn_clicked finds a selected
    // template.
    ui->tabWidget_ctrl->setTabEnabled(1, false);
    orv::install_input_validators(*ui);
    m_pix_show = new QPixmap(kDefaultShowWidth, kDefaultShowHeight);

    // The regular update leads to paintEvent, which brings a rectangle being dragged onto the
    // label even while no frames arrive.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    timer->start(kRepaintIntervalMs);

    m_temp_model = nullptr;
    ui->label_show_image->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    orv::install_template_menu(this, ui->listView_temp);
    orv::install_picture_menu(this, ui->label_show_image);
    init_sys_info();

    m_cam = new CameraDH;
    connect(m_cam, &CameraDH::sig_image, this, &Q_OrvCtrl::set_cam_img);
    m_process = new Q_OrvProcess;
}

// An open camera is stopped and closed before its object goes. The camera, the process, the pixmap
// and the form are owned here through plain pointers; the timer and the list model are children of
// the widget and go with it.
Q_OrvCtrl::~Q_OrvCtrl()
{
    if (m_cam->is_open()) {
        m_cam->stop();
        m_cam->close();
    }
    delete m_cam;
    delete m_process;
    delete m_pix_show;
    delete ui;
}

void Q_OrvCtrl::init_combo_items()
{
    const auto fill = [](QComboBox *box, std::initializer_list<const char *> items) {
        int index = 0;
        for (const char *text : items)
            box->insertItem(index++, QString::fromUtf8(text), QVariant());
    };
    // The order of the entries is part of the data: show_cam_set, get_cam_set_from_tab and the
    // learning page store and restore the bare index. Choosing 硬件, the third entry, puts 2 into
    // cam_mode, so inserting or moving an entry changes what saved settings and templates mean.
    fill(ui->comboBox_learn_pos_mode, {"形状", "质量", "双L", "单L", "H点", "交点"});
    fill(ui->comboBox_cam_filter, {"类型0", "类型1", "类型2"});
    fill(ui->comboBox_cam_trigger_mode, {"自由", "软件", "硬件"});
}

// The boxes are filled first because show_cam_set selects entries by index, and an empty box has
// none to select.
void Q_OrvCtrl::init_sys_info()
{
    init_combo_items();
    m_app_path = QCoreApplication::applicationDirPath();
    // Runs before the list is read, so that the panel loads the files as the recovery leaves them.
    orv::recover_template_files(m_app_path);
    read_template_pro_list(m_temp_list, orv::template_list_path(m_app_path));
    show_template_pro_list(m_temp_list);
    read_sys_set(m_cam_set, orv::sys_setting_path(m_app_path));
    qCDebug(orv_log_panel).noquote() << QString::fromStdString(m_cam_set.ip_str);
    // The display size is a divisor for the scale and the target of the resize in set_cam_img, so
    // zero, negative and huge values are replaced here, before either use. One bad side replaces
    // both, which keeps the pair in proportion.
    if (m_cam_set.cam_show_w <= 0 || m_cam_set.cam_show_h <= 0 || m_cam_set.cam_show_w > kMaxShowSide
        || m_cam_set.cam_show_h > kMaxShowSide) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("display size %1 x %2 unusable, using %3 x %4")
                     .arg(m_cam_set.cam_show_w).arg(m_cam_set.cam_show_h)
                     .arg(kDefaultShowWidth).arg(kDefaultShowHeight);
        m_cam_set.cam_show_w = kDefaultShowWidth;
        m_cam_set.cam_show_h = kDefaultShowHeight;
    }
    show_cam_set(m_cam_set);
    // Until the first frame, the settings tell the camera's size.
    m_scale.x = static_cast<float>(m_cam_set.cam_w) / static_cast<float>(m_cam_set.cam_show_w);
    m_scale.y = static_cast<float>(m_cam_set.cam_h) / static_cast<float>(m_cam_set.cam_show_h);
}

bool Q_OrvCtrl::read_sys_set(CCameraSet &set, QString path)
{
    return orv::read_sys_set(set, path);
}

bool Q_OrvCtrl::write_sys_set(CCameraSet &set, QString path)
{
    return orv::write_sys_set(set, path);
}

bool Q_OrvCtrl::read_template_pro_list(QList<CTemplateProperty> &list, QString path)
{
    return orv::read_template_pro_list(list, path);
}

bool Q_OrvCtrl::write_template_pro_list(QList<CTemplateProperty> &list, QString path)
{
    return orv::write_template_pro_list(list, path);
}

// The row number is the only link between a record in the list and its bitmap, because the file
// path is made from the index. Whatever reorders the list has to keep the bitmaps in step.
void Q_OrvCtrl::read_template_img(cv::Mat &img, int index)
{
    img = orv::read_template_img(orv::template_bitmap_path(m_app_path, index));
}

bool Q_OrvCtrl::write_template_img(cv::Mat &img, int index)
{
    return orv::write_template_img(img, orv::template_bitmap_path(m_app_path, index));
}

// ---- frames and painting ----------------------------------------------------

void Q_OrvCtrl::set_cam_img(cv::Mat *img)
{
    if (!img)
        return;
    // A frozen picture ignores the camera, not a host's matrix; the check
    // needs no lock.
    if (m_picture_frozen && m_cam->is_frame_matrix(img))
        return;
    // After `copied` the working image already holds the frame. `not_new` ends the call without
    // repainting, and any other matrix is copied below, since take_frame has not filled m_mat_img
    // from it.
    switch (m_cam->take_frame(img, m_mat_img, m_frame_shown)) {
    case FrameHandover::Take::copied:
        break;
    case FrameHandover::Take::not_new:
        return;
    case FrameHandover::Take::other_matrix:
        // A host's matrix, or a driver's matrix of an earlier geometry,
        // which no callback writes any more.
        if (img->empty())
            return;
        // A deep copy: the caller may change or release its matrix afterwards without touching the
        // working image.
        img->copyTo(m_mat_img);
        break;
    }
    if (m_mat_img.empty())
        return;
    try {
        cv::resize(m_mat_img, m_mat_show, cv::Size(m_cam_set.cam_show_w, m_cam_set.cam_show_h), 0, 0,
                   cv::INTER_LINEAR);
    } catch (const cv::Exception &e) {
        // A host may hand in a matrix that OpenCV cannot resize; the
        // exception must not reach Qt's event loop.
        qCDebug(orv_log_panel).noquote() << QStringLiteral("set_cam_img cannot resize: %1").arg(QString::fromStdString(e.msg));
        return;
    }
    // The clean display copy is kept apart from m_pix_show, so that marks can be redrawn or
    // removed later without a new frame.
    m_qimg_show = cvMat2QImage(m_mat_show);
    show_composed();
    // The camera may deliver another size than the settings name: the
    // picture on the display is what a selection is made on.
    m_scale = display_to_image_scale(m_mat_img, m_cam_set);
    qCDebug(orv_log_panel_frame).noquote() << QStringLiteral("w:%1,h:%2,c:%3").arg(m_mat_img.cols).arg(m_mat_img.rows).arg(m_mat_img.channels());
}

// Starts again from m_qimg_show on each call, so old marks vanish instead of piling up. A null
// pixmap cannot be painted on, hence the early return. The painter ends with this method, before
// show_composed hands the pixmap to the label.
void Q_OrvCtrl::compose_display()
{
    m_pix_show->convertFromImage(m_qimg_show);
    if (m_pix_show->isNull() || !m_overlay->has_drawing())
        return;
    QPainter painter(m_pix_show);
    m_overlay->paint(painter);
}

void Q_OrvCtrl::show_composed()
{
    compose_display();
    ui->label_show_image->setPixmap(*m_pix_show);
}

// While the button is down, sl_show_roi_rc only composes m_pix_show; here the result reaches the
// label. Without a drag the label already has its picture from show_composed or from one of the
// test commands, and must not be overwritten.
void Q_OrvCtrl::paintEvent(QPaintEvent *)
{
    if (m_mouse_down)
        ui->label_show_image->setPixmap(*m_pix_show);
}

void Q_OrvCtrl::on_tabWidget_ctrl_currentChanged(int index)
{
    // Coming back to the first page locks the learning page again and rebuilds the list, because a
    // save may have changed a name. Rebuilding a list that is not empty resets the model and with
    // it the selection, so a template has to be picked anew.
    if (index == 0) {
        ui->tabWidget_ctrl->setTabEnabled(1, false);
        show_template_pro_list(m_temp_list);
    } else if (index == 1) {
        // The row is -1 when nothing is selected; the fields then keep their contents.
        const int row = ui->listView_temp->currentIndex().row();
        if (row >= 0 && row < m_temp_list.size())
            show_temp_property(m_temp_list[row]);
    }
}

// ---- ROI selection ----------------------------------------------------------

void Q_OrvCtrl::on_pushButton_learn_select_clicked()
{
}

// Arms a new selection. m_roi_ok falls at once, so the previous rectangle can no longer be learnt
// or tested while the new one is pending. clear_search_result comes last, so that its repaint
// shows the picture without the old rectangle and the old marks.
void Q_OrvCtrl::on_pushButton_learn_select_clicked(bool checked)
{
    if (!checked)
        return;
    m_roi_rc.setTopLeft(QPoint(0, 0));
    m_roi_rc.setBottomRight(QPoint(0, 0));
    m_roi_press = QPoint(0, 0);
    m_roi_select_on = true;
    m_roi_ok = false;
    m_overlay->hide_roi();
    clear_search_result();
}

void Q_OrvCtrl::mousePressEvent(QMouseEvent *event)
{
    if (inside_display(event->pos()) && ui->pushButton_learn_select->isChecked()
        && event->button() == Qt::LeftButton) {
        m_mouse_down = true;
        // The press point is kept apart from m_roi_rc because a drag up or to the left moves the
        // top left corner away from it.
        m_roi_press = snap_to_grid(event->pos());
        m_roi_rc.setTopLeft(m_roi_press);
    }
    show_template_row_readout();
}

// The press point and `corner` span the rectangle whatever the direction of
// the drag; `shorten` pulls the far edges in by one pixel on release.
void Q_OrvCtrl::set_roi_from_drag(const QPoint &corner, int shorten)
{
    // QRect counts its bottom right pixel as inside, so its width is right minus left plus 1. A
    // drag from (100,80) to (140,120) is 41 by 41 while moving, and 40 by 40 once `shorten` is 1.
    // A click without movement then ends with width and height 0, which the release recognises as
    // empty.
    const QPoint top_left(std::min(m_roi_press.x(), corner.x()), std::min(m_roi_press.y(), corner.y()));
    const QPoint bottom_right(std::max(m_roi_press.x(), corner.x()) - shorten,
                              std::max(m_roi_press.y(), corner.y()) - shorten);
    const QRect rc(top_left, bottom_right);
    m_roi_rc = rc.isEmpty() ? rc : (rc & kDisplayRect);
    m_overlay->show_roi(m_roi_rc);
}

void Q_OrvCtrl::mouseMoveEvent(QMouseEvent *event)
{
    // With tracking on, moves arrive without a pressed button too, so sig_mouse_mose reports the
    // position outside a drag as well.
    setMouseTracking(true);
    // A move beyond the display leaves the rectangle at its last position inside; the signal below
    // is sent regardless.
    if (m_roi_select_on && m_mouse_down && inside_display(event->pos())) {
        set_roi_from_drag(snap_to_grid(event->pos()), 0);
        m_roi_ok = true;
        sl_show_roi_rc();
        show_roi_readout();
    }
    emit sig_mouse_mose(event->pos());
}

void Q_OrvCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!inside_display(event->pos()) || !ui->pushButton_learn_select->isChecked() || !m_roi_select_on
        || event->button() != Qt::LeftButton)
        return;
    // The far edges come in by one pixel here, so that the final size is a multiple of 4, like the
    // grid. Pressing at (100,80) and releasing at (141,122) snaps to (140,120) and gives
    // (100,80,40,40).
    set_roi_from_drag(snap_to_grid(event->pos()), 1);
    // A rectangle without width or height cannot be cut.
    if (m_roi_rc.isEmpty())
        m_roi_ok = false;
    m_mouse_down = false;
    m_roi_select_on = false;
    // setChecked does not emit clicked, so this does not run on_pushButton_learn_select_clicked,
    // and the finished rectangle survives.
    ui->pushButton_learn_select->setChecked(false);
    show_roi_readout();
    // The final rectangle stays on the picture, frames or none.
    if (!m_qimg_show.isNull())
        show_composed();
}

void Q_OrvCtrl::sl_show_roi_rc()
{
    compose_display();
}

void Q_OrvCtrl::show_roi_readout()
{
    orv::show_info_line(ui->label_test_info, tr("roi") + QStringLiteral("(%1,%2,%3,%4)")
                                                  .arg(m_roi_rc.x())
                                                  .arg(m_roi_rc.y())
                                                  .arg(m_roi_rc.width())
                                                  .arg(m_roi_rc.height()));
}

void Q_OrvCtrl::show_template_row_readout()
{
    orv::show_info_line(ui->label_test_info, tr("temp") + QStringLiteral("(%1)").arg(ui->listView_temp->currentIndex().row()));
}

// ---- camera panel -----------------------------------------------------------

void Q_OrvCtrl::show_cam_set(CCameraSet &set)
{
    ui->checkBox_cam_2_gray->setChecked(set.gray != 0);
    ui->comboBox_cam_filter->setCurrentIndex(set.filter_type);
    ui->lineEdit_cam_filter_para->setText(QString::number(set.filter_para));
    ui->checkBox_cam_trigger_on->setChecked(set.triger_mode_on != 0);
    ui->lineEdit_cam_exp->setText(QString::number(set.exp_time));
    ui->comboBox_cam_trigger_mode->setCurrentIndex(set.cam_mode);
    ui->lineEdit_cam_ip->setText(QString::fromStdString(set.ip_str));
}

void Q_OrvCtrl::get_cam_set_from_tab(CCameraSet &set)
{
    // Fills just the fields that the page shows; the camera size and display size in `set` keep
    // their values. Text that is not a number becomes 0, which is why the save checks the fields
    // before calling this.
    set.gray = ui->checkBox_cam_2_gray->isChecked() ? 1 : 0;
    set.filter_type = ui->comboBox_cam_filter->currentIndex();
    set.filter_para = ui->lineEdit_cam_filter_para->text().toInt(nullptr, 10);
    set.triger_mode_on = ui->checkBox_cam_trigger_on->isChecked() ? 1 : 0;
    set.exp_time = ui->lineEdit_cam_exp->text().toInt(nullptr, 10);
    set.cam_mode = ui->comboBox_cam_trigger_mode->currentIndex();
    set.ip_str = ui->lineEdit_cam_ip->text().toStdString();
}

// The open button stays down exactly while the driver holds the camera:
// only the close button lets it go.
void Q_OrvCtrl::on_pushButton_cam_open_clicked(bool checked)
{
    // 打开 also ends a picture shown from a file; a running camera goes on.
    m_picture_frozen = false;
    // The click has already toggled the button, so it is pressed down again while the camera stays
    // open.
    if (m_cam->is_open()) {
        ui->pushButton_cam_open->setChecked(true);
        return;
    }
    if (!checked)
        return;
    if (m_cam->get_device_count() < 1) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("no camera found");
        orv::show_info_line(ui->label_test_info, QString::fromUtf8("未找到相机"));
        ui->pushButton_cam_open->setChecked(false);
        return;
    }
    // The trigger settings come from m_cam_set, not from the page, so edits count here only after
    // a save. The results of the single calls are not looked at; is_open after the start decides
    // whether the whole sequence worked.
    m_cam->open(m_cam_set.ip_str, 0);
    m_cam->set_camera_para(Type_QC_Freerun, 0.0);
    m_cam->set_trigger_mode_on(m_cam_set.triger_mode_on != 0);
    m_cam->set_trigger_mode(static_cast<eCamTriggerMode>(m_cam_set.cam_mode));
    m_cam->start();
    // The driver has logged why the open failed.
    if (!m_cam->is_open()) {
        orv::show_info_line(ui->label_test_info, QString::fromUtf8("相机打开失败"));
        ui->pushButton_cam_open->setChecked(false);
        return;
    }
    show_exposure_readout();
}

// The open does not send the saved exposure, so the two may differ.
void Q_OrvCtrl::show_exposure_readout()
{
    const QString saved = QString::number(m_cam_set.exp_time);
    // Ten significant digits keep long exposures readable: 1234567 is shown in full, where the
    // default of six digits would give 1.23457e+06. If the camera does not report a value, the
    // saved one is shown alone.
    double reported = 0.0;
    if (m_cam->get_exp_time(reported))
        orv::show_info_line(ui->label_test_info, QString::fromUtf8("相机曝光%1us，保存值%2us")
                                         .arg(QString::number(reported, 'g', 10), saved));
    else
        orv::show_info_line(ui->label_test_info, QString::fromUtf8("保存曝光值%1us").arg(saved));
}

void Q_OrvCtrl::on_pushButton_cam_close_clicked()
{
    // Read before the close, since afterwards the state could no longer tell the two messages
    // apart.
    const bool was_open = m_cam->is_open();
    m_cam->close();
    ui->pushButton_cam_open->setChecked(false);
    clear_search_result();
    orv::show_info_line(ui->label_test_info, QString::fromUtf8(was_open ? "相机已关闭" : "相机未打开"));
}

void Q_OrvCtrl::on_pushButton_software_trigger_once_clicked()
{
    const bool open = m_cam->is_open();
    m_cam->send_software_trigger_once();
    // An open camera answers with a frame; a closed one must say so.
    if (!open)
        say_camera_closed();
}

void Q_OrvCtrl::say_camera_closed()
{
    orv::show_info_line(ui->label_test_info, QString::fromUtf8("相机未打开"));
}

// The validator keeps the exposure above 10 us.
void Q_OrvCtrl::on_pushButton_cam_set_clicked()
{
    if (!orv::fields_acceptable({ui->lineEdit_cam_exp}, ui->label_test_info))
        return;
    const int exposure = ui->lineEdit_cam_exp->text().toInt(nullptr, 10);
    if (!m_cam->is_open()) {
        say_camera_closed();
        return;
    }
    // Sends the typed exposure to the camera without storing it: m_cam_set changes in the save.
    // With 5000 saved and 8000 typed, the readout below therefore still names 5000 as the saved
    // value, next to what the camera reports.
    if (!m_cam->set_exp_time(static_cast<double>(exposure))) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("exposure %1 refused by the camera").arg(exposure);
        orv::show_info_line(ui->label_test_info, QString::fromUtf8("相机不接受曝光时间%1us").arg(exposure));
        return;
    }
    m_cam->send_software_trigger_once();
    show_exposure_readout();
}

void Q_OrvCtrl::on_pushButton_cam_save_clicked()
{
    if (!orv::fields_acceptable({ui->lineEdit_cam_exp, ui->lineEdit_cam_filter_para, ui->lineEdit_cam_ip},
                                ui->label_test_info))
        return;
    // The settings in memory take the page's values before the file is written, so they hold for
    // this run even if the write fails. Nothing is sent to an open camera here.
    get_cam_set_from_tab(m_cam_set);
    const bool saved = write_sys_set(m_cam_set, orv::sys_setting_path(m_app_path));
    orv::show_info_line(ui->label_test_info, QString::fromUtf8(saved ? "相机设置已保存" : "相机设置保存失败"));
}

// ---- template list and learning ---------------------------------------------

void Q_OrvCtrl::show_template_pro_list(QList<CTemplateProperty> &list)
{
    // An empty list leaves the view as it is; finish_template_edit clears the model itself in that
    // case.
    if (list.isEmpty())
        return;
    // The model is made once and refilled later. The view has a selection model for it only after
    // setModel, and that one stays while the model is the same, so a connection on each call would
    // run clear_search_result several times per change.
    const bool first = !m_temp_model;
    if (first)
        m_temp_model = new QStandardItemModel(this);
    m_temp_model->clear();
    for (const CTemplateProperty &rec : list)
        m_temp_model->appendRow(new QStandardItem(QString::fromStdString(rec.name)));
    ui->listView_temp->setModel(m_temp_model);
    // A result belongs to the template it was found for.
    if (first)
        connect(ui->listView_temp->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &Q_OrvCtrl::clear_search_result);
    qCDebug(orv_log_panel).noquote() << tr("show_template_pro_list \n");
}

// The learning page shows the deviation d of a range held as 100 - d to 100 + d.
void Q_OrvCtrl::show_temp_property(CTemplateProperty &rec)
{
    // The deviation is taken from the start of each range: a degree_start of 85 shows as 15. The
    // end is not read, since get_temp_property_from_tab writes both ends from one number.
    ui->lineEdit_learn_name->setText(QString::fromStdString(rec.name));
    ui->comboBox_learn_pos_mode->setCurrentIndex(rec.cen_type);
    ui->lineEdit_learn_thresh->setText(QString::number(rec.grad_th));
    ui->lineEdit_learn_free->setText(QString::number(orv::saturating_sub(100, rec.degree_start)));
    ui->lineEdit_learn_scale->setText(QString::number(orv::saturating_sub(100, rec.scale_start)));
    ui->checkBox_learn_positive->setChecked(rec.positive != 0);
}

void Q_OrvCtrl::get_temp_property_from_tab(CTemplateProperty &rec)
{
    rec.name = ui->lineEdit_learn_name->text().toStdString();
    rec.cen_type = static_cast<eTemplateCenType>(ui->comboBox_learn_pos_mode->currentIndex());
    rec.grad_th = ui->lineEdit_learn_thresh->text().toInt(nullptr, 10);
    // A typed 15 becomes the range 85 to 115, and 0 or unreadable text becomes 100 to 100. The
    // arithmetic saturates, so an extreme number cannot overflow.
    const int degree = ui->lineEdit_learn_free->text().toInt(nullptr, 10);
    rec.degree_start = orv::saturating_sub(100, degree);
    rec.degree_end = orv::saturating_add(100, degree);
    const int scale = ui->lineEdit_learn_scale->text().toInt(nullptr, 10);
    rec.scale_start = orv::saturating_sub(100, scale);
    rec.scale_end = orv::saturating_add(100, scale);
    rec.positive = ui->checkBox_learn_positive->isChecked() ? 1 : 0;
}

void Q_OrvCtrl::on_pushButton_temp_learn_clicked()
{
    // Only unlocks the page; its fields are filled by on_tabWidget_ctrl_currentChanged when the
    // operator switches to it.
    if (ui->listView_temp->currentIndex().row() >= 0)
        ui->tabWidget_ctrl->setTabEnabled(1, true);
    else
        show_select_notice();
}

// A trial search: the ROI cut as the save would cut it, with the page's
// parameters; nothing is stored.
void Q_OrvCtrl::on_pushButton_learn_test_clicked()
{
    const int row = ui->listView_temp->currentIndex().row();
    // Starts from a copy of the selected record, so that values the page does not show take part
    // in the trial, or from a default record when no row is valid. The list itself stays
    // unchanged.
    CTemplateProperty rec = row >= 0 && row < m_temp_list.size() ? m_temp_list[row] : CTemplateProperty();
    get_temp_property_from_tab(rec);
    cv::Mat cut;
    get_temp_img_from_learn_tab(cut);
    cv::Mat temp = orv::grey_image(cut);
    search_template(temp, rec, orv::SearchFailure::no_roi);
}

// Scales the selection to camera pixels, logs both rectangles and tells
// whether the camera rectangle lies strictly inside the working image.
bool Q_OrvCtrl::camera_roi_of_selection(cv::Rect &rc)
{
    // `rc` is filled even when the answer is false. With a scale of 2 in both directions, the
    // selection (100,80,40,40) becomes (200,160,80,80).
    rc = to_camera_rect(m_roi_rc, m_scale);
    qCDebug(orv_log_panel).noquote() << QStringLiteral("_rci,%1,%2,%3,%4").arg(m_roi_rc.x()).arg(m_roi_rc.y()).arg(m_roi_rc.width()).arg(m_roi_rc.height());
    qCDebug(orv_log_panel).noquote() << QStringLiteral("_rc,%1,%2,%3,%4").arg(rc.x).arg(rc.y).arg(rc.width).arg(rc.height);
    return fits_strictly(rc, m_mat_img);
}

void Q_OrvCtrl::get_temp_img_from_learn_tab(cv::Mat &img)
{
    // On each refusal `img` is left untouched, so callers pass an empty matrix and recognise a
    // failure by its still being empty.
    if (!m_roi_ok) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("get_temp_img_from_learn_tab fail");
        return;
    }
    cv::Rect rc;
    if (!camera_roi_of_selection(rc))
        return;
    // This is a view into the working image, not a copy. It is meant for use at once: writing
    // through it would change m_mat_img, and a later frame may overwrite the same pixels.
    img = m_mat_img(rc);
}

// `rec` and `index` are set only when the answer is true; otherwise the caller's values stay.
bool Q_OrvCtrl::get_temp_property_index(CTemplateProperty &rec, int &index)
{
    const int row = ui->listView_temp->currentIndex().row();
    if (row < 0) {
        qCDebug(orv_log_panel).noquote() << tr("get_temp_property_index ind<0\n");
        return false;
    }
    if (row < m_temp_list.size()) {
        rec = m_temp_list[row];
        index = row;
        qCDebug(orv_log_panel).noquote() << tr("get_temp_property_index ok\n");
        return true;
    }
    qCDebug(orv_log_panel).noquote() << tr("get_temp_property_index size<ind\n");
    return false;
}

// The bitmap is saved before the list, and the record changes only once its
// bitmap is saved: a template never searches with a picture it was not
// learnt from. A name the list file could not keep is refused up front.
void Q_OrvCtrl::on_pushButton_learn_save_clicked()
{
    if (!orv::fields_acceptable({ui->lineEdit_learn_thresh, ui->lineEdit_learn_free, ui->lineEdit_learn_scale},
                                ui->label_test_info))
        return;
    const int row = ui->listView_temp->currentIndex().row();
    const bool row_ok = row >= 0 && row < m_temp_list.size();
    CTemplateProperty learnt;
    // The edits go into a copy, which replaces the list entry further down, once the name is
    // accepted and any new bitmap is written.
    if (row_ok) {
        learnt = m_temp_list[row];
        get_temp_property_from_tab(learnt);
        if (!orv::storable_text(learnt.name)) {
            qCDebug(orv_log_panel).noquote()
                << QStringLiteral("template name of %1 bytes refused: the list file keeps at most %2, "
                                  "without control characters or enclosing double quotes")
                       .arg(learnt.name.size())
                       .arg(orv::kMaxTextBytes);
            orv::show_info_line(ui->label_test_info, QString::fromUtf8("模板名称无效，未保存"));
            return;
        }
    }
    cv::Mat img;
    get_temp_img_from_learn_tab(img);
    // An empty cut has no rows, and a cut of a single row is refused as well. The save then goes
    // on with the parameters alone and keeps the existing bitmap.
    const bool has_picture = img.rows >= 2;
    if (!has_picture) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("write_template_img fail");
    } else if (row_ok) {
        cv::Mat grey = orv::grey_image(img);
        if (!write_template_img(grey, row)) {
            qCDebug(orv_log_panel).noquote() << QStringLiteral("write_template_img %1 not saved, template list unchanged")
                                                    .arg(orv::template_bitmap_path(m_app_path, row));
            orv::show_info_line(ui->label_test_info, QString::fromUtf8("模板图像保存失败，模板未更新"));
            return;
        }
    }
    if (row_ok)
        m_temp_list[row] = learnt;
    const bool list_saved = write_template_pro_list(m_temp_list, orv::template_list_path(m_app_path));
    // The first matching case wins: a failed write of the list outranks a missing selection, and
    // that outranks a missing picture.
    const char *said = !list_saved ? "模板列表保存失败"
                       : !row_ok   ? "未选择模板，未保存"
                       : !has_picture ? "模板参数已保存，无选区，图像未更新"
                                      : "模板已保存";
    orv::show_info_line(ui->label_test_info, QString::fromUtf8(said));
    // Only the drawing goes. m_roi_rc and m_roi_ok stay, so the same selection can be tested or
    // saved again without a new drag.
    m_overlay->hide_roi();
    if (!m_qimg_show.isNull())
        show_composed();
}

// ---- search, open and test --------------------------------------------------

void Q_OrvCtrl::show_select_notice()
{
    orv::show_notice(QString::fromUtf8("请选择对象"));
}

void Q_OrvCtrl::on_pushButton_temp_search_clicked()
{
    const int row = ui->listView_temp->currentIndex().row();
    if (row < 0) {
        show_select_notice();
        return;
    }
    if (row >= m_temp_list.size())
        return;
    search(row);
}

QVariantList Q_OrvCtrl::search(int row)
{
    // A row outside the list still goes through search_template, so that the info line, the
    // display and sig_search_done report the failure just as they do for any other search.
    if (row < 0 || row >= m_temp_list.size()) {
        cv::Mat none;
        CTemplateProperty rec;
        return search_template(none, rec, orv::SearchFailure::no_template);
    }
    // The bitmap is read from its file for each search, so a template saved a moment ago is used
    // at once.
    read_template_img(m_mat_temp, row);
    qCDebug(orv_log_panel).noquote() << size_line("m_mat_temp", m_mat_temp);
    qCDebug(orv_log_panel).noquote() << size_line("m_mat_img", m_mat_img);
    return search_template(m_mat_temp, m_temp_list[row], orv::SearchFailure::no_bitmap);
}

// Searches the grey version of the picture, so that a colour camera finds
// what it learnt. `missing` tells why an empty template is empty.
QVariantList Q_OrvCtrl::search_template(cv::Mat &temp, CTemplateProperty &rec, orv::SearchFailure missing)
{
    orv::SearchOutcome outcome;
    outcome.name = QString::fromStdString(rec.name);
    // The order decides which reason the operator sees: a missing template comes before a missing
    // picture, and a missing picture before an empty template. The matcher runs only when both
    // images have content.
    if (missing == orv::SearchFailure::no_template) {
        outcome.failure = missing;
    } else if (m_mat_img.empty()) {
        outcome.failure = orv::SearchFailure::no_picture;
    } else if (temp.empty()) {
        outcome.failure = missing;
    } else {
        cv::Mat img = orv::grey_image(m_mat_img);
        QElapsedTimer clock;
        clock.start();
        // A failed match may leave entries behind; they are dropped, so that the code below can
        // judge success by whether the vector is empty. The clock covers this call but not the
        // grey conversion, and 2500000 ns are reported as 2.5 ms.
        if (!m_process->q_image_match(temp, img, rec, outcome.matches))
            outcome.matches.clear();
        outcome.elapsed_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // Taken straight after the match, because it describes the latest run of m_process.
        const OrvSearchReport report = m_process->q_last_report();
        outcome.failure = outcome.matches.empty() ? orv::failure_of(report) : orv::SearchFailure::none;
        outcome.best_score = report.best_score;
    }
    if (outcome.matches.empty()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("not found");
        m_overlay->show_not_found(tr("%1 not found").arg(outcome.name).trimmed());
    } else {
        m_search_pt = outcome.matches.front().point;
        qCDebug(orv_log_panel).noquote() << QStringLiteral("pos,x:%1,y:%2")
                     .arg(QString::number(static_cast<double>(m_search_pt.x), 'g', 6),
                          QString::number(static_cast<double>(m_search_pt.y), 'g', 6));
        // The picture on the display was made from this image.
        const QPointF camera_per_display(static_cast<double>(m_mat_img.cols) / m_qimg_show.width(),
                                         static_cast<double>(m_mat_img.rows) / m_qimg_show.height());
        // The ratio above is worked out from the two images, not from m_scale, because
        // show_working_image_unscaled can put up a picture at full size, where the ratio is 1.
        // Without a display image the ratio would divide by zero, so the loop then runs over an
        // empty vector and does not use it.
        QVector<orv::OverlayMatch> shown;
        for (const OrvMatch &m : m_qimg_show.isNull() ? std::vector<OrvMatch>() : outcome.matches)
            shown << orv::overlay_match(QPointF(m.centre.x, m.centre.y), QPointF(m.point.x, m.point.y), m.angle,
                                        m.scale, QSize(temp.cols, temp.rows), camera_per_display,
                                        orv::match_label(outcome.name, m), m_qimg_show.size());
        m_overlay->show_matches(shown);
    }
    orv::show_info_line(ui->label_test_info, orv::outcome_line(outcome));
    if (!m_qimg_show.isNull())
        show_composed();
    const QVariantList matches = orv::match_list(outcome.matches);
    // Sent for failures as well, with false and an empty list. It comes after the info line and
    // the repaint, so a directly connected host finds the panel up to date.
    emit sig_search_done(!outcome.matches.empty(), matches);
    return matches;
}

void Q_OrvCtrl::clear_search_result()
{
    m_overlay->clear_result();
    if (!m_qimg_show.isNull())
        show_composed();
}

void Q_OrvCtrl::on_pushButton_temp_open_clicked()
{
    const int row = ui->listView_temp->currentIndex().row();
    if (row < 0) {
        qCDebug(orv_log_panel).noquote() << tr("on_pushButton_temp_open_clicked, not clicked\n");
        return;
    }
    read_template_img(m_mat_temp, row);
    if (m_mat_temp.rows == 0)
        return;
    orv::show_in_window("temp", m_mat_temp);
}

void Q_OrvCtrl::show_working_image_unscaled()
{
    // The conversion changes the working image itself, so later cuts and searches see the grey
    // picture, and open_picture then reads files as grey too. An empty matrix counts as one
    // channel and skips the conversion.
    if (ui->checkBox_cam_2_gray->isChecked() && m_mat_img.channels() > 1)
        cv::cvtColor(m_mat_img, m_mat_img, cv::COLOR_BGR2GRAY);
    m_qimg_show = cvMat2QImage(m_mat_img);
    m_pix_show->convertFromImage(m_qimg_show);
    ui->label_show_image->setPixmap(*m_pix_show);
}

void Q_OrvCtrl::on_pushButton_test_clicked()
{
    // An empty or unreadable field gives 0 and so runs the first test. A number without a case
    // does nothing.
    const int n = ui->lineEdit_test_num->text().toInt(nullptr, 10);
    switch (n) {
    case 0:
        m_mat_img = orv::read_test_image(m_app_path);
        show_working_image_unscaled();
        break;
    case 1: {
        cv::Rect rc;
        // Puts the cut on the label without touching m_pix_show, so the next composed picture
        // replaces it.
        if (camera_roi_of_selection(rc))
            ui->label_show_image->setPixmap(QPixmap::fromImage(cvMat2QImage(m_mat_img(rc))));
        break;
    }
    case 2: {
        Q_OrvProcess process;
        orv::show_info_line(ui->label_test_info, tr("roi") + QStringLiteral("(%1)").arg(process.test()));
        break;
    }
    case 3:
        orv::show_info_line(ui->label_test_info, QCoreApplication::applicationDirPath());
        break;
    case 4:
        read_and_discard_template_list(orv::test_template_list_path(m_app_path));
        break;
    case 5: {
        CTemplateProperty rec;
        int index = -1;
        // The results are dropped; what remains of this test is the line that
        // get_temp_property_index logs.
        get_temp_property_index(rec, index);
        break;
    }
    case 6:
        m_mat_img = m_cam->get_image();
        show_working_image_unscaled();
        break;
    default:
        break;
    }
}

// ---- editing the template list ----------------------------------------------

// Shows the list as the files now hold it and selects `select` (-1: none).
QString Q_OrvCtrl::finish_template_edit(const char *command, orv::TemplateEdit result, const QString &name,
                                        int select)
{
    // An empty text means success. After a refusal the view, its selection and the search marks
    // stay as they were, and the text goes back to the caller.
    const QString refusal = orv::template_edit_text(result, name);
    if (!refusal.isEmpty()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 refused: %2").arg(QLatin1String(command), refusal);
        return refusal;
    }
    // An empty list would leave the view showing the last template.
    if (m_temp_list.isEmpty() && m_temp_model)
        m_temp_model->clear();
    show_template_pro_list(m_temp_list);
    const QAbstractItemModel *model = ui->listView_temp->model();
    // Refilling the model has dropped the selection, so it is set again here. There may be no
    // model yet if no template was ever shown, and `select` -1 asks for no selection. Selecting a
    // row also clears an earlier search result through the connection made in
    // show_template_pro_list.
    ui->listView_temp->setCurrentIndex(model && select >= 0 ? model->index(select, 0) : QModelIndex());
    qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 ok").arg(QLatin1String(command));
    return QString();
}

QString Q_OrvCtrl::new_template(const QString &name)
{
    // The append has its own statement because the order in which arguments are evaluated is not
    // fixed: the size has to be read afterwards. When a list of 3 grows to 4, row 3 is selected.
    const orv::TemplateEdit result = orv::append_template(m_temp_list, m_app_path, name);
    return finish_template_edit("new_template", result, name, m_temp_list.size() - 1);
}

QString Q_OrvCtrl::rename_template(int row, const QString &name)
{
    return finish_template_edit("rename_template", orv::rename_template(m_temp_list, m_app_path, row, name), name, row);
}

QString Q_OrvCtrl::delete_template(int row)
{
    // Nothing is selected afterwards, so the next search or edit has to name its template anew.
    return finish_template_edit("delete_template", orv::remove_template(m_temp_list, m_app_path, row), QString(), -1);
}

// ---- picture files ----------------------------------------------------------

QString Q_OrvCtrl::save_picture(const QString &path)
{
    // An existing directory gets a generated file name; any other path is taken as the file
    // itself. What is written is the working image at full size, without the marks on the display.
    const QString target = QFileInfo(path).isDir() ? orv::new_picture_path(path) : path;
    const QString refusal = orv::write_picture_file(m_mat_img, target);
    if (!refusal.isEmpty()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("save_picture refused: %1").arg(refusal);
        return refusal;
    }
    qCDebug(orv_log_panel).noquote() << QStringLiteral("save_picture ok %1").arg(target);
    return QString();
}

// The directory is only remembered here; save_picture does not consult it and goes by the path it
// is given.
void Q_OrvCtrl::set_picture_dir(const QString &dir)
{
    m_picture_dir = dir;
}

QString Q_OrvCtrl::picture_dir() const
{
    return m_picture_dir;
}

QString Q_OrvCtrl::open_picture(const QString &path)
{
    // The picture takes the kind of the camera's frames, grey before any.
    cv::Mat picture;
    const QString refusal = orv::read_picture_file(path, m_mat_img.channels() == 3 ? 3 : 1, picture);
    if (!refusal.isEmpty()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("open_picture refused: %1").arg(refusal);
        return refusal;
    }
    // The picture takes the path of a host's matrix: it is copied, so the local may end here, and
    // the scale follows its size. A picture 2584 wide on a display 646 wide gives 4. The freeze
    // set next keeps camera frames from replacing it until 打开 is pressed; a refused file changes
    // neither picture nor freeze.
    set_cam_img(&picture);
    m_picture_frozen = true;
    qCDebug(orv_log_panel).noquote() << QStringLiteral("open_picture ok %1").arg(path);
    return QString();
}
