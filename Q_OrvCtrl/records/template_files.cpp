/*
 * Keeps the template list as one keyed document and each template's picture as a BMP file. The
 * list is stored as a count followed by records t0, t1 and so on. Reading fills a separate list
 * and hands it over only when the whole document has been accepted. Failures come back as false or
 * as whatever image the reader returned, and those of the list are logged too.
 */
#include "template_files.h"

#include "picture_file.h"
#include "storage_document.h"

#include <orv_log.h>

#include <QByteArray>
#include <QCoreApplication>
#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

namespace orv {

namespace {

std::string record_key(int index)
{
    // FileStorage keys must begin with a letter or an underscore, so a bare number would not do.
    return "t" + std::to_string(index);
}

} // namespace

bool read_template_pro_list(QList<CTemplateProperty> &list, const QString &path)
{
    // Emptied before the file is opened, so a failed read leaves an empty list and not the
    // previous one.
    list.clear();
    QList<CTemplateProperty> loaded;
    int count = 0;
    const bool parsed = read_storage(path, [&](cv::FileStorage &fs) {
        count = int_field(fs["TemplateCount"]);
        // Stops an oversized count before the loop. The return only ends the callback and parsed
        // can still be true, so the count is tested again below.
        if (count > kMaxTemplateCount)
            return;
        for (int i = 0; i < count; ++i) {
            CTemplateProperty record;
            record.read(fs[record_key(i)]);
            loaded.append(record);
        }
    });
    if (!parsed) {
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "read_template_pro open error\n");
        return false;
    }
    if (count > kMaxTemplateCount) {
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "read_template_pro TemplateCount %1 above %2 refused\n")
                                  .arg(count)
                                  .arg(kMaxTemplateCount);
        return false;
    }
    list = loaded;
    // An empty list is a success as well; it is just not logged.
    if (!list.isEmpty())
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "read_template_pro ok\n");
    return true;
}

bool write_template_pro_list(const QList<CTemplateProperty> &list, const QString &path)
{
    // Returns before the file is touched, so an empty list does not replace what is stored.
    if (list.isEmpty()) {
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_template_pro_list empty\n");
        return false;
    }
    const bool saved = write_storage(path, [&list](cv::FileStorage &fs) {
        fs << "TemplateCount" << list.size();
        for (int i = 0; i < list.size(); ++i) {
            // The key has to go first: the record written next becomes its value.
            fs << record_key(i);
            list[i].write(fs);
        }
    });
    if (!saved) {
        qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_template_pro_list open error\n");
        return false;
    }
    qCDebug(orv_log_panel).noquote() << QCoreApplication::translate("Q_OrvCtrl", "write_template_pro_list ok\n");
    return true;
}

cv::Mat read_template_img(const QString &path)
{
    // Only the image is passed on; the reader's reason for a failure is dropped.
    return read_picture(path, PictureBmp, PictureColour::Grey).image;
}

bool write_template_img(const cv::Mat &img, const QString &path)
{
    // This also refuses an empty image, which has no rows.
    if (img.rows < 2)
        return false;
    // Encoding goes to memory first, so a failure here leaves an existing bitmap untouched.
    std::vector<uchar> encoded;
    try {
        if (!cv::imencode(".bmp", img, encoded))
            return false;
    } catch (const cv::Exception &) {
        return false;
    }
    // Given a length, QByteArray copies that many bytes and does not stop at a zero byte.
    return save_file(path, QByteArray(reinterpret_cast<const char *>(encoded.data()),
                                      static_cast<int>(encoded.size())));
}

} // namespace orv
