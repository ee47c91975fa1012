#include "test_inputs.h"

#include <QtGlobal>

namespace orv {

namespace {

QString from_environment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString test_image_path(const QString &app_dir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(app_dir)
    const QString fallback = QStringLiteral("D:\\test.jpg");
#else
    const QString fallback = app_dir + QStringLiteral("/test/test.jpg");
#endif
    return from_environment("ORV_TEST_IMAGE", fallback);
}

QString test_template_list_path(const QString &app_dir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(app_dir)
    const QString fallback = QStringLiteral("C:\\orvctrl\\orv_template_setting.xml");
#else
    const QString fallback = app_dir + QStringLiteral("/test/orv_template_setting.xml");
#endif
    return from_environment("ORV_TEST_TEMPLATE_LIST", fallback);
}

} // namespace orv
