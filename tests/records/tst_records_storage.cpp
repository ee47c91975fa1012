// The one save and load routine under the setting files: replacement in one
// step, the fault seam, size refusal, and failures inside the callbacks.

#include "record_files.h"

#include <storage_document.h>

#include <QTest>

using record_files::SettingDir;

// Drives orv::save_file and orv::load_file on real files, then write_storage and read_storage,
// which hand a cv::FileStorage to a callback. Tests that touch the disk build their own directory
// object, so they share no files and may run in any order. Refused calls are judged by what they
// leave behind: the old bytes on disk, the caller's buffer, and no second file in the directory.
class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void save_creates_and_replaces()
    {
        SettingDir dir;
        const QString path = dir.file(QStringLiteral("doc.xml"));
        QVERIFY(orv::save_file(path, QByteArrayLiteral("first, longer content")));
        QCOMPARE(file_bytes(path), QByteArrayLiteral("first, longer content"));
        // Shorter than the 21 bytes it replaces, so a save that wrote over the old file without
        // cutting it would leave a tail after "second".
        QVERIFY(orv::save_file(path, QByteArrayLiteral("second")));
        QCOMPARE(file_bytes(path), QByteArrayLiteral("second"));
        QVERIFY(orv::save_file(path, QByteArray()));
        QCOMPARE(file_bytes(path), QByteArray());
        QCOMPARE(dir.entries(), QStringList{QStringLiteral("doc.xml")});
    }

    void scoped_faults_nest()
    {
        {
            const orv::ScopedSaveFault outer(orv::SaveFault::AtCommit);
            {
                // The inner guard is destroyed first and has to put back AtCommit, the value it
                // found, instead of resetting to None.
                const orv::ScopedSaveFault inner(orv::SaveFault::MidWrite);
                QCOMPARE(orv::save_fault(), orv::SaveFault::MidWrite);
            }
            QCOMPARE(orv::save_fault(), orv::SaveFault::AtCommit);
        }
        QCOMPARE(orv::save_fault(), orv::SaveFault::None);
    }

    void save_never_makes_the_directory()
    {
        // A bare QTemporaryDir instead of SettingDir, so that the setting directory is absent.
        QTemporaryDir app;
        const QString path = app.path() + QStringLiteral("/setting/doc.xml");
        QVERIFY(!orv::save_file(path, QByteArrayLiteral("content")));
        QVERIFY(!QDir(app.path() + QStringLiteral("/setting")).exists());
    }

    void load_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("loads");
        QTest::newRow("empty") << qint64(0) << true;
        QTest::newRow("small") << qint64(300) << true;
        QTest::newRow("at the limit") << orv::kMaxDocumentSize << true;
        QTest::newRow("one byte over") << orv::kMaxDocumentSize + 1 << false;
    }
    void load()
    {
        QFETCH(qint64, size);
        QFETCH(bool, loads);
        SettingDir dir;
        const QString path = dir.file(QStringLiteral("doc.xml"));
        QVERIFY(record_files::write_bytes(path, QByteArrayLiteral("head")));
        QFile file(path);
        QVERIFY(file.resize(size)); // sparse past the head
        QByteArray bytes = QByteArrayLiteral("untouched");
        QCOMPARE(orv::load_file(path, bytes), loads);
        if (loads) {
            QCOMPARE(qint64(bytes.size()), size);
            // Size 0 cuts the four bytes away, and left(0) empties the expected prefix to match;
            // from 4 bytes up the whole "head" is compared.
            QCOMPARE(bytes.left(4), QByteArrayLiteral("head").left(int(size)));
        } else {
            QCOMPARE(bytes, QByteArrayLiteral("untouched"));
        }
    }

    void load_missing_file()
    {
        SettingDir dir;
        QByteArray bytes = QByteArrayLiteral("untouched");
        QVERIFY(!orv::load_file(dir.file(QStringLiteral("absent.xml")), bytes));
        QVERIFY(!orv::load_file(dir.setting(), bytes)); // a directory
        QCOMPARE(bytes, QByteArrayLiteral("untouched"));
    }

    // A value the reader cannot take fails the read; one the writer cannot
    // write fails the save and leaves the old file.
    void callback_errors()
    {
        SettingDir dir;
        const QString path = dir.file(QStringLiteral("doc.xml"));
        QVERIFY(orv::write_storage(path, [](cv::FileStorage &fs) { fs << "key" << 5; }));
        const QByteArray old_file = file_bytes(path);

        int seen = 0;
        // Reading 5 back first shows that the file is sound, so the refusal below comes from the
        // callback's exception alone.
        QVERIFY(orv::read_storage(path, [&seen](cv::FileStorage &fs) { seen = static_cast<int>(fs["key"]); }));
        QCOMPARE(seen, 5);
        QVERIFY(!orv::read_storage(path, [](cv::FileStorage &) {
            CV_Error(cv::Error::StsParseError, "refused");
        }));
        // The 6 is already written when the exception comes, so a half-made document exists at
        // that point; the file on disk must still hold 5.
        QVERIFY(!orv::write_storage(path, [](cv::FileStorage &fs) {
            fs << "key" << 6;
            CV_Error(cv::Error::StsError, "cannot write");
        }));
        QCOMPARE(file_bytes(path), old_file);
        QCOMPARE(dir.entries(), QStringList{QStringLiteral("doc.xml")});
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_records_storage.moc"
