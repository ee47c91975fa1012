// FrameHandover on its own: which frames it takes, what a reader gets, the
// matrices it keeps across geometries, and a writer thread against a reader
// (ThreadSanitizer runs this too).

#include "bayer_fixture.h"

#include <frame_handover.h>

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using Take = FrameHandover::Take;

// Exercises the buffer between a camera thread that writes raw frames and a reader that takes
// copies. reshape() must come first: it fixes the geometry and pixel type and returns the matrix
// that write() fills and that the reader names when it calls take_if_new(). The frame counter ties
// the two sides together, because a reader keeps the last number it saw and gets a copy only when
// the counter has moved past it. The first tests go through these rules on one thread, and the
// last two repeat them with a writer running alongside. Take is registered at global scope, as the
// macro requires.
Q_DECLARE_METATYPE(Take)

namespace {

constexpr int kW = 32;
constexpr int kH = 24;
// 32 x 24 = 768 pixels, which is also the size in bytes of a raw frame with one byte per pixel.
constexpr std::size_t kPixels = std::size_t(kW) * kH;

std::vector<unsigned char> filled(std::size_t size, unsigned char value)
{
    return std::vector<unsigned char>(size, value);
}

bool uniform(const cv::Mat &m, int value)
{
    double low = 0, high = 0;
    // minMaxLoc accepts a single channel only, so reshape(1) lays the three colour channels side
    // by side without copying. A colour matrix is therefore uniform only if all its channels hold
    // the same value.
    cv::minMaxLoc(m.reshape(1), &low, &high);
    return low == value && high == value;
}

} // namespace

class TestFrameHandover : public QObject
{
    Q_OBJECT

private slots:
    void which_frames_are_written_data();
    void which_frames_are_written();
    void nothing_before_the_first_reshape();
    void take_if_new();
    void reshape_keeps_earlier_matrices();
    void colour_frames_are_demosaiced();
    void writer_thread_against_reader_data();
    void writer_thread_against_reader();
    void reshape_while_frames_arrive();
};

void TestFrameHandover::which_frames_are_written_data()
{
    QTest::addColumn<bool>("colour");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("taken");
    const qint64 pixels = qint64(kPixels);
    // Grey frames must match exactly: of 767, 768 and 769 bytes only 768 is taken.
    QTest::newRow("grey, one byte per pixel") << false << kW << kH << pixels << true;
    QTest::newRow("grey, a byte short") << false << kW << kH << pixels - 1 << false;
    QTest::newRow("grey, a byte over") << false << kW << kH << pixels + 1 << false;
    QTest::newRow("grey, other width") << false << kW + 1 << kH << pixels << false;
    QTest::newRow("grey, other height") << false << kW << kH - 1 << pixels << false;
    QTest::newRow("grey, negative size") << false << kW << kH << qint64(-1) << false;
    QTest::newRow("colour, one byte per pixel") << true << kW << kH << pixels << true;
    // Colour frames may be longer than the picture, up to the staging size given to reshape().
    // Here that is 2 x 768 = 1536 bytes, so 1536 is taken and 1537 is dropped, as is anything
    // below 768.
    QTest::newRow("colour, the whole staging buffer") << true << kW << kH << 2 * pixels << true;
    QTest::newRow("colour, beyond the staging buffer") << true << kW << kH << 2 * pixels + 1 << false;
    QTest::newRow("colour, below one byte per pixel") << true << kW << kH << pixels - 1 << false;
    QTest::newRow("colour, other width") << true << kW - 2 << kH << pixels << false;
}

