#pragma once
// The panel fixture of the widget, reliability and Aravis tests: the panel is
// made the way Designer makes it, through the plug-in, and is reached only
// through its children, its meta-object and its debug lines. PanelHarness
// puts one together with a camera and a "setting" directory of the test's
// own; every panel test is set up through it.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QAbstractItemView>
#include <QTabWidget>
#include <QPluginLoader>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "camera_file.h"
#include "file_bytes.h"
#include "log_capture.h"
#include "plugin_panel.h"
#include "scripted_camera.h"

#include <QFile>
#include <QLabel>

#include <opencv2/core.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace panel {

using orv_test::plugin_file;

inline QDesignerCustomWidgetInterface *plugin()
{
    return orv_test::panel_plugin();
}

inline QWidget *create()
{
    return orv_test::make_panel();
}

// Calls a slot the way its connection does (on this thread).
inline bool invoke(QWidget *w, const char *slot)
{
    return QMetaObject::invokeMethod(w, slot, Qt::DirectConnection);
}

inline bool show_frame(QWidget *w, cv::Mat *frame)
{
    return QMetaObject::invokeMethod(w, "set_cam_img", Qt::DirectConnection, Q_ARG(cv::Mat *, frame));
}

// Selects `row` in the template list, presses "learn" and shows the learning
// page, as an operator does before selecting a ROI. False when a step fails.
inline bool open_learning_page(QWidget *w, int row)
{
    auto *view = w->findChild<QAbstractItemView *>(QStringLiteral("listView_temp"));
    auto *learn = w->findChild<QAbstractButton *>(QStringLiteral("pushButton_temp_learn"));
    auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"));
    if (!view || !view->model() || !learn || !tabs)
        return false;
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::mouseClick(learn, Qt::LeftButton);
    if (!tabs->isTabEnabled(1))
        return false;
    tabs->setCurrentIndex(1);
    return tabs->currentIndex() == 1;
}

// What the display shows (a null pixmap before the first picture).
inline QPixmap shown_pixmap(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("label_show_image"))->pixmap(Qt::ReturnByValue);
}

inline QImage shown_image(QWidget *w)
{
    return shown_pixmap(w).toImage();
}

// True once the display has shown `count` more pictures (each frame puts a
// new pixmap on it).
inline bool wait_for_pictures(QWidget *w, int count)
{
    const auto key = [w] {
        const QPixmap pix = shown_pixmap(w);
        return pix.isNull() ? 0 : pix.cacheKey();
    };
    for (int i = 0; i < count; ++i) {
        const qint64 before = key();
        if (!QTest::qWaitFor([&] { return key() != before && key() != 0; }, 20000))
            return false;
    }
    return true;
}

// ---- files beside the application -------------------------------------------

inline QString setting_dir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/setting");
}

// The "setting" directory for one test: made empty on construction, removed
// afterwards, so that no case sees another's files.
class SettingDir
{
public:
    explicit SettingDir(bool create = true)
    {
        QDir(setting_dir()).removeRecursively();
        if (create)
            QDir().mkpath(setting_dir());
    }
    ~SettingDir() { QDir(setting_dir()).removeRecursively(); }
    SettingDir(const SettingDir &) = delete;
    SettingDir &operator=(const SettingDir &) = delete;
    static QString file(const QString &name) { return setting_dir() + QLatin1Char('/') + name; }
};

inline QString setting_file(const QString &name)
{
    return SettingDir::file(name);
}

inline bool put_setting_file(const QString &name, const QByteArray &content)
{
    QFile f(setting_file(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

inline QByteArray setting_file_bytes(const QString &name)
{
    return file_bytes(setting_file(name));
}

inline void write_camera_file(const CameraFile &c, const QString &path = SettingDir::file(QStringLiteral("sys_setting.xml")))
{
    write_camera_file_at(c, path);
}

// One entry of the list file as the file holds it (ranges as deviations).
struct TemplateEntry {
    std::string name;
    int type = 0, cen_type = 0, length = 0, degree_start = 10, degree_end = 10, scale_start = 5, scale_end = 5;
    int count = 0, grad_th = 30, positive = 1;
};

inline void write_template_file(const std::vector<TemplateEntry> &list,
                                const QString &path = SettingDir::file(QStringLiteral("orv_template_setting.xml")))
{
    cv::FileStorage fs(path.toStdString(), cv::FileStorage::WRITE);
    fs << "TemplateCount" << static_cast<int>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TemplateEntry &t = list[i];
        fs << "t" + std::to_string(i) << "{";
        fs << "name" << t.name << "type" << t.type << "cen_type" << t.cen_type << "length" << t.length
           << "degree_start" << t.degree_start << "degree_end" << t.degree_end << "scale_start" << t.scale_start
           << "scale_end" << t.scale_end << "count" << t.count << "grad_th" << t.grad_th << "positive"
           << t.positive;
        fs << "}";
    }
}

inline std::vector<TemplateEntry> three_templates()
{
    std::vector<TemplateEntry> list(3);
    list[0].name = "alpha";
    list[1].name = "beta";
    list[1].cen_type = 1;
    list[2].name = "gamma";
    return list;
}

// ---- message boxes ----------------------------------------------------------

// Answers every modal message box the way an operator would: reads it and
// presses Return, which takes its default button.
class MessageBoxAnswerer : public QObject
{
public:
    MessageBoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || m_answered.contains(box))
                return;
            m_answered.append(box);
            Seen seen;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.has_parent = box->parentWidget() != nullptr;
            seen.default_is_ok = box->defaultButton() == box->button(QMessageBox::Ok);
            seen.buttons = box->buttons().size();
            m_seen.append(seen);
            QTest::keyClick(box, Qt::Key_Return);
        });
        m_timer.start(10);
    }
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool has_parent = true;
        bool default_is_ok = false;
        int buttons = 0;
    };
    const QList<Seen> &seen() const { return m_seen; }

