#pragma once
// Q_OrvCtrl: the operator panel for one industrial camera. Shows the live
// picture, drives the camera, learns named templates from a rectangle dragged
// over the picture and searches for a learnt template in the current picture.
//
// Everything runs on the GUI thread, but for a search estimated as slow,
// which runs on a worker of Qt's global thread pool with copies of its
// inputs (see search()). Frames arrive from the camera driver's
// acquisition thread as queued calls of set_cam_img.

#include "q_orvctrl_export.h"

#include <ccameraset.h>
#include <ctemplateproperty.h>

#include <QList>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QVariantMap>
#include <QRect>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>

class CameraDH;
class Q_OrvProcess;
struct OrvSearchOptions;
class QPixmap;
class QStandardItemModel;

namespace orv {
class CameraStateView;
class DisplayOverlay;
class InstanceTable;
class PictureStatusLine;
class PictureViewTransform;
enum class SearchFailure;
struct FrameDisplay;
struct RoiSelection;
class SearchRunner;
struct SearchOptionsState;
struct TemplateListView;
struct LearningPageSubject;
struct TemplateSearchSettings;
}

QT_BEGIN_NAMESPACE
namespace Ui {
class Q_OrvCtrl;
}
QT_END_NAMESPACE

class Q_ORVCTRL_EXPORT Q_OrvCtrl : public QWidget
{
    Q_OBJECT
    // The line of state in the picture's corner (camera state, zoom, the
    // pixel under the pointer); on by default.
    Q_PROPERTY(bool statusLineVisible READ status_line_visible WRITE set_status_line_visible)
    Q_PROPERTY(QString statusLineText READ status_line_text)

public:
    explicit Q_OrvCtrl(QWidget *parent = nullptr);
    // Stops and closes the camera before the driver goes away.
    ~Q_OrvCtrl() override;

    // The form's own size, 965 x 495: its children have fixed places, so a
    // layout that holds the panel keeps all of it in view.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Searches the current picture for the template at list row `row`, as
    // the search button does for the selected row: shows the result on the
    // picture and in the panel, emits sig_search_done and returns its list
    // (empty when nothing was found). A search the engine estimates as
    // slow (a tenth of a second or more) runs off the GUI thread, as the
    // button's does: this call then waits for it in a local event loop, so
    // the picture stays live and other events are handled meanwhile (the
    // panel may even be deleted: the call then returns an empty list). While
    // such a search runs, any other is refused (the info line says so, no
    // sig_search_done for it) and returns an empty list.
    Q_INVOKABLE QVariantList search(int row);
    // The search's settings of the template at `row` that the learning
    // page does not show: "count" and "length" (minimum score in percent);
    // empty for no such row.
    Q_INVOKABLE QVariantMap search_settings(int row) const;
    // Whether there is a picture (a frame or a file) to learn from, search
    // in and save.
    Q_INVOKABLE bool has_picture() const;