void TestFrameHandover::which_frames_are_written()
{
    QFETCH(bool, colour);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, size);
    QFETCH(bool, taken);
    FrameHandover h;
    cv::Mat *m = h.reshape(kW, kH, colour, orv_sdk::ColorFilterBayerRG, 2 * kPixels);
    QVERIFY(m);
    QCOMPARE(m->type(), colour ? CV_8UC3 : CV_8UC1);
    const std::vector<unsigned char> first = filled(kPixels, 40);
    // A good frame first, so that a dropped one has a picture and a count it could spoil.
    QCOMPARE(h.write(first.data(), qint64(kPixels), kW, kH), m);

    // The negative size row still needs a valid pointer, and -1 converted to size_t would ask for
    // an enormous buffer, so at least one byte is allocated.
    const std::vector<unsigned char> bytes = filled(std::size_t(std::max<qint64>(size, 1)), 90);
    cv::Mat *written = h.write(bytes.data(), size, width, height);
    // write() returns the matrix it filled, or null for a dropped frame.
    QCOMPARE(written, taken ? m : nullptr);
    QCOMPARE(h.frames(), taken ? 2u : 1u);
    // A dropped frame leaves the previous picture as it was.
    QVERIFY(uniform(*m, taken ? 90 : 40));
    QVERIFY(!h.write(nullptr, qint64(kPixels), kW, kH));
    QCOMPARE(h.frames(), taken ? 2u : 1u);
}

void TestFrameHandover::nothing_before_the_first_reshape()
{
    FrameHandover h;
    QVERIFY(!h.matrix());
    QVERIFY(!h.staging());
    const std::vector<unsigned char> bytes = filled(kPixels, 1);
    QVERIFY(!h.write(bytes.data(), qint64(kPixels), kW, kH));
    cv::Mat dst(2, 2, CV_8UC1, cv::Scalar(7));
    std::uint64_t seen = 0;
    // Without a reshape there is no current matrix, and even a null pointer is not accepted as
    // naming it.
    QCOMPARE(h.take_if_new(nullptr, dst, seen), Take::other_matrix);
    QVERIFY(!h.copy_to(dst));
    // A refused take or copy leaves the destination alone: still 2 x 2.
    QCOMPARE(dst.size(), cv::Size(2, 2));
    QCOMPARE(h.frames(), 0u);
}

void TestFrameHandover::take_if_new()
{
    FrameHandover h;
    cv::Mat *m = h.reshape(kW, kH, false, 0, 0);
    cv::Mat foreign(kH, kW, CV_8UC1, cv::Scalar(3));
    cv::Mat dst(2, 2, CV_8UC1, cv::Scalar(7));
    std::uint64_t seen = 0;
    QCOMPARE(h.take_if_new(&foreign, dst, seen), Take::other_matrix);
    QCOMPARE(h.take_if_new(m, dst, seen), Take::not_new); // no frame yet
    QCOMPARE(dst.size(), cv::Size(2, 2));

    const std::vector<unsigned char> one = filled(kPixels, 11);
    const std::vector<unsigned char> two = filled(kPixels, 22);
    h.write(one.data(), qint64(kPixels), kW, kH);
    QCOMPARE(h.take_if_new(&foreign, dst, seen), Take::other_matrix);
    // Naming the wrong matrix must not use up the frame: seen stays 0, and the next call with the
    // right matrix still gets it.
    QCOMPARE(seen, 0u);
    QCOMPARE(h.take_if_new(m, dst, seen), Take::copied);
    QCOMPARE(seen, 1u);
    QVERIFY(uniform(dst, 11));
    // The reader owns a deep copy, so later writes cannot change the picture under it.
    QVERIFY(dst.data != m->data);
    QCOMPARE(h.take_if_new(m, dst, seen), Take::not_new);

    // Two frames before the reader comes: it gets the newer, once.
    h.write(one.data(), qint64(kPixels), kW, kH);
    h.write(two.data(), qint64(kPixels), kW, kH);
    QCOMPARE(h.take_if_new(m, dst, seen), Take::copied);
    // seen takes the number of the newest frame, not the number of copies: it goes from 1 to 3,
    // and frame 2 is skipped.
    QCOMPARE(seen, 3u);
    QVERIFY(uniform(dst, 22));
    // A reader ahead of the counter, 10 against 3, gets nothing and keeps its number. A plain test
    // for inequality would have copied here.
    std::uint64_t ahead = 10;
    QCOMPARE(h.take_if_new(m, dst, ahead), Take::not_new);
    QCOMPARE(ahead, 10u);

    cv::Mat copy;
    // copy_to() has no memory of what was seen, so it delivers the picture although take_if_new()
    // already did.
    QVERIFY(h.copy_to(copy));
    QVERIFY(uniform(copy, 22));
}

