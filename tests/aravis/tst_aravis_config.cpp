// The user's choice of Aravis interfaces and start-up features.

#include "fake_only_main.h"
#include "log_capture.h"

#include <aravis/aravis_config.h>

#include <QCoreApplication>

using orv_sdk::AravisConfig;
using orv_sdk::parse_aravis_config;

// Lets the expected interface list travel through a test data column, which stores its values by
// Qt metatype.
Q_DECLARE_METATYPE(std::vector<std::string>)

class TstAravisConfig : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds a setting, the interfaces it must give and the exact log lines it must cause.
    // Whatever the setting, the list never ends up empty in these rows: it falls back to Fake.
    void interfaces_data()
    {
        QTest::addColumn<QByteArray>("setting");
        // A separate flag is needed because constData() of a null QByteArray still points at an
        // empty string, so the byte array alone cannot stand for a null pointer.
        QTest::addColumn<bool>("unset");
        QTest::addColumn<std::vector<std::string>>("expected");
        QTest::addColumn<QStringList>("logged");

        using V = std::vector<std::string>;
        QTest::newRow("unset: fake only") << QByteArray() << true << V{"Fake"} << QStringList();
        QTest::newRow("empty: fake only") << QByteArray("") << false << V{"Fake"} << QStringList();
        QTest::newRow("network cameras") << QByteArray("GigEVision,USB3Vision") << false
                                         << V{"GigEVision", "USB3Vision"} << QStringList();
        QTest::newRow("blanks trimmed") << QByteArray(" USB3Vision , Fake ") << false << V{"USB3Vision", "Fake"}
                                        << QStringList();
        // One unknown name is logged and dropped without losing the valid one beside it.
        QTest::newRow("unknown skipped") << QByteArray("GigE,Fake") << false << V{"Fake"}
                                         << QStringList{"aravis interface unknown: GigE"};
        // Names match by exact case, so the lower-case spelling is unknown. Nothing valid is left,
        // and the fallback applies on top of the log line.
        QTest::newRow("only unknown: fake only") << QByteArray("gigevision") << false << V{"Fake"}
                                                 << QStringList{"aravis interface unknown: gigevision"};
        QTest::newRow("repeat skipped") << QByteArray("GigEVision,GigEVision") << false << V{"GigEVision"}
                                        << QStringList{"aravis interface repeated: GigEVision"};
    }
    void interfaces()
    {
        QFETCH(QByteArray, setting);
        QFETCH(bool, unset);
        QFETCH(std::vector<std::string>, expected);
        QFETCH(QStringList, logged);

        LogCapture log;
        const AravisConfig config = parse_aravis_config(unset ? nullptr : setting.constData(), nullptr);
        QCOMPARE(config.interfaces, expected);
        // Compares the whole log, so an unexpected extra line fails the row just as a missing one
        // does.
        QCOMPARE(log.lines(), logged);
        QVERIFY(config.features.empty());
    }

    void features_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("unset") << QByteArray() << true << QByteArray();
        QTest::newRow("kept") << QByteArray("Width=1292 Height=964") << false << QByteArray("Width=1292 Height=964");
        // Only the outer blanks and the newline go; the row above shows that a blank between two
        // features stays.
        QTest::newRow("trimmed") << QByteArray("  PixelFormat=BayerRG8\n") << false << QByteArray("PixelFormat=BayerRG8");
    }
    void features()
    {
        QFETCH(QByteArray, setting);
        QFETCH(bool, unset);
        QFETCH(QByteArray, expected);
        const AravisConfig config = parse_aravis_config(nullptr, unset ? nullptr : setting.constData());
        QCOMPARE(QByteArray::fromStdString(config.features), expected);
        // The null interface setting must give the fallback whatever the features say, so the two
        // settings do not affect each other.
        QCOMPARE(config.interfaces, std::vector<std::string>{"Fake"});
    }

    // The test's own main forced the fake camera; the environment reader
    // must see exactly that.
    void environment()
    {
        const AravisConfig config = orv_sdk::aravis_config_from_environment();
        QCOMPARE(config.interfaces, std::vector<std::string>{"Fake"});
        QCOMPARE(config.features, std::string("Width=1292 Height=964"));

        qunsetenv("ORV_ARAVIS_INTERFACES");
        const AravisConfig unset = orv_sdk::aravis_config_from_environment();
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the variable unset for whatever runs later in this process.
        qputenv("ORV_ARAVIS_INTERFACES", "Fake");
        QCOMPARE(unset.interfaces, std::vector<std::string>{"Fake"});
    }
};

// The macro sets the environment before the application object exists, and environment() above
// relies on those values.
ORV_ARAVIS_TEST_MAIN(TstAravisConfig, QCoreApplication)
#include "tst_aravis_config.moc"