    bool status_line_visible() const;
    void set_status_line_visible(bool on);
    QString status_line_text() const;

signals:
    // Every mouse move over the widget, unsnapped widget coordinates.
    void sig_mouse_mose(QPoint pt);
    // After every search. Each match is a QVariantMap: x, y (camera pixels,
    // pixel centres at whole numbers), angle (degrees, clockwise on screen),
    // scale (1 = as learnt), score (0..1), inverted (bool), and why it may
    // be weak: coverage (0..1, the share of the model's edges the picture
    // shows), fit_error (pixels, RMS), clutter (0..1, the share of edges
    // inside the part the template does not explain); best first.
    // Each also carries the search's row (the template's list row, -1 for
    // the learning page's trial), name (the template's) and time_ms (the
    // engine's time).
    void sig_search_done(bool found, QVariantList matches);
    // The camera pixel under the pointer and its value: one grey level, or
    // blue, green, red. (-1, -1) and no value off the picture.
    void sig_camera_pixel(QPoint pt, QVariantList value);
    // After every search, with what a search that found nothing has too:
    // found (bool), row, name, time_ms, matches (as above) and, when
    // nothing was found, reason (the info line's text).
    void sig_search_result(QVariantMap result);
    // The picture's state changed: "LIVE", "TRIGGER", "FROZEN", "CLOSED" or
    // "LOST" (see camera_status()).
    void sig_camera_state(QString state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // The wheel zooms about the pointer; a double click fits the picture.
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The pointer leaving the picture ends the pixel read-out.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void on_pushButton_test_clicked();
    void sl_show_roi_rc();
    void on_pushButton_learn_select_clicked();
    void on_pushButton_learn_select_clicked(bool checked);
    void on_pushButton_learn_test_clicked();
    void on_pushButton_learn_save_clicked();
    void on_pushButton_temp_search_clicked();
    void on_pushButton_temp_open_clicked();
    void on_pushButton_temp_learn_clicked();
    void on_tabWidget_ctrl_currentChanged(int index);
    void on_pushButton_cam_save_clicked();
    void on_pushButton_cam_open_clicked(bool checked);
    void on_pushButton_cam_close_clicked();
    // `img` is either the driver's frame matrix, copied under the driver's
    // lock (a frame already shown is skipped), or any other matrix, copied
    // and shown as it stands. Null or empty matrices are ignored.
    void set_cam_img(cv::Mat *img);
    void on_pushButton_software_trigger_once_clicked();
    void on_pushButton_cam_set_clicked();

public slots:
    // The template list's context menu runs these after its dialogs. Each
    // returns the refusal shown to the operator, or an empty text when the
    // list file and the bitmaps were changed.
    QString new_template(const QString &name);
    QString rename_template(int row, const QString &name);
    // The bitmaps after `row` move down one place with their templates.
    QString delete_template(int row);
    // How many instances the template at `row` reports (1..100) and its
    // minimum score in percent (0..100, 0 the engine's default).
    QString set_search_settings(int row, int count, int min_score);

    // The picture's context menu runs these, with the same answers. The
    // working image at the camera's full size, as PNG or BMP by the
    // ending of `path`; an existing directory gets a new time-stamped PNG.
    QString save_picture(const QString &path);
    // Where 保存图像 keeps pictures without asking; empty (the default)
    // asks with a file dialog.
    void set_picture_dir(const QString &dir);
    // Freezes the live display on a PNG or BMP file of the camera's size,
    // which learning and searching then use, until 打开 of the camera tab.
    QString open_picture(const QString &path);

    // 实例列表: every instance the last search found; a row chosen there
    // highlights its instance (highlight_instance; -1 none).
    void show_instance_table();
    void highlight_instance(int index);
    // What an operator does on the camera tab. Each returns the refusal the
    // info line shows (empty when the camera did it): 打开 with the saved
    // settings, 关闭, 软触发, an exposure in microseconds (above 10; read
    // back, and a camera that keeps another value says which) and the gain
    // in dB, which the tab has no field for.
    QString open_camera();
    QString close_camera();
    QString trigger();
    QString set_exposure(int us);
    QString set_gain(double gain_db);
    // The camera and its frames now: state (as sig_camera_state), camera
    // (its name), width, height, fps_received, fps_shown, and since the
    // open: completed, incomplete (arrived damaged), missing (by the
    // camera's frame numbers), lost (the two), delivered, shown; the
    // transport's resend_requests, resent_packets, missing_packets (0 where
    // it has none); exposure_us and gain_db as the open camera reports
    // them; trigger_mode; frozen_file while a picture file is frozen.
    QVariantMap camera_status();
    // A template's search options. 设置搜索区域 on the picture's menu
    // arms the next drag over the picture to set the selected template's
    // search region: only instances whose point lies in it are found, and
    // the search reads only that part of the picture. The region is drawn
    // dashed while its template is selected.
    QString arm_search_region();
    // Sets the region of the template at `row` in camera pixels; an empty
    // rectangle removes it (清除搜索区域). The list file keeps it at once;
    // a refusal leaves it as it was.
    QString set_search_region(int row, const QRect &region);
    // The time limit of the template's searches in milliseconds, 0 for
    // none (at most orv::kMaxTimeLimitMs): a search out of time reports the
    // best instances found until then. Kept in the list file like the
    // region.
    QString set_time_limit(int row, int ms);
    // 屏蔽区域 矩形 / 椭圆: on the learning page, once a ROI is selected,
    // the next drag adds a rectangle or an ellipse of the template to
    // ignore (a printed date, a label). They are drawn hatched and saved
    // with 保存 as the template's mask (N_mask.png beside N.bmp); a new
    // ROI drops them.
    QString arm_mask_shape(bool ellipse);
    // 清除屏蔽: no area ignored; 保存 then removes the template's mask.
    void clear_mask_shapes();

public:
    QString picture_dir() const;
    // The region (camera pixels; empty: none) and time limit (ms; 0: none)
    // of the template at `row`.
    Q_INVOKABLE QRect search_region(int row) const;
    Q_INVOKABLE int time_limit(int row) const;
    // The list row selected, -1 for none.
    int selected_row() const;

private:
    void init_combo_items();
    void init_sys_info();
    bool read_sys_set(CCameraSet &set, QString path);
    bool write_sys_set(CCameraSet &set, QString path);
    void show_cam_set(CCameraSet &set);
    void get_cam_set_from_tab(CCameraSet &set);
    bool read_template_pro_list(QList<CTemplateProperty> &list, QString path);
    bool write_template_pro_list(QList<CTemplateProperty> &list, QString path);
    void read_template_img(cv::Mat &img, int index);
    bool write_template_img(cv::Mat &img, int index);
    void show_template_pro_list(QList<CTemplateProperty> &list);
    void show_temp_property(CTemplateProperty &rec);
    void get_temp_property_from_tab(CTemplateProperty &rec);
    void get_temp_img_from_learn_tab(cv::Mat &img);
    bool get_temp_property_index(CTemplateProperty &rec, int &index);

    // search(int) and the search button: `wait` as for search_template.
    QVariantList search_row(int row, bool wait);
    // The search button's, search(int)'s and the trial search's one road:
    // `missing` tells why an empty template is empty; `wait` waits for a
    // search run off the GUI thread (search(int)).
    QVariantList search_template(cv::Mat &temp, CTemplateProperty &rec, const OrvSearchOptions &options,
                                 orv::SearchFailure missing, int row, bool wait = false);
    // The state on the picture and for hosts, after anything that may change it.
    void update_camera_state();
    void camera_lost();
    // The pixel read-out after the pointer or the picture moved.
    void read_out_pixel(const QPoint &pos);
    // The picture drawn again after the view moved.
    void view_moved(const QPoint &pos);
    // The members each job works on, by reference.
    orv::FrameDisplay frame_display();
    orv::RoiSelection roi_selection();
    orv::TemplateListView template_list_view();
    orv::RoiSelection option_selection();
    // The selected template's region on the picture, or none; true when
    // that changed what is drawn.
    bool show_selected_region();
    // The armed drag of the picture's menu has ended.
    void finish_option_drag();
    // Keeps `settings` as the search settings of `row`, in the list file
    // first; the refusal, or an empty text.
    QString store_search_settings(int row, const orv::TemplateSearchSettings &settings);

    Ui::Q_OrvCtrl *ui;
    cv::Mat m_mat_img;
    cv::Mat m_mat_show;
    QImage m_qimg_show;
    QPixmap *m_pix_show;
    cv::Point2f m_scale;
    QRect m_roi_rc;
    bool m_roi_select_on;
    bool m_mouse_down;
    bool m_roi_ok;
    CCameraSet m_cam_set;
    QList<CTemplateProperty> m_temp_list;
    QStandardItemModel *m_temp_model;
    QString m_app_path;
    cv::Mat m_mat_temp;
    CameraDH *m_cam;
    Q_OrvProcess *m_process;
    // Slow searches off the GUI thread, one at a time.
    std::unique_ptr<orv::SearchRunner> m_search_runner;
    cv::Point2f m_search_pt;
    // Snapped press point: the fixed corner of a drag in any direction.
    QPoint m_roi_press;
    // Number of the last driver frame shown; 0 before the first.
    std::uint64_t m_frame_shown;
    // What is painted over each frame: the ROI and the last search result.
    std::unique_ptr<orv::DisplayOverlay> m_overlay;
    // A picture file is shown: the camera's frames are not.
    bool m_picture_frozen;
    // The template the learning page shows, which its 保存 writes to.
    std::unique_ptr<orv::LearningPageSubject> m_learning_subject;
    QString m_picture_dir;
    // How the picture lies on the display, and the line in its corner.
    std::unique_ptr<orv::PictureViewTransform> m_view;
    std::unique_ptr<orv::PictureStatusLine> m_status;
    // The selection in camera pixels; m_roi_rc shows it on the display.
    QRect m_roi_cam;
    // A middle-button drag pans from here.
    bool m_panning;
    QPoint m_pan_from;
    // Wheel turns short of a notch (touchpads).
    int m_wheel_rest;
    QSize m_form_size; // as the form was drawn
    // Where the pointer last was, for the read-out of each new frame.
    QPoint m_pointer;
    bool m_pointer_on_picture;
    QPointer<orv::InstanceTable> m_instances;
    QString m_matches_name;
    QVariantList m_matches;
    // Each template's region and time limit, the mask being drawn, and the
    // drag that sets them.
    std::unique_ptr<orv::SearchOptionsState> m_options;
    std::unique_ptr<orv::CameraStateView> m_camera_state;
    QString m_state_said; // the state sig_camera_state last gave
};
