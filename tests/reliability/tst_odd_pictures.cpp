// Pictures of odd shapes and kinds opened with 打开图像 (the host's
// open_picture), then worked on as an operator does: zoomed, a rectangle
// dragged over them on the learning page and saved, and searched. Each is
// refused with its reason, or shown and worked on; the panel answers every
// step and stays usable for the next picture.

#include "learn_steps.h"
#include "log_capture.h"
#include "view_steps.h"

#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include <functional>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using Make = std::function<bool(const QString &path)>;

Make picture(int rows, int cols, int type)
{
    return [rows, cols, type](const QString &path) {
        cv::Mat m(rows, cols, type);
        cv::randu(m, 0, 255);
        return cv::imwrite(path.toStdString(), m);
    };
}

Make truncated(Make whole, double keep)
{
    return [whole, keep](const QString &path) {
        if (!whole(path))
            return false;
        QFile f(path);
        return f.resize(qint64(f.size() * keep));
    };
}

Make bytes(const QByteArray &content)
{
    return [content](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
}

// A PNG with an animation chunk after its header: readers that know APNG
// show the first frame, others the still image.
Make animated_png()
{
    return [](const QString &path) {
        if (!picture(40, 60, CV_8UC1)(path))
            return false;
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite))
            return false;
        QByteArray png = f.readAll();
        // Two frames, played forever; the chunk's CRC is its own.
        const QByteArray actl = QByteArray::fromHex("000000086163544c0000000200000000f38d9370");
        png.insert(8 + 25, actl);
        f.seek(0);
        return f.write(png) == png.size();
    };
}

} // namespace

Q_DECLARE_METATYPE(Make)

class OddPicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void odd_picture_is_refused_or_worked_on_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Make>("make");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1 x 1") << "one.png" << picture(1, 1, CV_8UC1) << true;
        QTest::newRow("8192 x 1") << "row.png" << picture(1, 8192, CV_8UC1) << true;
        QTest::newRow("1 x 8192") << "column.bmp" << picture(8192, 1, CV_8UC3) << true;
        QTest::newRow("8192 x 2") << "strip.png" << picture(2, 8192, CV_8UC1) << true;
        QTest::newRow("65535 x 1") << "long.png" << picture(1, 65535, CV_8UC1) << false;
        QTest::newRow("16-bit grey PNG") << "deep.png" << picture(300, 400, CV_16UC1) << true;
        QTest::newRow("16-bit colour PNG") << "deep3.png" << picture(300, 400, CV_16UC3) << true;
        QTest::newRow("grey and alpha PNG") << "alpha.png" << picture(300, 400, CV_8UC4) << true;
        QTest::newRow("animated PNG") << "anim.png" << animated_png() << true;
        QTest::newRow("PNG cut at half") << "half.png" << truncated(picture(300, 400, CV_8UC1), 0.5) << false;
        QTest::newRow("PNG without its end") << "noend.png" << truncated(picture(300, 400, CV_8UC1), 0.999) << false;
        QTest::newRow("BMP cut at half") << "half.bmp" << truncated(picture(300, 400, CV_8UC1), 0.5) << false;
        QTest::newRow("JPEG named .png") << "photo.png" << Make([](const QString &path) {
            cv::Mat m(60, 80, CV_8UC3);
            cv::randu(m, 0, 255);
            std::vector<uchar> jpeg;
            return cv::imencode(".jpg", m, jpeg)
                && bytes(QByteArray(reinterpret_cast<const char *>(jpeg.data()), int(jpeg.size())))(path);
        }) << false;
        QTest::newRow("empty file") << "empty.png" << bytes(QByteArray()) << false;
        QTest::newRow("NUL bytes") << "nul.bmp" << bytes(QByteArray(4096, '\0')) << false;
    }
    void odd_picture_is_refused_or_worked_on()
    {
        QFETCH(QString, file);
        QFETCH(Make, make);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(make(path));
        panel::PanelHarness h;
        panel::write_template_file(panel::three_templates());
        QVERIFY(h.make());
        QWidget *w = h.panel.get();
        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(h.show(frame));
        const QImage before = panel::shown_image(w);

        QString refusal = QStringLiteral("not called");
        QVERIFY(QMetaObject::invokeMethod(w, "open_picture", Qt::DirectConnection, Q_RETURN_ARG(QString, refusal),
                                          Q_ARG(QString, path)));
        QCOMPARE(refusal.isEmpty(), shown);
        if (!shown) {
            QVERIFY2(refusal.contains(path), qPrintable(refusal));
            QCOMPARE(panel::shown_image(w), before);
            return;
        }
        QVERIFY(!panel::shown_pixmap(w).isNull());
        // Zoomed in to the most and out again about the picture's middle.
        panel::wheel(w, QPoint(323, 241), 20);
        panel::wheel(w, QPoint(323, 241), -20);
        QVERIFY(!panel::shown_pixmap(w).isNull());
        // Learning over the whole display, whatever the picture's shape.
        QVERIFY(panel::open_learning_page(w, 0));
        h.click("pushButton_learn_select");
        panel::drag(w, QPoint(2, 2), QPoint(640, 476));
        h.click("pushButton_learn_save");
        QVERIFY2(!h.info().isEmpty(), "保存 said nothing");
        h.child<QTabWidget>("tabWidget_ctrl")->setCurrentIndex(0);
        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));
        h.select_template(0);
        h.click("pushButton_temp_search");
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
        QVERIFY(!h.info().isEmpty());
        // Still the operator's panel: 打开 returns to the camera's frames.
        h.click("pushButton_cam_open");
        QVERIFY(h.show(frame));
        QVERIFY(!panel::shown_pixmap(w).isNull());
    }
};

QTEST_MAIN(OddPicturesTest)
#include "tst_odd_pictures.moc"
