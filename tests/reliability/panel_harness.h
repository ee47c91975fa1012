#pragma once
// A panel made through the plug-in, with the scripted camera behind it and a
// "setting" directory of the test's own, reached only through its controls,
// its frame slot and its debug lines.

#include "log_capture.h"
#include "plugin_panel.h"

#include <scripted_sdk.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

#include <opencv2/core.hpp>

#include <functional>
#include <memory>

namespace orv_test {

inline QString setting_dir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/setting");
}

inline QString setting_file(const QString &name)
{
    return setting_dir() + QLatin1Char('/') + name;
}

inline bool put_setting_file(const QString &name, const QByteArray &content)
{
    QFile f(setting_file(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

inline QByteArray setting_file_bytes(const QString &name)
{
    QFile f(setting_file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PanelHarness
{
public:
    PanelHarness() : sdk(std::make_shared<orv_sdk::ScriptedSdk>())
    {
        QDir(setting_dir()).removeRecursively();
        QDir().mkpath(setting_dir());
        orv_sdk::set_default_sdk(sdk);
    }
    ~PanelHarness()
    {
        panel.reset();
        orv_sdk::set_default_sdk(nullptr);
        QDir(setting_dir()).removeRecursively();
    }
    PanelHarness(const PanelHarness &) = delete;
    PanelHarness &operator=(const PanelHarness &) = delete;

    bool make() { panel.reset(make_panel()); return bool(panel); }

    template <class T> T *child(const char *name) const
    {
        return panel->findChild<T *>(QString::fromLatin1(name));
    }
    void click(const char *button) const { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    QString info() const { return child<QLabel>("label_test_info")->text(); }
    QSize shown_size() const
    {
        const QPixmap *pix = child<QLabel>("label_show_image")->pixmap();
        return pix ? pix->size() : QSize();
    }
    // Calls the frame slot as a host does, on this thread.
    bool show(cv::Mat &frame) const
    {
        return QMetaObject::invokeMethod(panel.get(), "set_cam_img", Qt::DirectConnection,
                                         Q_ARG(cv::Mat *, &frame));
    }
    void select_template(int row) const
    {
        auto *view = child<QAbstractItemView>("listView_temp");
        const QRect rc = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
    }
    // Learns list row `row` from the rectangle an operator drags between two
    // display points; `edit` fills the learning page's fields just before
    // the save. False when the learning page does not open.
    bool learn(int row, QPoint from, QPoint to, const std::function<void()> &edit = {}) const
    {
        auto *view = child<QAbstractItemView>("listView_temp");
        auto *tabs = child<QTabWidget>("tabWidget_ctrl");
        if (!view->model())
            return false;
        view->setCurrentIndex(view->model()->index(row, 0));
        click("pushButton_temp_learn");
        if (!tabs->isTabEnabled(1))
            return false;
        tabs->setCurrentIndex(1);
        click("pushButton_learn_select");
        QWindow *window = panel->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        if (edit)
            edit();
        click("pushButton_learn_save");
        tabs->setCurrentIndex(0);
        return true;
    }
    // Lets queued frame calls run until `line` has been logged `count` times.
    bool wait_for(const LogCapture &log, const QString &line, int count = 1) const
    {
        return QTest::qWaitFor([&] { return log.count(line) >= count; }, 5000);
    }

    std::shared_ptr<orv_sdk::ScriptedSdk> sdk;
    std::unique_ptr<QWidget> panel;
};

} // namespace orv_test
