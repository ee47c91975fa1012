#include "q_orvctrl.h"
#include "ui_q_orvctrl.h"

#include "camera_panel.h"
#include "camera_state.h"
#include "camera_settings_file.h"
#include "camera_settings_limits.h"
#include "display_overlay.h"
#include "frame_display.h"
#include "grey_image.h"
#include "h_common_pro.h"
#include "image_window.h"
#include "info_line.h"
#include "input_validators.h"
#include "instance_table.h"
#include "panel_font.h"
#include "panel_menus.h"
#include "picture_source.h"
#include "picture_status_line.h"
#include "picture_view_transform.h"
#include "q_orvprocess.h"
#include "qcamerainterface.h"
#include "roi_selection.h"
#include "search_options_panel.h"
#include "search_presenter.h"
#include "search_runner.h"
#include "setting_paths.h"
#include "template_files.h"
#include "template_learning.h"
#include "template_list_editor.h"
#include "template_list_view.h"
#include "test_inputs.h"

#include <orv_log.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <initializer_list>

namespace {

constexpr int kRepaintIntervalMs = 500;

QString size_line(const char *name, const cv::Mat &m)
{
    return QStringLiteral("%1,x:%2,y:%3,c:%4").arg(QLatin1String(name)).arg(m.cols).arg(m.rows).arg(m.channels());
}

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
    ui->setupUi(this);
    m_roi_select_on = false;
    m_mouse_down = false;
    m_roi_ok = false;
    ui->tabWidget_ctrl->setTabEnabled(1, false);
    orv::install_input_validators(*ui);
    // The pixel read-out follows the pointer from the start, not only after
    // a first drag; the picture's label passes its moves on.
    setMouseTracking(true);
    ui->label_show_image->setMouseTracking(true);
    ui->label_show_image->installEventFilter(this);
    m_pix_show = new QPixmap(orv::kDefaultShowWidth, orv::kDefaultShowHeight);

    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    // The rates and the time since a trigger move on between frames too.
    connect(timer, &QTimer::timeout, this, &Q_OrvCtrl::update_camera_state);
    timer->start(kRepaintIntervalMs);

    m_temp_model = nullptr;
    ui->label_show_image->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    orv::install_template_menu(this, ui->listView_temp);
    orv::install_picture_menu(this, ui->label_show_image);
    init_sys_info();

    m_cam = new CameraDH;
    connect(m_cam, &CameraDH::sig_image, this, &Q_OrvCtrl::set_cam_img);
    connect(m_cam->loss_notice(), &CameraLossNotice::sig_camera_lost, this, &Q_OrvCtrl::camera_lost);
    const auto trigger_settings_changed = [this] {
        orv::apply_trigger_settings(*ui, *m_cam);
        update_camera_state();
    };
    connect(ui->checkBox_cam_trigger_on, &QCheckBox::toggled, this, trigger_settings_changed);
    connect(ui->comboBox_cam_trigger_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            trigger_settings_changed);
    m_process = new Q_OrvProcess;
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
    delete ui;
}

void Q_OrvCtrl::init_combo_items()
{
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
    m_app_path = QCoreApplication::applicationDirPath();
    // Files half of an unfinished edit are not loaded.
    QString journal_refusal;
    const bool settled = orv::recover_template_files(m_app_path, &journal_refusal);
    const bool list_read = settled && read_template_pro_list(m_temp_list, orv::template_list_path(m_app_path));
    orv::show_list_at_start(template_list_view(), m_temp_list, m_app_path, settled ? QString() : journal_refusal,
                            list_read, ui->label_test_info);
    read_sys_set(m_cam_set, orv::sys_setting_path(m_app_path));
    qCDebug(orv_log_panel).noquote() << QString::fromStdString(m_cam_set.ip_str);
    orv::keep_camera_settings_in_range(m_cam_set);
    show_cam_set(m_cam_set);
    // Until the first frame, the settings tell the camera's size.
    m_scale.x = static_cast<float>(m_cam_set.cam_w) / static_cast<float>(m_cam_set.cam_show_w);
    m_scale.y = static_cast<float>(m_cam_set.cam_h) / static_cast<float>(m_cam_set.cam_show_h);
    m_view->set_view(QRect(0, 0, m_cam_set.cam_show_w, m_cam_set.cam_show_h));
    m_view->set_picture(QSize(std::max(0, m_cam_set.cam_w), std::max(0, m_cam_set.cam_h)));
}

