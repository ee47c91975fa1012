/*
 * Turns the template list file into records with their search settings and back, and encodes or
 * reads the pictures beside it. Reading goes through parse_template_list, which takes a file whole
 * or refuses it with a text and leaves logging to its callers. Writing is split in two: the build
 * and encode functions only fill a byte array, and the write functions pass those bytes to
 * save_file. That split lets a caller commit several files as one change from bytes that are
 * already complete.
 */
#include "template_files.h"

#include "picture_file.h"
#include "storage_document.h"

#include <orv_log.h>

#include <QByteArray>
#include <QCoreApplication>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv {

namespace {

// The number is the list position, not an identity: after a removal the following records are
// written under new keys.
std::string record_key(int index)
{
    return "t" + std::to_string(index);
}

// Keys the root holds more than once, with their counts, in file order.
// Lookups find only the first; a save writes only that one.
std::vector<std::pair<std::string, int>> repeated_keys(const cv::FileNode &root)
{
    // `at` maps a key to its place in `counts`; emplace leaves an existing entry alone, so a
    // repeat raises the first one's count. Root keys TemplateCount, t0, t1, t0 leave just (t0, 2)
    // after the erase.
    std::vector<std::pair<std::string, int>> counts;
    std::unordered_map<std::string, std::size_t> at;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string key = (*it).name();
        const auto found = at.emplace(key, counts.size());
        if (found.second)
            counts.emplace_back(key, 0);
        ++counts[found.first->second].second;
    }
    counts.erase(std::remove_if(counts.begin(), counts.end(), [](const auto &c) { return c.second < 2; }),
                 counts.end());
    return counts;
}

} // namespace

TemplateListFile parse_template_list(const QString &path)
{
    TemplateListFile file;
    QList<CTemplateProperty> loaded;
    QList<TemplateSearchSettings> loaded_settings;
    int count = 0;
    int missing = -1; // the first record the count names and the file lacks
    const bool parsed = read_storage(path, [&](cv::FileStorage &fs) {
        file.repeated = repeated_keys(fs.root());
        // An absent TemplateCount reads as 0, so such a file is accepted as an empty list.
        count = int_field(fs["TemplateCount"]);
        // Returning here ends only the callback: read_storage still reports success. The count is
        // therefore tested again below, as `missing` is.
        if (count > kMaxTemplateCount)
            return;
        for (int i = 0; i < count; ++i) {
            const cv::FileNode node = fs[record_key(i)];
            if (node.empty()) {
                missing = i;
                return;
            }
            CTemplateProperty record;
            record.read(node);
            loaded.append(record);
            // A setting of the wrong kind throws out of the callback, and read_storage turns that
            // into a refusal of the whole file.
            loaded_settings.append(read_search_settings(node, record_key(i)));
        }
    });
    // The parse result is tested first because an exception may leave `count` and `loaded` partly
    // filled: with a malformed t2 of five, count is 5 and two records are loaded. Only the last
    // branch hands them out.
    if (!parsed) {
        file.refusal = QCoreApplication::translate("Q_OrvCtrl", "read_template_pro open error\n");
    } else if (count > kMaxTemplateCount) {
        file.refusal = QCoreApplication::translate("Q_OrvCtrl", "read_template_pro TemplateCount %1 above %2 refused\n")
                           .arg(count)
                           .arg(kMaxTemplateCount);
    } else if (missing >= 0) {
        file.refusal = QCoreApplication::translate("Q_OrvCtrl", "read_template_pro TemplateCount %1 without record t%2 refused\n")
                           .arg(count)
                           .arg(missing);
    } else {
        file.read = true;
        file.list = loaded;
        file.settings = loaded_settings;
    }
    if (!file.read)
        file.repeated.clear();
    return file;
}

bool read_template_pro_list(QList<CTemplateProperty> &list, const QString &path)
{
    QList<TemplateSearchSettings> unused;
    return read_template_pro_list(list, unused, path);
}

