// cvMat2QImage and QImage2cvMat: strides, channel order, memory ownership,
// and what the unsupported types and formats give.

#include "log_capture.h"

#include <h_common_pro.h>

#include <QTest>

// Converts small pictures with known bytes in both directions and checks format, size, pixels,
// memory ownership and the lines written to the log. The helpers patterned and region_of_larger
// supply the matrices, the second with gaps between rows. Where the log matters, a LogCapture is
// made before the conversion so that it sees the lines. This declaration lets cv::Mat be a column
// type in the data slots.
Q_DECLARE_METATYPE(cv::Mat)

namespace {

// Compared as a whole line, so it must match the logged text to the letter; other tests check that
// it is absent.
const QString kError = QStringLiteral("ERROR: Mat could not be converted to QImage.");

// A matrix whose every byte differs from its neighbours, so a skewed or
// shifted copy shows.
cv::Mat patterned(int rows, int cols, int type)
{
    cv::Mat m(rows, cols, type);
    // elemSize counts all channels of a pixel: 5 columns of CV_8UC3 give 15 bytes.
    const int row_bytes = cols * static_cast<int>(m.elemSize());
    for (int r = 0; r < rows; ++r) {
        uchar *p = m.ptr(r);
        // Steps of 7 along a row and 31 between rows, modulo 256: byte 2 of row 1 is 31 + 14 + 3 =
        // 48. Channels of one pixel differ as well, so a swap shows too.
        for (int i = 0; i < row_bytes; ++i)
            p[i] = static_cast<uchar>((r * 31 + i * 7 + 3) & 0xff);
    }
    return m;
}

// Regions of a larger matrix, so the row step exceeds the row's bytes.
cv::Mat region_of_larger(int rows, int cols, int type)
{
    // For 6 x 7 grey pixels the step is 12 bytes while a row uses 7. The region starts inside the
    // buffer and holds a reference to it, so the pixels outlive this local matrix.
    const cv::Mat big = patterned(rows + 3, cols + 5, type);
    return big(cv::Rect(2, 1, cols, rows));
}

} // namespace

class TestConversions : public QObject
{
    Q_OBJECT

private slots:
    void grey_data()
    {
        QTest::addColumn<cv::Mat>("mat");
        QTest::newRow("width 4") << patterned(3, 4, CV_8UC1);
        // QImage pads rows to a multiple of 4 bytes, so 5 pixels take 8. Copying the matrix as one
        // block would skew the rows.
        QTest::newRow("width 5, padded image rows") << patterned(4, 5, CV_8UC1);
        QTest::newRow("width 1") << patterned(7, 1, CV_8UC1);
        QTest::newRow("region, step > cols") << region_of_larger(6, 7, CV_8UC1);
    }
    void grey()
    {
        QFETCH(cv::Mat, mat);
        LogCapture log;
        const QImage image = cvMat2QImage(mat);
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QCOMPARE(image.size(), QSize(mat.cols, mat.rows));
        QCOMPARE(image.colorCount(), 256);
        // An Indexed8 pixel is an index into the colour table. Entry i has to be grey level i, or
        // right indices would still show wrong colours.
        for (int i = 0; i < 256; ++i)
            QCOMPARE(image.color(i), qRgba(i, i, i, 255));
        for (int r = 0; r < mat.rows; ++r) {
            for (int c = 0; c < mat.cols; ++c)
                QCOMPARE(image.pixelIndex(c, r), int(mat.at<uchar>(r, c)));
        }
        QVERIFY(!log.contains(kError));
    }

    void colour_data()
    {
        QTest::addColumn<cv::Mat>("mat");
        // Nine bytes per row in the matrix, twelve in the image.
        QTest::newRow("3 x 2") << patterned(2, 3, CV_8UC3);
        QTest::newRow("odd width 5") << patterned(3, 5, CV_8UC3);
        QTest::newRow("region, step > 3 x cols") << region_of_larger(4, 5, CV_8UC3);
    }
    // Blue, green, red bytes are shown as red, green, blue.
    void colour()
    {
        QFETCH(cv::Mat, mat);
        const QImage image = cvMat2QImage(mat);
        QCOMPARE(image.format(), QImage::Format_RGB888);
        QCOMPARE(image.size(), QSize(mat.cols, mat.rows));
        for (int r = 0; r < mat.rows; ++r) {
            for (int c = 0; c < mat.cols; ++c) {
                const cv::Vec3b bgr = mat.at<cv::Vec3b>(r, c);
                // The matrix pixel has blue at index 0 and qRgb takes red first, hence the
                // reversed indices.
                QCOMPARE(image.pixel(c, r), qRgb(bgr[2], bgr[1], bgr[0]));
            }
        }
    }