bool Q_OrvCtrl::read_sys_set(CCameraSet &set, QString path)
{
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
    return orv::write_template_img(img, orv::template_bitmap_path(m_app_path, index));
}

orv::FrameDisplay Q_OrvCtrl::frame_display()
{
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
    return orv::option_drag(*m_options, m_mouse_down, *m_overlay, *m_view);
}

// ---- frames and painting: frame_display -------------------------------------

void Q_OrvCtrl::set_cam_img(cv::Mat *img)
{
    if (!orv::take_frame(img, *m_cam, m_picture_frozen, m_mat_img, m_frame_shown))
        return;
    if (m_cam->is_frame_matrix(img))
        m_camera_state->frame_shown(m_frame_shown);
    else
        m_camera_state->other_picture_shown();
    orv::show_frame(frame_display(), m_cam_set);
    // The first picture of a size sets the view the region is drawn through.
    if (show_selected_region())
        orv::refresh_display(frame_display());
    // A pointer resting on the picture reads the new frame's pixel.
    if (m_pointer_on_picture)
        read_out_pixel(m_pointer);
}

void Q_OrvCtrl::paintEvent(QPaintEvent *)
{
    if (m_mouse_down)
        ui->label_show_image->setPixmap(*m_pix_show);
}

void Q_OrvCtrl::on_tabWidget_ctrl_currentChanged(int index)
{
    if (index == 0) {
        ui->tabWidget_ctrl->setTabEnabled(1, false);
        // The rebuilt list keeps the template the operator was working on.
        const int row = ui->listView_temp->currentIndex().row();
        show_template_pro_list(m_temp_list);
        if (const QAbstractItemModel *model = ui->listView_temp->model(); model && row >= 0 && row < model->rowCount())
            ui->listView_temp->setCurrentIndex(model->index(row, 0));
    } else if (index == 1) {
        // The record shown becomes the one the page's 保存 writes to.
        const int row = ui->listView_temp->currentIndex().row();
        *m_learning_subject = orv::LearningPageSubject();
        if (row >= 0 && row < m_temp_list.size()) {
            *m_learning_subject = orv::LearningPageSubject{row, m_temp_list[row]};
            show_temp_property(m_temp_list[row]);
        }
    }
}

// ---- ROI selection: roi_selection -------------------------------------------

void Q_OrvCtrl::on_pushButton_learn_select_clicked()
{
}

void Q_OrvCtrl::on_pushButton_learn_select_clicked(bool checked)
{
    if (!checked)
        return;
    // A new ROI: the areas ignored in the last one no longer apply.
    m_options->armed = orv::OptionDrag::none;
    m_options->mask_shapes.clear();
    m_overlay->show_mask_shapes({});
    orv::arm_selection(roi_selection());
    orv::clear_search_result(frame_display());
}

void Q_OrvCtrl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && m_view->shows_picture(event->pos())) {
        m_panning = true;
        m_pan_from = event->pos();
    }
    // A drag the picture's menu armed comes before the ROI's.
    if (m_options->armed != orv::OptionDrag::none)
        orv::press_selection(option_selection(), event->pos(), event->button(), true);
    else
        orv::press_selection(roi_selection(), event->pos(), event->button(),
                             ui->pushButton_learn_select->isChecked());
    orv::show_template_row_readout(ui->label_test_info, ui->listView_temp->currentIndex().row());
}

void Q_OrvCtrl::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        if (m_view->pan_by(event->pos() - m_pan_from))
            view_moved(event->pos());
        m_pan_from = event->pos();
    }
    const bool option = m_options->armed != orv::OptionDrag::none;
    if (orv::drag_selection(option ? option_selection() : roi_selection(), event->pos())) {
        sl_show_roi_rc();
        orv::show_roi_readout(ui->label_test_info, option ? m_options->drag_camera : m_roi_cam);
    }
    read_out_pixel(event->pos());
    emit sig_mouse_mose(event->pos());
}

void Q_OrvCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        m_panning = false;
    if (m_options->armed != orv::OptionDrag::none) {
        if (orv::finish_selection(option_selection(), event->pos(), event->button(), true))
            finish_option_drag();
        return;
    }
    if (!orv::finish_selection(roi_selection(), event->pos(), event->button(),
                               ui->pushButton_learn_select->isChecked()))
        return;
    ui->pushButton_learn_select->setChecked(false);
    orv::show_roi_readout(ui->label_test_info, m_roi_cam);
    // The final rectangle stays on the picture, frames or none.
    orv::refresh_display(frame_display());
}