void TestFrameHandover::reshape_keeps_earlier_matrices()
{
    FrameHandover h;
    cv::Mat *grey = h.reshape(kW, kH, false, 0, 0);
    QVERIFY(!h.staging());
    QCOMPARE(h.reshape(kW, kH, false, 0, 0), grey); // same geometry: same matrix
    const std::vector<unsigned char> bytes = filled(kPixels, 55);
    h.write(bytes.data(), qint64(kPixels), kW, kH);

    // Staging is asked for with 768 bytes although a 16 x 12 frame needs only 192; the smaller
    // request further down relies on this surplus.
    cv::Mat *colour = h.reshape(kW / 2, kH / 2, true, orv_sdk::ColorFilterBayerGB, kPixels);
    QVERIFY(colour != grey);
    QCOMPARE(h.matrix(), colour);
    QCOMPARE(colour->size(), cv::Size(kW / 2, kH / 2));
    // The earlier pointer still reaches its matrix, content and all, and is
    // no longer the one taken from.
    QCOMPARE(grey->size(), cv::Size(kW, kH));
    QVERIFY(uniform(*grey, 55));
    cv::Mat dst;
    std::uint64_t seen = 0;
    QCOMPARE(h.take_if_new(grey, dst, seen), Take::other_matrix);
    QVERIFY(!h.write(bytes.data(), qint64(kPixels), kW, kH));

    // The staging buffer only grows.
    unsigned char *staging = h.staging();
    QVERIFY(staging);
    // The same geometry and type keep the matrix, even though the staging request drops to 192
    // bytes.
    QCOMPARE(h.reshape(kW / 2, kH / 2, true, orv_sdk::ColorFilterBayerGB, kPixels / 4), colour);
    QCOMPARE(h.staging(), staging);
    // 768 bytes for a 192-pixel picture are accepted only because the staging buffer kept its
    // first size; had it shrunk to 192, this frame would be dropped.
    QVERIFY(h.write(bytes.data(), qint64(kPixels), kW / 2, kH / 2));
    QVERIFY(h.reshape(kW / 2, kH / 2, false, 0, 0) != colour); // grey: another type
}

void TestFrameHandover::colour_frames_are_demosaiced()
{
    FrameHandover h;
    cv::Mat *m = h.reshape(kW, kH, true, orv_sdk::ColorFilterBayerRG, kPixels);
    const cv::Mat mosaic = orv_test::uniform_mosaic(kW, kH, orv_sdk::ColorFilterBayerRG, {10, 20, 30});
    // write() takes a plain pointer and a length, so the rows must follow each other without
    // padding.
    QVERIFY(mosaic.isContinuous());
    QCOMPARE(h.write(mosaic.data, qint64(kPixels), kW, kH), m);
    // Blue, green, red in the matrix, away from the border.
    QCOMPARE(m->at<cv::Vec3b>(kH / 2, kW / 2), cv::Vec3b(10, 20, 30));
}

void TestFrameHandover::writer_thread_against_reader_data()
{
    QTest::addColumn<bool>("colour");
    QTest::newRow("grey") << false;
    QTest::newRow("colour") << true;
}