private:
    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_answered;
    QList<Seen> m_seen;
};

// ---- mouse ------------------------------------------------------------------

// Mouse events through the panel's window, so that button state travels
// with moves as it does from a real mouse.
inline void press(QWidget *w, QPoint pos, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mousePress(w->windowHandle(), b, Qt::NoModifier, pos);
}
inline void move(QWidget *w, QPoint pos)
{
    QTest::mouseMove(w->windowHandle(), pos);
}
inline void release(QWidget *w, QPoint pos, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseRelease(w->windowHandle(), b, Qt::NoModifier, pos);
}
inline void drag(QWidget *w, QPoint from, QPoint to)
{
    press(w, from);
    move(w, (from + to) / 2);
    move(w, to);
    release(w, to);
}

// ---- operator steps ---------------------------------------------------------

inline void click(QWidget *w, const char *name)
{
    QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

// Learns list row `row` from the rectangle dragged between two display
// points over the picture now shown; `edit` fills the learning page's fields
// just before the save. False when the page cannot be opened.
inline bool learn(QWidget *w, int row, QPoint from, QPoint to, const std::function<void()> &edit = {})
{
    if (!open_learning_page(w, row))
        return false;
    click(w, "pushButton_learn_select");
    drag(w, from, to);
    if (edit)
        edit();
    click(w, "pushButton_learn_save");
    w->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"))->setCurrentIndex(0);
    return true;
}

// ---- the whole set-up ---------------------------------------------------------

// The camera behind the harness's panels.
enum class Camera {
    scripted,        // the scripted provider, which the test drives through `sdk`
    process_default, // what the process opens by itself: the virtual camera, or ORV_CAMERA's
};

// The "setting" directory the panels start from.
enum class Settings {
    empty, // made empty; the test may write files into it before make()
    none,  // none at all
};

// Every widget test's set-up: a camera and a "setting" directory of the
// test's own, and the panel made on them; the panel goes first, then the
// camera, then the directory.
class PanelHarness
{
public:
    explicit PanelHarness(Camera camera = Camera::scripted, Settings settings = Settings::empty)
        : m_dir(settings == Settings::empty)
        , m_camera(camera == Camera::scripted ? std::make_unique<ScriptedCamera>() : nullptr)
        , sdk(m_camera ? m_camera->sdk : nullptr)
    {
    }
    PanelHarness(const PanelHarness &) = delete;
    PanelHarness &operator=(const PanelHarness &) = delete;

    // A new panel in place of the last, which goes first, as when the
    // application starts again.
    bool make()
    {
        panel.reset();
        panel.reset(create());
        return bool(panel);
    }
    // make(), answering the panel (null on failure).
    QWidget *make_widget() { return make() ? panel.get() : nullptr; }
    // A further panel on the same camera and settings, for tests of several
    // panels at once; let it go before the harness.
    std::unique_ptr<QWidget> make_another() const { return std::unique_ptr<QWidget>(create()); }

    template <class T> T *child(const char *name) const
    {
        return panel->findChild<T *>(QString::fromLatin1(name));
    }
    void click(const char *button) const { panel::click(panel.get(), button); }
    QString info() const { return child<QLabel>("label_test_info")->text(); }
    QSize shown_size() const { return child<QLabel>("label_show_image")->pixmap(Qt::ReturnByValue).size(); }
    // Calls the frame slot as a host does, on this thread.
    bool show(cv::Mat &frame) const { return show_frame(panel.get(), &frame); }
    // Clicks list row `row`, as the operator does.
    void select_template(int row) const
    {
        auto *view = child<QAbstractItemView>("listView_temp");
        const QRect rc = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
    }
    bool learn(int row, QPoint from, QPoint to, const std::function<void()> &edit = {}) const
    {
        return panel::learn(panel.get(), row, from, to, edit);
    }
    // Lets queued frame calls run until `line` has been logged `count` times.
    bool wait_for(const LogCapture &log, const QString &line, int count = 1) const
    {
        return QTest::qWaitFor([&] { return log.count(line) >= count; }, 20000);
    }

private:
    SettingDir m_dir;
    std::unique_ptr<ScriptedCamera> m_camera;

public:
    // The scripted provider; null with the process's own camera.
    const std::shared_ptr<orv_sdk::ScriptedSdk> sdk;
    std::unique_ptr<QWidget> panel;
};

} // namespace panel
