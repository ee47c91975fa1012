#include "test_inputs.h"

#include "ctemplateproperty.h"
#include "picture_file.h"
#include "q_orvctrl.h"
#include "storage_document.h"
#include "template_files.h"

#include <orv_log.h>

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace orv {

namespace {

// The path the environment names, else the place the panel always used on
// Windows, else <app dir>/test/<file>.
QString input_path(const char *variable, const char *windows_path, const QString &app_dir,
                   const char *file_name)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty())
        return value;
#ifdef Q_OS_WIN
    Q_UNUSED(app_dir)
    Q_UNUSED(file_name)
    return QString::fromLatin1(windows_path);
#else
    Q_UNUSED(windows_path)
    return app_dir + QStringLiteral("/test/") + QLatin1String(file_name);
#endif
}

} // namespace

QString test_image_path(const QString &app_dir)
{
    return input_path("ORV_TEST_IMAGE", "D:\\test.jpg", app_dir, "test.jpg");
}

QString test_template_list_path(const QString &app_dir)
{
    return input_path("ORV_TEST_TEMPLATE_LIST", "C:\\orvctrl\\orv_template_setting.xml", app_dir,
                      "orv_template_setting.xml");
}

cv::Mat read_test_image(const QString &app_dir, QString &why)
{
    const QString path = test_image_path(app_dir);
    const PictureRead read = read_picture(path, kAnyPictureFormat, PictureColour::Colour);
    if (read.image.empty() && !read.missing)
        qCDebug(orv_log_panel).noquote() << QStringLiteral("test image %1 refused: %2").arg(path, read.reason);
    why.clear();
    if (read.missing)
        why = QString::fromUtf8("测试图像不存在：%1").arg(path);
    else if (read.image.empty())
        why = QString::fromUtf8("测试图像无法读取：%1（%2）").arg(path, read.reason);
    return read.image;
}

void read_and_discard_template_list(const QString &path)
{
    int count = 0;
    read_storage(path, [&count](cv::FileStorage &fs) {
        count = static_cast<int>(fs["TemplateCount"]);
        if (count > kMaxTemplateCount)
            return;
        std::vector<CTemplateProperty> records(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            records[static_cast<std::size_t>(i)].read(fs[QStringLiteral("t%1").arg(i).toStdString()]);
    });
    if (count > kMaxTemplateCount)
        qCDebug(orv_log_panel).noquote()
            << Q_OrvCtrl::tr("test_template_list TemplateCount %1 above %2 refused\n").arg(count).arg(kMaxTemplateCount);
}

} // namespace orv