    void colour_pixel_order()
    {
        // Plain numbers in place of the pattern, so the channel order is fixed without relying on
        // the helpers.
        cv::Mat mat(1, 1, CV_8UC3, cv::Scalar(10, 20, 30));
        const QImage image = cvMat2QImage(mat);
        QCOMPARE(qRed(image.pixel(0, 0)), 30);
        QCOMPARE(qGreen(image.pixel(0, 0)), 20);
        QCOMPARE(qBlue(image.pixel(0, 0)), 10);
    }

    void four_channels_data()
    {
        QTest::addColumn<cv::Mat>("mat");
        QTest::newRow("2 x 3") << patterned(3, 2, CV_8UC4);
        QTest::newRow("region") << region_of_larger(3, 4, CV_8UC4);
    }
    // Bytes keep their memory order: blue, green, red, alpha.
    void four_channels()
    {
        QFETCH(cv::Mat, mat);
        LogCapture log;
        const QImage image = cvMat2QImage(mat);
        // The whole list is compared: this conversion logs exactly one line, the type's name.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("CV_8UC4")});
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(mat.cols, mat.rows));
        for (int r = 0; r < mat.rows; ++r) {
            for (int c = 0; c < mat.cols; ++c) {
                const cv::Vec4b p = mat.at<cv::Vec4b>(r, c);
                // ARGB32 is a 32-bit number with alpha on top, which a little-endian machine
                // stores as blue, green, red, alpha, just as the matrix does.
                QCOMPARE(image.pixel(c, r), qRgba(p[2], p[1], p[0], p[3]));
            }
        }
    }

    // The image owns its pixels: the matrix may change or go at once.
    void result_does_not_share_the_matrix_data()
    {
        for (int type : {CV_8UC1, CV_8UC3, CV_8UC4}) {
            cv::Mat mat = patterned(3, 6, type);
            const QImage image = cvMat2QImage(mat);
            // A deep copy is needed. Plain assignment would share the pixels, and both images
            // would change together and still compare equal.
            const QImage before = image.copy();
            // Overwriting comes before the release, since a released matrix has no pixels left to
            // change.
            mat.setTo(cv::Scalar::all(0));
            mat.release();
            QCOMPARE(image, before);
        }
    }

    void unsupported_types_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("CV_8UC2") << CV_8UC2;
        QTest::newRow("CV_8SC1") << CV_8SC1;
        QTest::newRow("CV_16UC1") << CV_16UC1;
        QTest::newRow("CV_16UC3") << CV_16UC3;
        QTest::newRow("CV_32FC1") << CV_32FC1;
        QTest::newRow("CV_64FC3") << CV_64FC3;
    }
    void unsupported_types()
    {
        QFETCH(int, type);
        LogCapture log;
        // The matrix has pixels, so a null image can only come from its type.
        const QImage image = cvMat2QImage(cv::Mat(4, 4, type, cv::Scalar::all(1)));
        QVERIFY(image.isNull());
        QCOMPARE(log.lines(), QStringList{kError});
    }

    // The empty matrix is CV_8UC1: a null image, and no error line.
    void empty_matrix()
    {
        LogCapture log;
        const cv::Mat empty;
        // This type is the reason no error is logged: the empty matrix counts as grey and not as
        // unsupported.
        QCOMPARE(empty.type(), CV_8UC1);
        QVERIFY(cvMat2QImage(empty).isNull());
        QVERIFY(!log.contains(kError));
    }

    void shared_formats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("type");
        QTest::newRow("Indexed8") << int(QImage::Format_Indexed8) << CV_8UC1;
        QTest::newRow("RGB32") << int(QImage::Format_RGB32) << CV_8UC4;
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << CV_8UC4;
        QTest::newRow("ARGB32_Premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << CV_8UC4;
    }
    // A header over the caller's pixels, rows bytesPerLine apart.
    void shared_formats()
    {
        QFETCH(int, format);
        QFETCH(int, type);
        // The format travels as an int in the data table and is turned back here.
        QImage image(5, 3, QImage::Format(format)); // width 5: padded Indexed8 rows
        if (image.format() == QImage::Format_Indexed8)
            image.setColorCount(256);
        for (int y = 0; y < image.height(); ++y) {
            // Fills the padding too: a row of 5 Indexed8 pixels has 8 bytes.
            for (int i = 0; i < image.bytesPerLine(); ++i)
                image.scanLine(y)[i] = static_cast<uchar>(y * 50 + i);
        }
        LogCapture log;
        const cv::Mat mat = QImage2cvMat(image);
        QCOMPARE(log.lines(), QStringList{QString::number(format)});
        QCOMPARE(mat.type(), type);
        QCOMPARE(mat.rows, image.height());
        QCOMPARE(mat.cols, image.width());
        QCOMPARE(mat.step[0], std::size_t(image.bytesPerLine()));
        // The same address proves that nothing was copied, so the image must outlive the matrix.
        // constBits does not detach, so asking for the address cannot move the pixels.
        QCOMPARE(static_cast<const uchar *>(mat.data), image.constBits());
        // Byte 1 of the rows is 1, 51 and 101, so a wrong step would show.
        for (int y = 0; y < mat.rows; ++y)
            QCOMPARE(mat.ptr(y)[1], image.constScanLine(y)[1]);
    }

    // Blue, green, red afterwards, in pixels of the matrix's own: the
    // caller's image keeps its colours.
    void rgb888_to_bgr()
    {
        QImage image(3, 2, QImage::Format_RGB888); // 9-byte rows, padded to 12
        // A new QImage has undefined pixels; without the fill, comparing with the copy would mean
        // little.
        image.fill(Qt::black);
        image.setPixel(0, 0, qRgb(30, 20, 10));
        // The last pixel of the second row is found only if the padded row length is respected.
        image.setPixel(2, 1, qRgb(1, 2, 3));
        const QImage before = image.copy();
        LogCapture log;
        const cv::Mat mat = QImage2cvMat(image);
        QCOMPARE(log.lines(), QStringList{QString::number(int(QImage::Format_RGB888))});
        QCOMPARE(mat.type(), CV_8UC3);
        QCOMPARE(mat.size(), cv::Size(3, 2));
        QCOMPARE(mat.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
        // The matrix is addressed by row and then column, so this is the image's pixel (2, 1).
        QCOMPARE(mat.at<cv::Vec3b>(1, 2), cv::Vec3b(3, 2, 1));
        QCOMPARE(image, before);
        QCOMPARE(image.pixel(0, 0), qRgb(30, 20, 10));
    }

    void round_trip_colour()
    {
        const cv::Mat mat = region_of_larger(5, 7, CV_8UC3);
        // The image is a temporary that is gone after this statement. That works because
        // three-channel results own their pixels; a four-channel image comes back as a header over
        // the caller's memory and would need a named image that lives on.
        const cv::Mat back = QImage2cvMat(cvMat2QImage(mat));
        QCOMPARE(back.size(), mat.size());
        // NORM_INF is the largest difference in any channel, so 0 means every byte came back.
        QCOMPARE(cv::norm(back, mat, cv::NORM_INF), 0.0);
    }

    void unsupported_formats_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("Mono") << int(QImage::Format_Mono);
        QTest::newRow("RGB16") << int(QImage::Format_RGB16);
        // Grey pictures are taken as Indexed8 but not in this format.
        QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8);
        QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
    }
    void unsupported_formats()
    {
        QFETCH(int, format);
        LogCapture log;
        QImage image(4, 4, QImage::Format(format));
        image.fill(0);
        QVERIFY(QImage2cvMat(image).empty());
        // The format number is logged for refused formats as well, and no further line follows.
        QCOMPARE(log.lines(), QStringList{QString::number(format)});
    }

    void null_image()
    {
        LogCapture log;
        QVERIFY(QImage2cvMat(QImage()).empty());
        // A null image has Format_Invalid, whose value is 0.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("0")});
    }
};

QTEST_MAIN(TestConversions)
#include "tst_records_conversions.moc"
