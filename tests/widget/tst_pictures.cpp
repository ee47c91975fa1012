// The picture's context menu and the slots behind it: the working image
// kept as a PNG or BMP file, and a kept file shown instead of the live
// camera, learnt from and searched in, until 打开 returns to the camera.

#include "learn_steps.h"
#include "log_capture.h"
#include "modal_steps.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// An existing file is truncated. The answer is true only when the file opened and the whole array
// was taken; `f` closes the file as it leaves scope, so a caller can hand the path on at once.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// `format` is an extension with its dot, such as ".png", by which OpenCV picks the encoder. The
// result is a deep copy, since `bytes` is gone on return.
QByteArray encoded(const cv::Mat &img, const char *format)
{
    std::vector<uchar> bytes;
    cv::imencode(format, img, bytes);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

// A BMP header declaring `w` x `h` and nothing behind it.
QByteArray bmp_header(qint32 w, qint32 h)
{
    // File header of 14 bytes plus info header of 40. Fields not set below stay zero.
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // The fields sit at fixed offsets and are little-endian in the file whatever the host's byte
    // order. In turn: info header size, width, height, planes, bits per pixel.
    qToLittleEndian<qint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(w, b.data() + 18);
    qToLittleEndian<qint32>(h, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(8, b.data() + 28);
    return b;
}

// Counts the log lines that consist of nothing but a frame's width, height and channel count. The
// tests take a rising count as frames arriving and a count of zero over a wait as a frozen
// display.
int frame_lines(const LogCapture &log)
{
    return log.lines().filter(QRegularExpression(QStringLiteral("^w:\\d+,h:\\d+,c:\\d+$"))).size();
}

} // namespace

// Qt Test runs init and cleanup around each test and each data row, so a row starts with a new
// panel, an empty directory and a fresh pattern. Slots are reached by name through the
// meta-object, menus through a queue of modal steps, and outcomes are read from answers, log lines
// and files.
class TestPictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    // Deleted with its contents on reset, so files kept by one row cannot be found by the next.
    QScopedPointer<QTemporaryDir> files;
    // Comes from `rig`, and is not deleted here.
    QWidget *w = nullptr;
    cv::Mat frame;

    QString file(const QString &name) const { return files->filePath(name); }
    QLabel *picture() const { return w->findChild<QLabel *>(QStringLiteral("label_show_image")); }
    // Calls a slot that takes and returns a string. The connection is direct, so `answer` is
    // filled before the return. An empty answer means success, any other text is the refusal. The
    // two placeholder texts are not empty, so a call that did not happen cannot pass for a
    // success.
    QString call(const char *slot, const QString &arg)
    {
        QString answer = QStringLiteral("not called");
        if (!QMetaObject::invokeMethod(w, slot, Qt::DirectConnection, Q_RETURN_ARG(QString, answer), Q_ARG(QString, arg)))
            return QStringLiteral("no such slot");
        return answer;
    }
    // The steps must be queued before this is called, because they answer the menu and dialogs
    // that the right click brings up. The short wait afterwards lets pending events run before the
    // caller looks at the results.
    void menu(panel::ModalSteps &steps)
    {
        panel::right_click(picture(), QPoint(300, 200));
        QTRY_VERIFY(steps.done());
        QTest::qWait(20);
    }
    // The working image, as the panel keeps it.
    cv::Mat working_image()
    {
        // An earlier copy is removed first: bad_picture_changes_nothing calls this twice, and a
        // failed second save must not read back as the first picture. A refused save gives an
        // empty Mat.
        const QString kept = file(QStringLiteral("working.png"));
        QFile::remove(kept);
        if (!call("save_picture", kept).isEmpty())
            return cv::Mat();
        // Unchanged, as the default flag would turn a grey file into three channels and spoil the
        // comparison with a grey frame.
        return cv::imread(kept.toStdString(), cv::IMREAD_UNCHANGED);
    }

private slots:
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        files.reset(new QTemporaryDir);
        // The templates are on disk before the panel is built.
        panel::write_template_file(panel::three_templates());
        w = rig->make_widget();
        QVERIFY(w);
        frame = panel::pattern(964, 1292);
    }
    // The pointer is dropped before the rig that made the widget, and the directory goes last, so
    // that it outlives the panel.
    void cleanup()
    {
        w = nullptr;
        rig.reset();
        files.reset();
    }

    void saved_picture_reads_back_equal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("colour");
        QTest::newRow("grey PNG") << "kept.png" << false;
        // The capital suffix checks that the format is recognised whatever the case of its
        // letters.
        QTest::newRow("grey BMP") << "kept.BMP" << false;
        QTest::newRow("colour PNG") << "kept.png" << true;
        QTest::newRow("colour BMP") << "kept.bmp" << true;
    }
    void saved_picture_reads_back_equal()
    {
        QFETCH(QString, name);
        QFETCH(bool, colour);
        if (colour) {
            // Three different planes, so that swapped channels would show: a grey of 100 becomes
            // 100, 155, 50. The array still holds the grey data while merge gives `frame` a new
            // three-channel buffer.
            cv::Mat planes[] = {frame, 255 - frame, frame / 2};
            cv::merge(planes, 3, frame);
        }
        QVERIFY(panel::show_frame(w, &frame));
        LogCapture log;
        QCOMPARE(call("save_picture", file(name)), QString());
        QVERIFY(log.contains(QStringLiteral("save_picture ok %1").arg(file(name))));
        const cv::Mat back = cv::imread(file(name).toStdString(), cv::IMREAD_UNCHANGED);
        // Size and channels are compared first, because cv::norm throws on arrays that do not
        // match. A largest difference of 0 then means that every pixel is equal.
        QCOMPARE(back.cols, 1292);
        QCOMPARE(back.rows, 964);
        QCOMPARE(back.channels(), frame.channels());
        QCOMPARE(cv::norm(back, frame, cv::NORM_INF), 0.0);
    }

    void save_refused_data()
    {
        QTest::addColumn<bool>("with_picture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The name is a good one here, so the lacking picture is the one reason to refuse. The
        // other two rows show a frame first and fail on the name or the directory.
        QTest::newRow("no picture yet") << false << "a.png" << QString::fromUtf8("没有可保存的图像");
        QTest::newRow("another format") << true << "a.jpg" << QString::fromUtf8("只能保存为 PNG 或 BMP 图像：%1");
        QTest::newRow("missing directory") << true << "none/a.png" << QString::fromUtf8("图像保存失败：%1");
    }
    void save_refused()
    {
        QFETCH(bool, with_picture);
        QFETCH(QString, name);
        QFETCH(QString, message);
        if (with_picture)
            QVERIFY(panel::show_frame(w, &frame));
        // The first row's message carries no path, and arg() on a text without a place marker
        // prints a warning.
        if (message.contains(QLatin1String("%1")))
            message = message.arg(file(name));
        QCOMPARE(call("save_picture", file(name)), message);
        QVERIFY(!QFileInfo::exists(file(name)));
    }

    void save_from_the_menu_data()
    {
        QTest::addColumn<bool>("host_dir");
        QTest::newRow("into the host's directory") << true;
        QTest::newRow("through the file dialog") << false;
    }
    void save_from_the_menu()
    {
        QFETCH(bool, host_dir);
        QVERIFY(panel::show_frame(w, &frame));
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("保存图像"));
        if (host_dir)
            QVERIFY(QMetaObject::invokeMethod(w, "set_picture_dir", Q_ARG(QString, files->path())));
        else
            steps.pick_file(file(QStringLiteral("kept")));
        menu(steps);
        const QStringList kept = QDir(files->path()).entryList(QDir::Files);
        // Exactly one file: neither a second copy nor a leftover beside it.
        QCOMPARE(kept.size(), 1);
        if (host_dir)
            QVERIFY(QRegularExpression(QStringLiteral("^image_\\d{8}_\\d{6}_\\d{3}\\.png$")).match(kept.first()).hasMatch());
        else
            QCOMPARE(kept.first(), QStringLiteral("kept.png"));
        // The info line says where the picture went.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(),
                 QString::fromUtf8("图像已保存：%1").arg(file(kept.first())));
        const cv::Mat back = cv::imread(file(kept.first()).toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(cv::norm(back, frame, cv::NORM_INF), 0.0);
    }

    // With no picture yet, 保存图像 says so at once: no file dialog asks
    // where to put nothing.
    void save_without_a_picture_asks_nothing()
    {
        panel::ModalSteps steps;
        // answer() deals with the message box. No pick_file step is queued, as no file dialog is
        // expected.
        steps.choose(QString::fromUtf8("保存图像")).answer();
        menu(steps);
        // Entry 0 is the menu and entry 1 the box; a file dialog in between would shift the box
        // and raise the count.
        QCOMPARE(steps.seen().size(), 2);
        QCOMPARE(steps.seen().at(1).kind, QStringLiteral("box"));
        QCOMPARE(steps.seen().at(1).text, QString::fromUtf8("没有可保存的图像"));
        QVERIFY(QDir(files->path()).entryList(QDir::Files).isEmpty());
        // Starts as true, so that a call leaving it untouched fails the check below.
        bool has = true;
        QVERIFY(QMetaObject::invokeMethod(w, "has_picture", Qt::DirectConnection, Q_RETURN_ARG(bool, has)));
        QVERIFY(!has);
    }

    // On the live virtual camera, a frame kept and opened again: it freezes
    // the display, the template is cut from it and found in it, and 打开
    // brings the frames back.
    void learn_and_search_on_an_opened_picture()
    {
        panel::click(w, "pushButton_cam_open");
        {
            // A frame must have arrived before save_picture, which refuses when there is no
            // picture. The block ends this capture before the next one is made.
            LogCapture live;
            QTRY_VERIFY(frame_lines(live) > 0);
        }
        const QString kept = file(QStringLiteral("board.png"));
        QCOMPARE(call("save_picture", kept), QString());
        const cv::Mat board = cv::imread(kept.toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(board.size(), cv::Size(1292, 964));
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("打开图像")).pick_file(kept);
        LogCapture log;
        menu(steps);
        QVERIFY(log.contains(QStringLiteral("open_picture ok %1").arg(kept)));
        QCOMPARE(steps.seen().at(1).text, QString::fromUtf8("图像 (*.png *.bmp)"));
        // Frames logged before the picture was opened must not count. The wait keeps events
        // running, so a live display would log frames during it.
        log.clear();
        QTest::qWait(300);
        QCOMPARE(frame_lines(log), 0);

        // Around the board's 2-D code, found nowhere else; row 2 locates by shape.
        QVERIFY(panel::learn(w, 2, QPoint(57, 165), QPoint(129, 237)));
        const cv::Mat learnt = cv::imread(panel::SettingDir::file(QStringLiteral("2.bmp")).toStdString(),
                                          cv::IMREAD_GRAYSCALE);
        // The corners fall on display 56, 164 and 128, 236. At two camera pixels per display pixel
        // that is x 112, y 328 and a side of 72 * 2 = 144.
        QCOMPARE(cv::norm(learnt, board(cv::Rect(112, 328, 144, 144)), cv::NORM_INF), 0.0);

        panel::select_row(w, 2);
        log.clear();
        panel::click(w, "pushButton_temp_search");
        // The expected centre is 112 + 143 / 2 = 183.5 and 328 + 143 / 2 = 399.5, each within one
        // pixel.
        const QRegularExpression pos(QStringLiteral("^pos,x:(\\S+),y:(\\S+)$"));
        const QStringList hits = log.lines().filter(pos);
        QCOMPARE(hits.size(), 1);
        const QRegularExpressionMatch m = pos.match(hits.first());
        // The cut's centre, pixel centres at whole numbers.
        QVERIFY2(qAbs(m.captured(1).toDouble() - 183.5) <= 1.0 && qAbs(m.captured(2).toDouble() - 399.5) <= 1.0,
                 qPrintable(hits.first()));

        // Cleared so that the frames counted below can have come only after the camera button was
        // pressed again.
        log.clear();
        panel::click(w, "pushButton_cam_open");
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"))->isChecked());
        QTRY_VERIFY(frame_lines(log) > 0);
        panel::click(w, "pushButton_cam_close");
    }

    // A picture from another camera: the selection is cut at its own scale
    // and the part found where it was cut.
    void learn_and_search_on_a_picture_of_another_size()
    {
        // Scattered flat shapes: every cut of it has one place.
        cv::Mat other(600, 800, CV_8UC1, cv::Scalar(90));
        // The fixed seed draws the same picture on each run. The upper bounds of uniform() are
        // exclusive: greys are 0 to 255, sizes 4 to 15.
        cv::RNG rng(11);
        for (int i = 0; i < 3000; ++i) {
            const cv::Point c(rng.uniform(0, 800), rng.uniform(0, 600));
            const cv::Scalar grey(rng.uniform(0, 256));
            const int size = rng.uniform(4, 16);
            if (i % 2)
                cv::circle(other, c, size / 2, grey, cv::FILLED);
            else
                cv::rectangle(other, cv::Rect(c, cv::Size(size, rng.uniform(4, 16))), grey, cv::FILLED);
        }
        const QString path = file(QStringLiteral("other.png"));
        QVERIFY(cv::imwrite(path.toStdString(), other));
        // Opened on a new panel with no camera frame shown before it.
        QCOMPARE(call("open_picture", path), QString());
        LogCapture log;
        QVERIFY(panel::learn(w, 2, QPoint(101, 61), QPoint(133, 81)));
        // The log line gives the cut as x, y, width, height in the picture's own pixels.
        const QRegularExpression rc(QStringLiteral("^_rc,(\\d+),(\\d+),(\\d+),(\\d+)$"));
        const QStringList cut = log.lines().filter(rc);
        QCOMPARE(cut.size(), 1);
        const QRegularExpressionMatch m = rc.match(cut.first());
        // Worked out: 100 * 800 / 646 = 123.8, 60 * 600 / 482 = 74.7, 32 wide gives 39.6 and 20
        // high gives 24.9. The settings' factor of 2 would give 200, 120, 64, 40, far outside the
        // one pixel left for rounding.
        const cv::Rect r(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        // The drag's display rectangle (100, 60, 32, 20) times 800 / 646 and
        // 600 / 482, not the settings' 1292 / 646 and 964 / 482.
        QVERIFY2(qAbs(r.x - 124) <= 1 && qAbs(r.y - 75) <= 1 && qAbs(r.width - 40) <= 1 && qAbs(r.height - 25) <= 1,
                 qPrintable(cut.first()));
        const cv::Mat learnt = cv::imread(panel::SettingDir::file(QStringLiteral("2.bmp")).toStdString(),
                                          cv::IMREAD_GRAYSCALE);
        // The rectangle may vary by a pixel, but the saved template must be exactly the pixels of
        // the rectangle that was logged.
        QCOMPARE(cv::norm(learnt, other(r), cv::NORM_INF), 0.0);

        panel::select_row(w, 2);
        log.clear();
        panel::click(w, "pushButton_temp_search");
        const QRegularExpression pos(QStringLiteral("^pos,x:(\\S+),y:(\\S+)$"));
        const QStringList hits = log.lines().filter(pos);
        QCOMPARE(hits.size(), 1);
        const QRegularExpressionMatch p = pos.match(hits.first());
        // The centre of the logged cut, pixel centres at whole numbers: for 124, 75, 40, 25 that
        // is 143.5, 87.
        QVERIFY2(qAbs(p.captured(1).toDouble() - (r.x + (r.width - 1) / 2.0)) <= 1.0
                     && qAbs(p.captured(2).toDouble() - (r.y + (r.height - 1) / 2.0)) <= 1.0,
                 qPrintable(hits.first()));
    }

    // A leading BAD stands for the common opening of the reader's refusals, put in by the test;
    // the rest of the text is the reason. Empty bytes mean that no file is written, and "sparse"
    // is a marker for a file built in the test, not its content.
    void bad_picture_changes_nothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const cv::Mat camera_size = panel::pattern(964, 1292);
        const QByteArray png = encoded(camera_size, ".png");
        QTest::newRow("missing") << "missing.png" << QByteArray() << QString::fromUtf8("无法读取图像文件：%1");
        QTest::newRow("not an image") << "notes.png" << QByteArray("hello\n")
                                  << QString::fromUtf8("BADnot a picture file of a known format）");
        // JPEG data under a .png name: the content decides, not the suffix.
        QTest::newRow("JPEG") << "photo.png" << encoded(camera_size, ".jpg")
                              << QString::fromUtf8("BADa JPEG file, not BMP, PNG）");
        // The file is just 54 bytes long, so the refusal has to come from the declared size.
        QTest::newRow("declares 30000 x 30000") << "huge.bmp" << bmp_header(30000, 30000)
                                                << QString::fromUtf8("BADdeclares 30000 x 30000 pixels, above 8192 x 8192 or empty）");
        // The start of the PNG is intact and the image data breaks off halfway, so the fault shows
        // up in decoding.
        QTest::newRow("cut short") << "cut.png" << png.left(png.size() / 2)
                                   << QString::fromUtf8("BADPNG data cannot be decoded）");
        QTest::newRow("header only") << "empty.bmp" << bmp_header(1292, 964)
                                     << QString::fromUtf8("BADBMP data cannot be decoded）");
        QTest::newRow("above 64 MiB") << "big.png" << QByteArray("sparse") << QString::fromUtf8("图像文件过大：%1");
    }
    void bad_picture_changes_nothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = file(name);
        if (bytes == "sparse") {
            QFile big(path);
            // A well-formed header is written and the file then stretched to 67108865 bytes, one
            // above 64 MiB. Resizing spares the test from writing the data itself.
            QVERIFY(big.open(QIODevice::WriteOnly) && big.write(bmp_header(1292, 964)) == 54);
            QVERIFY(big.resize(qint64(64) * 1024 * 1024 + 1));
        } else if (!bytes.isEmpty()) {
            QVERIFY(write_file(path, bytes));
        }
        // Files the reader refuses carry its reason.
        message.replace(QLatin1String("BAD"), QString::fromUtf8("不是可用的 PNG 或 BMP 图像：%1（"));
        // Must come after the replacement above, which brings in the %1 for the rows that begin
        // with BAD.
        if (message.contains(QLatin1String("%1")))
            message = message.arg(path);
        QVERIFY(panel::show_frame(w, &frame));
        // Taken before the attempt, as the reference for the whole display, overlays included.
        const QImage shown = panel::shown_image(w);

        LogCapture log;
        QCOMPARE(call("open_picture", path), message);
        QCOMPARE(log.count(QStringLiteral("open_picture refused: %1").arg(message)), 1);
        QCOMPARE(panel::shown_image(w), shown);
        QCOMPARE(cv::norm(working_image(), frame, cv::NORM_INF), 0.0);
        // The display was not frozen: the next frame is shown.
        cv::Mat next = 255 - frame;
        // No grey is its own inverse, since 255 is odd, so this frame differs from the first at
        // every pixel and cannot be mistaken for it.
        QVERIFY(panel::show_frame(w, &next));
        QCOMPARE(cv::norm(working_image(), next, cv::NORM_INF), 0.0);
    }

    void bad_picture_from_the_menu()
    {
        const QString path = file(QStringLiteral("notes.bmp"));
        // Two bytes: enough to be taken for a BMP, too few for its header.
        QVERIFY(write_file(path, "BM"));
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("打开图像")).pick_file(path).answer();
        menu(steps);
        // Entries 0 and 1 are the menu and the file dialog, entry 2 the message box that reports
        // the refusal.
        QCOMPARE(steps.seen().at(2).title, QString::fromUtf8("提示"));
        QCOMPARE(steps.seen().at(2).text, QString::fromUtf8("不是可用的 PNG 或 BMP 图像：%1（BMP header cut short or damaged）").arg(path));
    }
};

// The generated main runs the private slots as tests, each fed by the slot of the same name ending
// in _data where there is one. The moc output is included below because the Q_OBJECT class is
// declared in a source file.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
