#include "input_validators.h"

#include "info_line.h"
#include "ui_q_orvctrl.h"

#include <orv_log.h>

#include <QDebug>
#include <QIntValidator>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace orv {

namespace {

// The set command acts above 10 us only; ten seconds is longer than any
// inspection waits for a frame.
constexpr int kMinExposureUs = 11;
constexpr int kMaxExposureUs = 10000000;
constexpr int kMaxFilterPara = 255;
// 0 asks the engine for an automatic threshold; a Sobel magnitude of an
// 8-bit picture stays below 1500.
constexpr int kMaxGradThreshold = 1500;
// Deviations: up to a full turn either way, and a scale range that stays
// above 0 %.
constexpr int kMaxDegreeDeviation = 180;
constexpr int kMaxScaleDeviation = 99;
constexpr int kMaxTestAction = 99;

const char *caption_of(const QLineEdit *edit)
{
    static const struct {
        const char *object;
        const char *caption;
    } kCaptions[] = {
        {"lineEdit_cam_exp", "曝光时间"},      {"lineEdit_cam_filter_para", "滤波参数"},
        {"lineEdit_cam_ip", "IP"},             {"lineEdit_learn_thresh", "阈值"},
        {"lineEdit_learn_free", "自由度"},     {"lineEdit_learn_scale", "尺度"},
        {"lineEdit_test_num", "测试编号"},
    };
    for (const auto &c : kCaptions)
        if (edit->objectName() == QLatin1String(c.object))
            return c.caption;
    return "";
}

void limit(QLineEdit *edit, int bottom, int top)
{
    edit->setValidator(new QIntValidator(bottom, top, edit));
}

} // namespace

void install_input_validators(Ui::Q_OrvCtrl &ui)
{
    limit(ui.lineEdit_cam_exp, kMinExposureUs, kMaxExposureUs);
    limit(ui.lineEdit_cam_filter_para, 0, kMaxFilterPara);
    limit(ui.lineEdit_learn_thresh, 0, kMaxGradThreshold);
    limit(ui.lineEdit_learn_free, 0, kMaxDegreeDeviation);
    limit(ui.lineEdit_learn_scale, 0, kMaxScaleDeviation);
    limit(ui.lineEdit_test_num, 0, kMaxTestAction);
    const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    ui.lineEdit_cam_ip->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1(\\.%1){3}$").arg(octet)), ui.lineEdit_cam_ip));
}

bool fields_acceptable(std::initializer_list<const QLineEdit *> fields, QLabel *info)
{
    for (const QLineEdit *edit : fields) {
        if (edit->hasAcceptableInput())
            continue;
        qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 not acceptable: \"%2\"").arg(edit->objectName(), edit->text());
        QString range;
        if (const auto *v = qobject_cast<const QIntValidator *>(edit->validator()))
            range = QStringLiteral("（%1–%2）").arg(v->bottom()).arg(v->top());
        show_info_line(info, QString::fromUtf8(caption_of(edit)) + QString::fromUtf8("无效") + range);
        return false;
    }
    return true;
}

} // namespace orv