void Q_OrvCtrl::wheelEvent(QWheelEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Only the picture zooms; a turn elsewhere on the panel is not ours.
    if (!m_view->view().contains(pos)) {
        event->ignore();
        return;
    }
    m_wheel_rest += event->angleDelta().y();
    const int notches = m_wheel_rest / QWheelEvent::DefaultDeltasPerStep;
    m_wheel_rest -= notches * QWheelEvent::DefaultDeltasPerStep;
    // About the centre of the display pixel under the pointer.
    if (notches != 0 && m_view->zoom_steps(notches, QPointF(pos) + QPointF(0.5, 0.5)))
        view_moved(pos);
    event->accept();
}

void Q_OrvCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_view->at_fit()) {
        m_view->fit();
        view_moved(event->pos());
    }
    orv::show_template_row_readout(ui->label_test_info, ui->listView_temp->currentIndex().row());
}

bool Q_OrvCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->label_show_image && event->type() == QEvent::Leave)
        read_out_pixel(QPoint(-1, -1));
    return QWidget::eventFilter(watched, event);
}

void Q_OrvCtrl::view_moved(const QPoint &pos)
{
    orv::follow_view(roi_selection());
    orv::show_view(frame_display());
    read_out_pixel(pos);
}

void Q_OrvCtrl::read_out_pixel(const QPoint &pos)
{
    const bool on_picture = !m_mat_img.empty() && m_view->picture() == QSize(m_mat_img.cols, m_mat_img.rows)
                            && m_view->shows_picture(pos);
    m_pointer = pos;
    m_pointer_on_picture = on_picture;
    QPoint camera(-1, -1);
    QVariantList value;
    QString text;
    if (on_picture) {
        camera = m_view->camera_pixel(pos);
        const uchar *px = m_mat_img.ptr(camera.y(), camera.x());
        if (m_mat_img.type() == CV_8UC1) {
            value << int(px[0]);
            text = QStringLiteral("x %1, y %2: %3").arg(camera.x()).arg(camera.y()).arg(px[0]);
        } else if (m_mat_img.type() == CV_8UC3) {
            value << int(px[0]) << int(px[1]) << int(px[2]);
            text = QStringLiteral("x %1, y %2: B %3, G %4, R %5")
                       .arg(camera.x()).arg(camera.y()).arg(px[0]).arg(px[1]).arg(px[2]);
        } else {
            text = QStringLiteral("x %1, y %2").arg(camera.x()).arg(camera.y());
        }
    }
    if (text != m_status->segment(QStringLiteral("pixel"))) {
        m_status->set_segment(QStringLiteral("pixel"), text);
        orv::refresh_display(frame_display());
    }
    emit sig_camera_pixel(camera, value);
}

bool Q_OrvCtrl::status_line_visible() const
{
    return m_status->enabled();
}

void Q_OrvCtrl::set_status_line_visible(bool on)
{
    m_status->set_enabled(on);
    orv::refresh_display(frame_display());
}

QString Q_OrvCtrl::status_line_text() const
{
    return m_status->text();
}

void Q_OrvCtrl::sl_show_roi_rc()
{
    orv::compose_display(frame_display());
}

// ---- camera panel: camera_panel ---------------------------------------------

void Q_OrvCtrl::show_cam_set(CCameraSet &set)
{
    orv::show_camera_settings(*ui, set);
}

void Q_OrvCtrl::get_cam_set_from_tab(CCameraSet &set)
{
    orv::read_camera_settings(*ui, set);
}

void Q_OrvCtrl::on_pushButton_cam_open_clicked(bool checked)
{
    // 打开 also ends a picture shown from a file; a running camera goes on.
    m_picture_frozen = false;
    m_camera_state->set_frozen_file(QString());
    const bool was_open = m_cam->is_open();
    orv::open_camera(*ui, *m_cam, m_cam_set, checked);
    if (!was_open && m_cam->is_open())
        m_camera_state->camera_opened();
    update_camera_state();
}

