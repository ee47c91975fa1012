#pragma once
// orv_template_setting.xml and the template bitmaps.

#include "ctemplateproperty.h"
#include "q_orvrecords_export.h"
#include "template_search_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <opencv2/core.hpp>

#include <string>
#include <utility>
#include <vector>

namespace orv {

// Lists naming more templates than this are refused as damaged.
constexpr int kMaxTemplateCount = 10000;

// The list file's records and their search settings, read without the
// reader's own lines: `read` false, with the line read_template_pro_list
// logs for it in `refusal`, when the file is refused; `repeated` names keys
// the file holds more than once.
struct TemplateListFile {
    bool read = false;
    QList<CTemplateProperty> list;
    QList<TemplateSearchSettings> settings;
    QString refusal;
    std::vector<std::pair<std::string, int>> repeated;
};
Q_ORVRECORDS_EXPORT TemplateListFile parse_template_list(const QString &path);

// Replaces `list` with the file's records. Logs "read_template_pro ok\n"
// when it read any, "read_template_pro open error\n" when the file cannot
// be opened or parsed (list left empty), a refusal line for a count above
// kMaxTemplateCount or one without its records (list left empty), and one
// line for each key the file holds more than once (only the first is read,
// and a save keeps only it).
Q_ORVRECORDS_EXPORT bool read_template_pro_list(QList<CTemplateProperty> &list, const QString &path);
// The same, with each template's search settings (template_search_settings.h)
// in `settings`, one per record.
Q_ORVRECORDS_EXPORT bool read_template_pro_list(QList<CTemplateProperty> &list,
                                                QList<TemplateSearchSettings> &settings, const QString &path);

// The list file's content for `list`, built in memory (`path` names the
// format). False, `bytes` unchanged, when it cannot be built or read back.
Q_ORVRECORDS_EXPORT bool build_template_list(const QList<CTemplateProperty> &list, const QString &path,
                                             QByteArray &bytes);
// With the search settings after each record's eleven keys; a record
// beyond the end of `settings` has none.
Q_ORVRECORDS_EXPORT bool build_template_list(const QList<CTemplateProperty> &list,
                                             const QList<TemplateSearchSettings> &settings, const QString &path,
                                             QByteArray &bytes);

// Replaces the file with the whole list in one step. An empty list logs
// "write_template_pro_list empty\n" and leaves the file as it was; a failure
// logs "write_template_pro_list open error\n" and leaves the old file intact;
// success logs "write_template_pro_list ok\n".
Q_ORVRECORDS_EXPORT bool write_template_pro_list(const QList<CTemplateProperty> &list, const QString &path);
Q_ORVRECORDS_EXPORT bool write_template_pro_list(const QList<CTemplateProperty> &list,
                                                 const QList<TemplateSearchSettings> &settings, const QString &path);

// The don't-care mask beside a bitmap (template_mask_path): one 8-bit
// channel, 0 where the template is ignored, as a PNG file. Empty when the
// file is missing or refused by the picture reader; `reason` (when given)
// then says why, empty for a missing file.
Q_ORVRECORDS_EXPORT cv::Mat read_template_mask(const QString &path, QString *reason = nullptr);

// The bitmap as one 8-bit grey channel, or an empty matrix when the file is
// missing, or refused by the picture reader as anything but a BMP file of a
// bounded size. Logs nothing.
Q_ORVRECORDS_EXPORT cv::Mat read_template_img(const QString &path);

// Writes `img` encoded in `format` (".bmp", ".png") in one step. Returns
// whether the file was replaced. A picture the picture reader would refuse
// (its sides, or the encoded file's size) is not written, and `refusal`,
// when given, says why with the reader's limits. Logs nothing.
Q_ORVRECORDS_EXPORT bool write_image_file(const cv::Mat &img, const QString &path, const char *format,
                                          QString *refusal = nullptr);

// `img` encoded in `format` into `bytes`, refused as write_image_file
// refuses it.
Q_ORVRECORDS_EXPORT bool encode_image(const cv::Mat &img, const char *format, QByteArray &bytes,
                                      QString *refusal = nullptr);

// `img` as a template bitmap's bytes, refused as write_template_img refuses.
Q_ORVRECORDS_EXPORT bool encode_template_img(const cv::Mat &img, QByteArray &bytes, QString *refusal = nullptr);

// Writes `img` as a BMP file in one step, as write_image_file; an image of
// fewer than 2 rows is not written. Returns whether the file was replaced.
Q_ORVRECORDS_EXPORT bool write_template_img(const cv::Mat &img, const QString &path, QString *refusal = nullptr);

} // namespace orv