bool read_template_pro_list(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                            const QString &path)
{
    // Cleared before the parse, so after a refusal the caller holds two empty lists and not its
    // former content.
    list.clear();
    settings.clear();
    const TemplateListFile file = parse_template_list(path);
    if (!file.read) {
        qCDebug(orv_log_panel).noquote() << file.refusal;
        return false;
    }
    for (const auto &key : file.repeated)
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate(
                                  "Q_OrvCtrl", "read_template_pro %1 found %2 times: the first is used, a save keeps only it\n")
                                  .arg(QString::fromStdString(key.first))
                                  .arg(key.second);
    list = file.list;
    settings = file.settings;
    if (!list.isEmpty())
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "read_template_pro ok\n");
    return true;
}

bool build_template_list(const QList<CTemplateProperty> &list, const QString &path, QByteArray &bytes)
{
    return build_template_list(list, {}, path, bytes);
}

bool build_template_list(const QList<CTemplateProperty> &list, const QList<TemplateSearchSettings> &settings,
                         const QString &path, QByteArray &bytes)
{
    return build_storage(path, [&](cv::FileStorage &fs) {
        fs << "TemplateCount" << list.size();
        for (int i = 0; i < list.size(); ++i) {
            fs << record_key(i) << "{";
            list[i].write_keys(fs);
            // `settings` may be shorter than `list`; records past its end get no trailing keys and
            // read back with the defaults.
            if (i < settings.size())
                write_search_settings(fs, settings[i]);
            fs << "}";
        }
    }, bytes);
}

bool write_template_pro_list(const QList<CTemplateProperty> &list, const QString &path)
{
    return write_template_pro_list(list, {}, path);
}

bool write_template_pro_list(const QList<CTemplateProperty> &list, const QList<TemplateSearchSettings> &settings,
                             const QString &path)
{
    // An empty list is refused and the old file stays. An edit that removes the last template gets
    // past this by calling build_template_list itself.
    if (list.isEmpty()) {
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_template_pro_list empty\n");
        return false;
    }
    QByteArray bytes;
    if (!build_template_list(list, settings, path, bytes) || !save_file(path, bytes)) {
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_template_pro_list open error\n");
        return false;
    }
    qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_template_pro_list ok\n");
    return true;
}

cv::Mat read_template_img(const QString &path)
{
    return read_picture(path, PictureBmp, PictureColour::Grey).image;
}

cv::Mat read_template_mask(const QString &path, QString *reason)
{
    const PictureRead read = read_picture(path, PicturePng, PictureColour::Grey);
    // An empty image with an empty reason means there is no mask file; any reason text concerns a
    // file that is there.
    if (reason)
        *reason = read.missing ? QString() : read.reason;
    return read.image;
}

bool encode_image(const cv::Mat &img, const char *format, QByteArray &bytes, QString *refusal)
{
    // Only the two size limits fill `refusal`. An empty image or a failed encoding returns false
    // and leaves it untouched, so a caller that must tell the cases apart passes in an empty
    // string.
    const auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    if (img.empty())
        return false;
    const QString too_large = picture_size_refusal(img.cols, img.rows);
    if (!too_large.isEmpty())
        return refuse(too_large);
    std::vector<uchar> encoded;
    // imencode reports some failures by returning false and others by throwing; both end as false
    // here.
    try {
        if (!cv::imencode(format, img, encoded))
            return false;
    } catch (const cv::Exception &) {
        return false;
    }
    // The size of the file is known only after encoding, hence a second limit beside the one on
    // the dimensions.
    const QString file_too_large = picture_file_size_refusal(static_cast<qint64>(encoded.size()));
    if (!file_too_large.isEmpty())
        return refuse(file_too_large);
    bytes = QByteArray(reinterpret_cast<const char *>(encoded.data()), static_cast<int>(encoded.size()));
    return true;
}

bool write_image_file(const cv::Mat &img, const QString &path, const char *format, QString *refusal)
{
    QByteArray bytes;
    return encode_image(img, format, bytes, refusal) && save_file(path, bytes);
}

bool encode_template_img(const cv::Mat &img, QByteArray &bytes, QString *refusal)
{
    // A picture of fewer than two rows is turned down without a refusal text, like a failed
    // encoding.
    return img.rows >= 2 && encode_image(img, ".bmp", bytes, refusal);
}

bool write_template_img(const cv::Mat &img, const QString &path, QString *refusal)
{
    QByteArray bytes;
    return encode_template_img(img, bytes, refusal) && save_file(path, bytes);
}

} // namespace orv