QString Q_OrvCtrl::open_camera()
{
    m_picture_frozen = false;
    m_camera_state->set_frozen_file(QString());
    const bool was_open = m_cam->is_open();
    // As the click does: the button goes down first.
    ui->pushButton_cam_open->setChecked(true);
    const QString refusal = orv::open_camera(*ui, *m_cam, m_cam_set, true);
    if (!was_open && m_cam->is_open())
        m_camera_state->camera_opened();
    update_camera_state();
    return refusal;
}

QString Q_OrvCtrl::close_camera()
{
    const bool was_open = m_cam->is_open();
    on_pushButton_cam_close_clicked();
    return was_open ? QString() : ui->label_test_info->text();
}

QString Q_OrvCtrl::trigger()
{
    const QString refusal = orv::trigger_once(*ui, *m_cam);
    update_camera_state();
    return refusal;
}

QString Q_OrvCtrl::set_exposure(int us)
{
    const QString refusal = orv::set_exposure(ui->label_test_info, *m_cam, m_cam_set, us);
    update_camera_state();
    return refusal;
}

QString Q_OrvCtrl::set_gain(double gain_db)
{
    const QString refusal = orv::set_gain(ui->label_test_info, *m_cam, gain_db);
    update_camera_state();
    return refusal;
}

QVariantMap Q_OrvCtrl::camera_status()
{
    return m_camera_state->status_map(*m_cam, m_mat_img);
}

void Q_OrvCtrl::update_camera_state()
{
    const QString text = m_camera_state->status_text(*m_cam);
    if (text != m_status->segment(QStringLiteral("camera"))) {
        m_status->set_segment(QStringLiteral("camera"), text);
        orv::refresh_display(frame_display());
    }
    const QString state = orv::state_name(m_camera_state->state(*m_cam));
    if (state != m_state_said) {
        m_state_said = state;
        qCDebug(orv_log_panel).noquote() << QStringLiteral("camera state %1").arg(state);
        emit sig_camera_state(state);
    }
}

// The driver has let go of the camera and logged which it was.
void Q_OrvCtrl::camera_lost()
{
    orv::say_camera_lost(*ui);
    update_camera_state();
}

void Q_OrvCtrl::on_pushButton_cam_close_clicked()
{
    const bool was_open = orv::close_camera(*ui, *m_cam);
    orv::clear_search_result(frame_display());
    orv::say_camera_closed(ui->label_test_info, was_open);
    update_camera_state();
}

void Q_OrvCtrl::on_pushButton_software_trigger_once_clicked()
{
    orv::trigger_once(*ui, *m_cam);
    update_camera_state();
}

void Q_OrvCtrl::on_pushButton_cam_set_clicked()
{
    orv::apply_exposure(*ui, *m_cam, m_cam_set);
    update_camera_state();
}

void Q_OrvCtrl::on_pushButton_cam_save_clicked()
{
    if (!orv::camera_fields_acceptable(*ui))
        return;
    get_cam_set_from_tab(m_cam_set);
    orv::say_settings_saved(ui->label_test_info, write_sys_set(m_cam_set, orv::sys_setting_path(m_app_path)));
}

// ---- template list and learning: template_list_view, template_learning -----

void Q_OrvCtrl::show_template_pro_list(QList<CTemplateProperty> &list)
{
    orv::show_template_list(template_list_view(), list);
}

void Q_OrvCtrl::show_temp_property(CTemplateProperty &rec)
{
    orv::show_learning_page(*ui, rec);
}

void Q_OrvCtrl::get_temp_property_from_tab(CTemplateProperty &rec)
{
    orv::read_learning_page(*ui, rec);
}

void Q_OrvCtrl::get_temp_img_from_learn_tab(cv::Mat &img)
{
    const cv::Mat cut = orv::cut_selection(m_roi_ok, m_roi_rc, m_roi_cam, m_mat_img);
    if (!cut.empty())
        img = cut;
}

bool Q_OrvCtrl::get_temp_property_index(CTemplateProperty &rec, int &index)
{
    return orv::selected_template(*ui, m_temp_list, rec, index);
}

void Q_OrvCtrl::on_pushButton_temp_learn_clicked()
{
    orv::open_learning_page(*ui);
}

