/*
 * Builds the panel, connects its parts and takes them down again. The constructor goes from the
 * form to the stored settings and then to the camera, and several of its steps depend on that
 * order. Thin members add the panel's paths and search settings to the file functions of namespace
 * orv. The last members bundle panel state for the functions that draw, select regions and handle
 * the template list.
 */
#include "q_orvctrl.h"
#include "ui_q_orvctrl.h"

#include "camera_panel.h"
#include "camera_state.h"
#include "camera_settings_file.h"
#include "camera_settings_limits.h"
#include "display_overlay.h"
#include "frame_display.h"
#include "h_common_pro.h"
#include "input_validators.h"
#include "panel_font.h"
#include "panel_menus.h"
#include "picture_status_line.h"
#include "picture_view_transform.h"
#include "q_orvprocess.h"
#include "qcamerainterface.h"
#include "roi_selection.h"
#include "search_options_panel.h"
#include "search_runner.h"
#include "setting_paths.h"
#include "template_files.h"
#include "template_learning.h"
#include "template_list_editor.h"
#include "template_list_view.h"

#include <orv_log.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>

#include <initializer_list>

namespace {

constexpr int kRepaintIntervalMs = 500;

} // namespace

// ---- construction and start-up ----------------------------------------------

Q_OrvCtrl::Q_OrvCtrl(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Q_OrvCtrl)
    , m_pix_show(nullptr)
    , m_scale(0.0f, 0.0f)
    , m_temp_model(nullptr)
    , m_cam(nullptr)
    , m_process(nullptr)
    , m_search_runner(std::make_unique<orv::SearchRunner>())
    , m_search_pt(0.0f, 0.0f)
    , m_frame_shown(0)
    , m_overlay(std::make_unique<orv::DisplayOverlay>([this] { orv::show_composed(frame_display()); }))
    , m_picture_frozen(false)
    , m_learning_subject(std::make_unique<orv::LearningPageSubject>())
    , m_view(std::make_unique<orv::PictureViewTransform>())
    , m_status(std::make_unique<orv::PictureStatusLine>())
    , m_panning(false)
    , m_wheel_rest(0)
    , m_pointer_on_picture(false)
    , m_options(std::make_unique<orv::SearchOptionsState>())
    , m_camera_state(std::make_unique<orv::CameraStateView>())
{
    // Before the form is built, so that every child takes it.
    setFont(orv::fitting_panel_font());
    // Creates the child widgets, so nothing before this line may use a pointer inside `ui`.
    ui->setupUi(this);
    // The size the form was designed with, kept before a host can resize the panel; both size
    // hints return it.
    m_form_size = size();
    m_roi_select_on = false;
    m_mouse_down = false;
    m_roi_ok = false;
    ui->tabWidget_ctrl->setTabEnabled(1, false);
    orv::install_input_validators(*ui);
    // The pixel read-out follows the pointer from the start, not only after
    // a first drag; the picture's label passes its moves on.
    setMouseTracking(true);
    // Mouse tracking is not inherited, so the label needs its own. The event filter lets the panel
    // see the label's events first.
    ui->label_show_image->setMouseTracking(true);
    ui->label_show_image->installEventFilter(this);
    // frame_display dereferences this pixmap, so it has to exist before anything draws.
    m_pix_show = new QPixmap(orv::kDefaultShowWidth, orv::kDefaultShowHeight);

    auto *timer = new QTimer(this);
    // update is overloaded; the empty QOverload picks the form without arguments, which suits
    // timeout.
    connect(timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    // The rates and the time since a trigger move on between frames too.
    connect(timer, &QTimer::timeout, this, &Q_OrvCtrl::update_camera_state);
    // Ticks are delivered by the event loop, not from inside start, so no slot runs at this point.
    timer->start(kRepaintIntervalMs);

    m_temp_model = nullptr;
    // Places the pixmap at the label's corner, in line with the view rectangle that starts at 0,
    // 0.
    ui->label_show_image->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    orv::install_template_menu(this, ui->listView_temp);
    orv::install_picture_menu(this, ui->label_show_image);
    // Must come before the trigger connections below. Filling an empty combo box moves its index
    // from -1 to 0, and the handler would then dereference a camera that is not created yet.
    init_sys_info();

    // Neither the camera nor the process object is given a parent, so the destructor deletes both.
    m_cam = new CameraDH;
    connect(m_cam, &CameraDH::sig_image, this, &Q_OrvCtrl::set_cam_img);
    connect(m_cam->loss_notice(), &CameraLossNotice::sig_camera_lost, this, &Q_OrvCtrl::camera_lost);
    // Ignores the signals' arguments and reads the widgets afresh, so one handler serves both the
    // bool and the int signal.
    const auto trigger_settings_changed = [this] {
        orv::apply_trigger_settings(*ui, *m_cam);
        update_camera_state();
    };
    connect(ui->checkBox_cam_trigger_on, &QCheckBox::toggled, this, trigger_settings_changed);
    connect(ui->comboBox_cam_trigger_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            trigger_settings_changed);
    m_process = new Q_OrvProcess;
    // Shows the camera's state at once instead of waiting for the first tick.
    update_camera_state();
}

Q_OrvCtrl::~Q_OrvCtrl()
{
    // First: a search still running presents nothing to a panel half gone.
    m_search_runner.reset();
    if (m_cam->is_open()) {
        m_cam->stop();
        m_cam->close();
    }
    delete m_cam;
    delete m_process;
    delete m_pix_show;
    // Frees only the structure of pointers. The child widgets go later, in QWidget's own
    // destructor.
    delete ui;
}

void Q_OrvCtrl::init_combo_items()
{
    // The entries carry empty data, so only position or text tells them apart. Putting a new one
    // in the middle shifts the index of those after it.
    const auto fill = [](QComboBox *box, std::initializer_list<const char *> items) {
        int index = 0;
        for (const char *text : items)
            box->insertItem(index++, QString::fromUtf8(text), QVariant());
    };
    fill(ui->comboBox_learn_pos_mode, {"形状", "质量", "双L", "单L", "H点", "交点"});
    fill(ui->comboBox_cam_filter, {"类型0", "类型1", "类型2"});
    fill(ui->comboBox_cam_trigger_mode, {"自由", "软件", "硬件"});
}

void Q_OrvCtrl::init_sys_info()
{
    init_combo_items();
    // Set first, because the paths of the list, the journal's recovery and the settings are all
    // built from it.
    m_app_path = QCoreApplication::applicationDirPath();
    // Files half of an unfinished edit are not loaded.
    QString journal_refusal;
    const bool settled = orv::recover_template_files(m_app_path, &journal_refusal);
    // When recovery fails, && skips the read and list_read is false too; show_list_at_start then
    // also gets the journal's reason.
    const bool list_read = settled && read_template_pro_list(m_temp_list, orv::template_list_path(m_app_path));
    orv::show_list_at_start(template_list_view(), m_temp_list, m_app_path, settled ? QString() : journal_refusal,
                            list_read, ui->label_test_info);
    read_sys_set(m_cam_set, orv::sys_setting_path(m_app_path));
    qCDebug(orv_log_panel).noquote() << QString::fromStdString(m_cam_set.ip_str);
    // Runs before the values are shown and divided by, so the form and the scale both use the
    // adjusted settings.
    orv::keep_camera_settings_in_range(m_cam_set);
    show_cam_set(m_cam_set);
    // Until the first frame, the settings tell the camera's size.
    m_scale.x = static_cast<float>(m_cam_set.cam_w) / static_cast<float>(m_cam_set.cam_show_w);
    // Both factors are camera pixels per display pixel, the inverse of m_view's scale: 1292 / 646
    // gives 2. The casts keep the fraction that integer division would drop.
    m_scale.y = static_cast<float>(m_cam_set.cam_h) / static_cast<float>(m_cam_set.cam_show_h);
    m_view->set_view(QRect(0, 0, m_cam_set.cam_show_w, m_cam_set.cam_show_h));
    // A negative size becomes 0, which makes the picture empty, and fit_scale then answers 1.
    m_view->set_picture(QSize(std::max(0, m_cam_set.cam_w), std::max(0, m_cam_set.cam_h)));
}

bool Q_OrvCtrl::read_sys_set(CCameraSet &set, QString path)
{
    // The orv:: is needed here and in write_sys_set: without it the name finds this member, which
    // would call itself endlessly.
    return orv::read_sys_set(set, path);
}

bool Q_OrvCtrl::write_sys_set(CCameraSet &set, QString path)
{
    return orv::write_sys_set(set, path);
}

// The panel's list comes and goes with its search settings.
bool Q_OrvCtrl::read_template_pro_list(QList<CTemplateProperty> &list, QString path)
{
    return orv::read_template_pro_list(list, m_options->settings, path);
}

bool Q_OrvCtrl::write_template_pro_list(QList<CTemplateProperty> &list, QString path)
{
    return orv::write_template_pro_list(list, m_options->settings, path);
}

void Q_OrvCtrl::read_template_img(cv::Mat &img, int index)
{
    img = orv::read_template_img(orv::template_bitmap_path(m_app_path, index));
}

bool Q_OrvCtrl::write_template_img(cv::Mat &img, int index)
{
    // The index becomes part of the file's path, so it must be the template's current position in
    // the list.
    return orv::write_template_img(img, orv::template_bitmap_path(m_app_path, index));
}

QSize Q_OrvCtrl::sizeHint() const
{
    return m_form_size;
}

QSize Q_OrvCtrl::minimumSizeHint() const
{
    // The same as sizeHint, so a layout that honours the hints does not squeeze the form below its
    // designed size.
    return m_form_size;
}

orv::FrameDisplay Q_OrvCtrl::frame_display()
{
    // Made anew for each use, since whether the picture is dimmed is worked out from the camera at
    // the moment of the call. The pixmap and the camera are dereferenced, so both must exist.
    return {m_mat_img, m_mat_show, m_qimg_show, *m_pix_show, m_scale, *m_overlay, *ui->label_show_image, *m_view,
            *m_status, m_camera_state->dims_picture(*m_cam)};
}

orv::RoiSelection Q_OrvCtrl::roi_selection()
{
    return {m_roi_rc, m_roi_cam, m_roi_select_on, m_mouse_down, m_roi_ok, m_roi_press, *m_overlay, *m_view};
}

orv::TemplateListView Q_OrvCtrl::template_list_view()
{
    // A result belongs to the template it was found for, and so does the
    // region drawn.
    return {*ui->listView_temp, m_temp_model, *this, [this] {
                show_selected_region();
                orv::clear_search_result(frame_display());
            }};
}

orv::RoiSelection Q_OrvCtrl::option_selection()
{
    // Shares the mouse-down flag, overlay and view with roi_selection, but takes the rest of its
    // state from m_options and not from the m_roi_ members.
    return orv::option_drag(*m_options, m_mouse_down, *m_overlay, *m_view);
}
