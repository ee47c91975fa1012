#include "picture_source.h"

#include "storage_document.h"
#include "template_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>
#include <opencv2/imgcodecs.hpp>


namespace orv {

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Width and height as the header declares them; false for anything but a
// PNG or BMP header.
bool declared_size(const QByteArray &bytes, cv::Size &size)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.startsWith(kPngSignature) && bytes.size() >= 24 && bytes.mid(12, 4) == "IHDR") {
        size = cv::Size(int(qFromBigEndian<qint32>(p + 16)), int(qFromBigEndian<qint32>(p + 20)));
        return true;
    }
    if (bytes.startsWith("BM") && bytes.size() >= 26) {
        // A negative height marks a picture stored top row first.
        const qint32 height = qFromLittleEndian<qint32>(p + 22);
        size = cv::Size(int(qFromLittleEndian<qint32>(p + 18)), height < 0 ? int(-qint64(height)) : int(height));
        return true;
    }
    return false;
}

} // namespace

QString read_picture_file(const QString &path, const cv::Size &size, int channels, cv::Mat &img)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxDocumentSize)
        return text("图像文件过大：%1").arg(path);
    QByteArray bytes;
    if (!info.isFile() || !load_file(path, bytes))
        return text("无法读取图像文件：%1").arg(path);
    cv::Size declared;
    if (!declared_size(bytes, declared))
        return text("不是 PNG 或 BMP 图像：%1").arg(path);
    if (declared != size)
        return text("图像尺寸 %1×%2 与相机 %3×%4 不符")
            .arg(declared.width).arg(declared.height).arg(size.width).arg(size.height);
    cv::Mat decoded;
    try {
        const cv::Mat encoded(1, bytes.size(), CV_8UC1, bytes.data());
        decoded = cv::imdecode(encoded, channels == 1 ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR);
    } catch (const cv::Exception &) {
        decoded.release();
    }
    if (decoded.empty() || decoded.size() != size)
        return text("图像文件已损坏：%1").arg(path);
    img = decoded;
    return QString();
}

QString write_picture_file(const cv::Mat &img, const QString &path)
{
    if (img.empty())
        return text("没有可保存的图像");
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("bmp"))
        return text("只能保存为 PNG 或 BMP 图像：%1").arg(path);
    if (!write_image_file(img, path, suffix == QLatin1String("png") ? ".png" : ".bmp"))
        return text("图像保存失败：%1").arg(path);
    return QString();
}

QString new_picture_path(const QString &dir)
{
    return dir + QStringLiteral("/image_%1.png")
                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
}

} // namespace orv