// A trial search: the ROI cut as the save would cut it, with the page's
// parameters; nothing is stored.
void Q_OrvCtrl::on_pushButton_learn_test_clicked()
{
    CTemplateProperty rec = orv::learning_page_record(*ui, m_temp_list);
    cv::Mat cut;
    get_temp_img_from_learn_tab(cut);
    cv::Mat temp = orv::grey_image(cut);
    const int row = ui->listView_temp->currentIndex().row();
    // The trial looks at the whole picture, with the areas ignored so far.
    OrvSearchOptions options;
    options.time_limit_ms = orv::settings_of(*m_options, row).time_limit_ms;
    options.mask = orv::mask_from_shapes(m_options->mask_shapes, m_roi_cam, temp.size());
    search_template(temp, rec, options, orv::SearchFailure::no_roi, -1);
}

void Q_OrvCtrl::on_pushButton_learn_save_clicked()
{
    const auto cut = [this] {
        cv::Mat img;
        get_temp_img_from_learn_tab(img);
        return img;
    };
    const auto mask = [this](cv::Size size) {
        return orv::mask_from_shapes(m_options->mask_shapes, m_roi_cam, size);
    };
    const auto has_feature = [this](const cv::Mat &temp, const CTemplateProperty &rec) {
        cv::Mat t = temp;
        CTemplateProperty r = rec;
        return m_process->q_has_feature(t, r);
    };
    const orv::LearningSave saved = orv::save_learning_page(*ui, m_temp_list, m_options->settings, m_app_path,
                                                            *m_learning_subject, cut, mask, has_feature);
    if (saved == orv::LearningSave::Refused)
        return;
    // The list shows what the files hold at once, its row still selected.
    const int row = ui->listView_temp->currentIndex().row();
    show_template_pro_list(m_temp_list);
    if (const QAbstractItemModel *model = ui->listView_temp->model())
        ui->listView_temp->setCurrentIndex(model->index(row, 0));
    if (saved == orv::LearningSave::Reloaded)
        return;
    m_overlay->hide_roi();
    m_overlay->show_mask_shapes({});
    orv::refresh_display(frame_display());
}

// ---- search, open and test: search_presenter, test_inputs -------------------

void Q_OrvCtrl::on_pushButton_temp_search_clicked()
{
    const int row = ui->listView_temp->currentIndex().row();
    if (row < 0) {
        orv::show_select_notice();
        return;
    }
    if (row >= m_temp_list.size())
        return;
    search_row(row, false);
}

QVariantList Q_OrvCtrl::search(int row)
{
    QPointer<Q_OrvCtrl> alive(this);
    const QVariantList list = search_row(row, true);
    // A search off the GUI thread waited in an event loop, which may have
    // deleted this panel.
    return alive ? list : QVariantList();
}

QVariantList Q_OrvCtrl::search_row(int row, bool wait)
{
    if (row < 0 || row >= m_temp_list.size()) {
        cv::Mat none;
        CTemplateProperty rec;
        return search_template(none, rec, OrvSearchOptions(), orv::SearchFailure::no_template, row, wait);
    }
    read_template_img(m_mat_temp, row);
    qCDebug(orv_log_panel).noquote() << size_line("m_mat_temp", m_mat_temp);
    qCDebug(orv_log_panel).noquote() << size_line("m_mat_img", m_mat_img);
    OrvSearchOptions options;
    if (!orv::stored_search_options(*m_options, m_app_path, row, options)) {
        cv::Mat none;
        return search_template(none, m_temp_list[row], options, orv::SearchFailure::bad_mask, row, wait);
    }
    return search_template(m_mat_temp, m_temp_list[row], options, orv::SearchFailure::no_bitmap, row, wait);
}