void TestFrameHandover::writer_thread_against_reader()
{
    QFETCH(bool, colour);
    // Far more frames than a reader needs, to give the two threads many chances to overlap.
    const int count = 3000;
    FrameHandover h;
    cv::Mat *m = h.reshape(kW, kH, colour, orv_sdk::ColorFilterBayerGR, kPixels);
    // Frame i is uniform in i % 251; a flat mosaic demosaics to flat grey.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<unsigned char> bytes(kPixels);
        for (int i = 0; i < count; ++i) {
            std::fill(bytes.begin(), bytes.end(), static_cast<unsigned char>(i % 251));
            h.write(bytes.data(), qint64(kPixels), kW, kH);
        }
        done = true;
    });
    std::uint64_t seen = 0;
    int copies = 0;
    // Failures are noted in flags and checked after the join. A failing QVERIFY returns at once,
    // and destroying a std::thread that is still joinable ends the process.
    bool torn = false;
    bool backwards = false;
    cv::Mat dst;
    while (!done) {
        const std::uint64_t before = seen;
        if (h.take_if_new(m, dst, seen) == Take::copied) {
            ++copies;
            backwards = backwards || seen <= before;
            double low = 0, high = 0;
            cv::minMaxLoc(dst.reshape(1), &low, &high);
            // Every frame has a single value, so two different values in one copy mean it was
            // taken while a frame was being written.
            torn = torn || low != high;
        }
    }
    writer.join();
    QVERIFY2(!torn, "a copy mixes two frames");
    QVERIFY(!backwards);
    QCOMPARE(h.frames(), std::uint64_t(count));
    std::uint64_t fresh = 0;
    // Starting again from 0 makes the last frame new to this reader, whether or not the loop above
    // already took it.
    QCOMPARE(h.take_if_new(m, dst, fresh), Take::copied);
    QCOMPARE(fresh, std::uint64_t(count));
    // The last frame is number 2999, and 2999 % 251 = 238.
    QVERIFY(uniform(dst, (count - 1) % 251));
    // Only logged: how many copies the loop gets depends on scheduling, and a fast writer may
    // leave it none.
    qDebug("%d copies taken while writing", copies);
}

void TestFrameHandover::reshape_while_frames_arrive()
{
    // A re-open while the camera still delivers: frames of the old geometry
    // are dropped from the moment the matrix changes, never written into it,
    // and every matrix handed out stays whole.
    FrameHandover h;
    h.reshape(kW, kH, false, 0, 0);
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        const std::vector<unsigned char> bytes = filled(kPixels, 9);
        while (!done) {
            if (h.write(bytes.data(), qint64(kPixels), kW, kH))
                ++written;
        }
    });
    std::vector<cv::Mat *> small;
    std::vector<cv::Mat *> full;
    for (int round = 0; round < 200; ++round) {
        small.push_back(h.reshape(kW / 2, kH / 2, false, 0, 0));
        cv::Mat copy;
        // After a reshape there is a matrix to copy even before a frame has arrived, and it is all
        // zeros.
        QVERIFY(h.copy_to(copy));
        QCOMPARE(copy.size(), cv::Size(kW / 2, kH / 2));
        QVERIFY(uniform(copy, 0)); // no full-size frame lands here
        full.push_back(h.reshape(kW, kH, false, 0, 0));
    }
    // The writer reaches the newest full-size matrix.
    QTRY_VERIFY([&] {
        cv::Mat copy;
        return h.copy_to(copy) && uniform(copy, 9);
    }());
    done = true;
    writer.join();
    // The counter runs on across reshapes and counts accepted frames only. Both numbers are final
    // once the writer has been joined.
    QCOMPARE(h.frames(), std::uint64_t(written));
    // The pointers from all 200 rounds are read again here, so earlier matrices must outlive later
    // reshapes and no late frame may have reached a small one.
    for (cv::Mat *m : small)
        QVERIFY(m->size() == cv::Size(kW / 2, kH / 2) && uniform(*m, 0));
    for (cv::Mat *m : full)
        QCOMPARE(m->size(), cv::Size(kW, kH));
}

QTEST_GUILESS_MAIN(TestFrameHandover)
#include "tst_frame_handover.moc"