QVariantList Q_OrvCtrl::search_template(cv::Mat &temp, CTemplateProperty &rec, const OrvSearchOptions &options,
                                        orv::SearchFailure missing, int row, bool wait)
{
    const cv::Size size = temp.size();
    // Every answer, at once or from the worker, reaches the instance table.
    const auto present = [this, size, row](orv::SearchOutcome outcome) {
        outcome.row = row;
        m_matches_name = outcome.name;
        m_matches = orv::present_search(outcome, size, frame_display(), ui->label_test_info, m_search_pt, *this);
        if (m_instances)
            m_instances->show_matches(m_matches_name, m_matches);
        return m_matches;
    };
    return m_search_runner->search(*m_process, temp, m_mat_img, rec, options, missing, ui->label_test_info, present,
                                   wait);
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

void Q_OrvCtrl::on_pushButton_test_clicked()
{
    const int n = ui->lineEdit_test_num->text().toInt(nullptr, 10);
    switch (n) {
    case 0: {
        // A read that fails keeps the picture there was.
        QString why;
        cv::Mat read = orv::read_test_image(m_app_path, why);
        if (read.empty()) {
            orv::show_info_line(ui->label_test_info, why);
            break;
        }
        m_mat_img = read;
        orv::show_working_image(frame_display(), m_cam_set, ui->checkBox_cam_2_gray->isChecked());
        break;
    }
    case 1: {
        cv::Rect rc;
        if (orv::camera_roi_of_selection(m_roi_rc, m_roi_cam, m_mat_img, rc))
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
        orv::read_and_discard_template_list(orv::test_template_list_path(m_app_path));
        break;
    case 5: {
        CTemplateProperty rec;
        int index = -1;
        get_temp_property_index(rec, index);
        break;
    }
    case 6: {
        cv::Mat got = m_cam->get_image();
        if (got.empty()) {
            orv::show_info_line(ui->label_test_info, QString::fromUtf8("相机没有可取的图像，图像未改变"));
            break;
        }
        m_mat_img = got;
        orv::show_working_image(frame_display(), m_cam_set, ui->checkBox_cam_2_gray->isChecked());
        break;
    }
    default:
        break;
    }
}

// ---- editing the template list: template_list_view --------------------------

QString Q_OrvCtrl::new_template(const QString &name)
{
    const orv::TemplateEdit result = orv::append_template(m_temp_list, m_options->settings, m_app_path, name);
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
    const int current = ui->listView_temp->currentIndex().row();
    const orv::TemplateEdit result =
        orv::set_search_settings(m_temp_list, m_options->settings, m_app_path, row, count, min_score);
    return orv::finish_template_edit(template_list_view(), m_temp_list, m_options->settings, m_app_path,
                                     "set_search_settings", result, QString(), current);
}

QVariantMap Q_OrvCtrl::search_settings(int row) const
{
    if (row < 0 || row >= m_temp_list.size())
        return QVariantMap();
    return {{QStringLiteral("count"), m_temp_list[row].count}, {QStringLiteral("length"), m_temp_list[row].length}};
}

// ---- picture files: picture_source ------------------------------------------

QString Q_OrvCtrl::save_picture(const QString &path)
{
    QString saved;
    const QString refusal = orv::save_working_image(m_mat_img, path, saved);
    if (refusal.isEmpty())
        orv::show_info_line(ui->label_test_info, QString::fromUtf8("图像已保存：%1").arg(saved));
    return refusal;
}

bool Q_OrvCtrl::has_picture() const
{
    return !m_mat_img.empty();
}

void Q_OrvCtrl::show_instance_table()
{
    if (!m_instances) {
        m_instances = new orv::InstanceTable(this);
        m_instances->setWindowFlag(Qt::Tool);
        connect(m_instances, &orv::InstanceTable::instance_chosen, this, &Q_OrvCtrl::highlight_instance);
    }
    m_instances->show_matches(m_matches_name, m_matches);
    m_instances->show();
    m_instances->raise();
}

void Q_OrvCtrl::highlight_instance(int index)
{
    m_overlay->highlight(index);
    orv::refresh_display(frame_display());
}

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
    cv::Mat picture;
    const QString refusal = orv::read_picture_to_show(path, m_mat_img, picture);
    if (!refusal.isEmpty())
        return refusal;
    set_cam_img(&picture);
    m_picture_frozen = true;
    m_camera_state->set_frozen_file(QFileInfo(path).fileName());
    update_camera_state();
    qCDebug(orv_log_panel).noquote() << QStringLiteral("open_picture ok %1").arg(path);
    return QString();
}

// ---- search options: search_options_panel ------------------------------------

QString Q_OrvCtrl::arm_search_region()
{
    const int row = ui->listView_temp->currentIndex().row();
    if (row < 0 || row >= m_temp_list.size())
        return QString::fromUtf8("请选择对象");
    m_options->armed = orv::OptionDrag::search_region;
    orv::arm_selection(option_selection());
    orv::show_info_line(ui->label_test_info, QString::fromUtf8("拖动鼠标选择搜索区域"));
    return QString();
}

QString Q_OrvCtrl::set_search_region(int row, const QRect &region)
{
    orv::TemplateSearchSettings next = orv::settings_of(*m_options, row);
    next.region = region.isEmpty() ? QRect() : region;
    if (orv::storable_search_settings(next) != next)
        return QString::fromUtf8("搜索区域无效");
    const QString refusal = store_search_settings(row, next);
    if (!refusal.isEmpty())
        return refusal;
    qCDebug(orv_log_panel).noquote() << QStringLiteral("set_search_region %1: %2,%3 %4 x %5")
                                            .arg(row)
                                            .arg(region.x())
                                            .arg(region.y())
                                            .arg(region.width())
                                            .arg(region.height());
    show_selected_region();
    orv::refresh_display(frame_display());
    return QString();
}

QString Q_OrvCtrl::set_time_limit(int row, int ms)
{
    if (ms < 0 || ms > orv::kMaxTimeLimitMs)
        return QString::fromUtf8("时间限制应在 0 到 %1 毫秒之间").arg(orv::kMaxTimeLimitMs);
    orv::TemplateSearchSettings next = orv::settings_of(*m_options, row);
    next.time_limit_ms = ms;
    return store_search_settings(row, next);
}

QString Q_OrvCtrl::store_search_settings(int row, const orv::TemplateSearchSettings &settings)
{
    if (row < 0 || row >= m_temp_list.size())
        return QString::fromUtf8("请选择对象");
    const int current = ui->listView_temp->currentIndex().row();
    const orv::TemplateEdit result =
        orv::set_template_search_settings(m_temp_list, m_options->settings, m_app_path, row, settings);
    return orv::finish_template_edit(template_list_view(), m_temp_list, m_options->settings, m_app_path,
                                     "store_search_settings", result, QString(), current);
}

QString Q_OrvCtrl::arm_mask_shape(bool ellipse)
{
    if (ui->tabWidget_ctrl->currentIndex() != 1 || !m_roi_ok || m_roi_rc.isEmpty())
        return QString::fromUtf8("请先在模板学习页选择ROI");
    m_options->armed = ellipse ? orv::OptionDrag::mask_ellipse : orv::OptionDrag::mask_rectangle;
    orv::arm_selection(option_selection());
    // The ROI stays on the picture while the area is dragged over it.
    m_overlay->show_roi(m_roi_rc);
    orv::show_info_line(ui->label_test_info, QString::fromUtf8("拖动鼠标选择屏蔽区域"));
    return QString();
}

void Q_OrvCtrl::clear_mask_shapes()
{
    m_options->mask_shapes.clear();
    m_overlay->show_mask_shapes({});
    orv::refresh_display(frame_display());
}

int Q_OrvCtrl::selected_row() const
{
    return ui->listView_temp->currentIndex().row();
}

QRect Q_OrvCtrl::search_region(int row) const
{
    return orv::settings_of(*m_options, row).region;
}

int Q_OrvCtrl::time_limit(int row) const
{
    return orv::settings_of(*m_options, row).time_limit_ms;
}

bool Q_OrvCtrl::show_selected_region()
{
    const int row = ui->listView_temp->currentIndex().row();
    const QRect shown = orv::settings_of(*m_options, row).region;
    if (shown == m_overlay->search_region())
        return false;
    m_overlay->show_search_region(shown);
    return true;
}

void Q_OrvCtrl::finish_option_drag()
{
    const orv::OptionDrag armed = m_options->armed;
    m_options->armed = orv::OptionDrag::none;
    // The drag was drawn where the ROI is; the ROI comes back.
    if (m_roi_ok)
        m_overlay->show_roi(m_roi_cam);
    else
        m_overlay->hide_roi();
    if (m_options->drag_ok) {
        if (armed == orv::OptionDrag::search_region) {
            const QString refusal = set_search_region(ui->listView_temp->currentIndex().row(),
                                                      m_options->drag_camera);
            orv::show_info_line(ui->label_test_info, refusal.isEmpty() ? QString::fromUtf8("搜索区域已保存") : refusal);
        } else {
            const QRect inside = m_options->drag_camera & m_roi_cam;
            if (!inside.isEmpty())
                m_options->mask_shapes.append({inside, armed == orv::OptionDrag::mask_ellipse});
            m_overlay->show_mask_shapes(m_options->mask_shapes);
        }
    }
    orv::refresh_display(frame_display());
}
