// The process default provider: chosen by ORV_CAMERA, replaceable, safe to
// ask for from several threads; and the provider that finds no camera.

#include <camera_sdk.h>
#include <null_sdk.h>
#include <provider_config.h>
#include <scripted_sdk.h>
#include <virtual_camera/virtual_camera.h>

#include <QProcess>
#include <QtTest>

#include <thread>
#include <vector>

using namespace orv_sdk;

// Checks which camera provider a process ends up with and how that choice is replaced. Parsing,
// replacement and racing first use are tested inside this process. The environment cases start a
// separate probe program instead, because each of them needs its own variables and a default that
// nobody has asked for yet. The probe answers with one line on standard output and its warnings on
// standard error, and both are compared. The in-process tests share the one process default, so it
// has to be reset between them.
class TestCameraSdk : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, so a provider installed by one
    // test, even one that failed halfway, does not reach the next.
    void cleanup() { set_default_sdk(nullptr); }
    void provider_names_data();
    void provider_names();
    void default_is_the_virtual_camera();
    void replaced_default();
    void concurrent_first_use();
    void environment_choice_data();
    void environment_choice();
    void virtual_camera_settings_data();
    void virtual_camera_settings();
    void null_sdk_finds_nothing();
};

void TestCameraSdk::provider_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("kind");
    QTest::newRow("empty") << QString() << true << int(ProviderKind::Virtual);
    QTest::newRow("virtual") << "virtual" << true << int(ProviderKind::Virtual);
    QTest::newRow("aravis") << "aravis" << true << int(ProviderKind::Aravis);
    QTest::newRow("none") << "none" << true << int(ProviderKind::None);
    // Names are matched with their case: "virtual" is known, "Virtual" is not.
    QTest::newRow("capitals") << "Virtual" << false << int(ProviderKind::None);
    QTest::newRow("unknown") << "gige" << false << int(ProviderKind::None);
}

void TestCameraSdk::provider_names()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(int, kind);
    // Starting from None means the Virtual and Aravis rows pass only if the parser really writes
    // its result.
    ProviderKind parsed = ProviderKind::None;
    QCOMPARE(parse_provider_name(name.toStdString(), parsed), known);
    QCOMPARE(int(parsed), kind);
}

void TestCameraSdk::default_is_the_virtual_camera()
{
    // The tests run with ORV_CAMERA=virtual.
    QCOMPARE(int(configured_provider()), int(ProviderKind::Virtual));
    const auto sdk = default_sdk();
    QVERIFY(dynamic_cast<VirtualCamera *>(sdk.get()));
    // Asking again must hand out the same object, not a second camera.
    QCOMPARE(default_sdk(), sdk);
}

void TestCameraSdk::replaced_default()
{
    // Held until the end of the test on purpose: while this pointer keeps the old camera alive, a
    // new one cannot get the same address, so the comparison with first below is meaningful.
    const auto first = default_sdk();
    const auto scripted = std::make_shared<ScriptedSdk>();
    set_default_sdk(scripted);
    QCOMPARE(default_sdk(), std::shared_ptr<CameraSdk>(scripted));
    // Null does not install an empty default; it drops the present one, and the next default_sdk()
    // builds a new provider from the configuration.
    set_default_sdk(nullptr);
    const auto again = default_sdk();
    QVERIFY(again != scripted);
    QVERIFY(again != first);
    QVERIFY(dynamic_cast<VirtualCamera *>(again.get()));
}

void TestCameraSdk::concurrent_first_use()
{
    // With no default in place, the threads below compete to create it.
    set_default_sdk(nullptr);
    // Sized before the threads start and not resized afterwards, so the references they hold stay
    // valid. Each thread writes only its own slot, which needs no lock.
    std::vector<std::shared_ptr<CameraSdk>> seen(8);
    std::vector<std::thread> threads;
    for (auto &slot : seen)
        threads.emplace_back([&slot] { slot = default_sdk(); });
    for (auto &t : threads)
        t.join();
    for (const auto &sdk : seen)
        QCOMPARE(sdk, seen.front());
    // Eight null pointers would also be equal to each other, so one of them is checked for being
    // set.
    QVERIFY(seen.front());
}

void TestCameraSdk::environment_choice_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("output");
    QTest::newRow("unset") << QString() << "status=0 devices=1";
    QTest::newRow("virtual") << "virtual" << "status=0 devices=1";
    QTest::newRow("none") << "none" << "status=0 devices=0";
    QTest::newRow("unknown falls back") << "bogus" << "status=0 devices=1";
}

void TestCameraSdk::environment_choice()
{
    QFETCH(QString, value);
    QFETCH(QString, output);
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test's own ORV_CAMERA would be inherited by the probe, so it goes first; the "unset" row
    // then really runs without the variable.
    env.remove(QStringLiteral("ORV_CAMERA"));
    // A default-constructed QString is null, which marks the row that leaves the variable out.
    if (!value.isNull())
        env.insert(QStringLiteral("ORV_CAMERA"), value);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(ORV_PROVIDER_PROBE), QStringList());
    // Also false when the probe could not be started at all, not just when it takes longer than 20
    // seconds.
    QVERIFY(probe.waitForFinished(20000));
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), output);
    const QString log = QString::fromLocal8Bit(probe.readAllStandardError());
    // Checked in both directions: the warning must appear for the bogus row and must be absent for
    // the others.
    QCOMPARE(log.contains(QStringLiteral("ORV_CAMERA=bogus unknown, using the virtual camera")),
             value == QLatin1String("bogus"));
}

void TestCameraSdk::virtual_camera_settings_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("logged");
    // What the probe prints with no settings. The rows with a refused value expect this same line,
    // since a bad setting is reported and its default stays in force.
    const QString defaults = QStringLiteral("color=0 filter=1 fps=30 drift=1 noise=2 source= devices=1 listed=1");
    QTest::newRow("defaults") << QStringList{} << defaults << QString();
    QTest::newRow("all set") << QStringList{"ORV_VIRTUAL_COLOR=1", "ORV_VIRTUAL_BAYER=gb",
                                            "ORV_VIRTUAL_FPS=12.5", "ORV_VIRTUAL_DRIFT=off",
                                            "ORV_VIRTUAL_NOISE=0", "ORV_VIRTUAL_SOURCE=/data/parts"}
                             << "color=1 filter=2 fps=12.5 drift=0 noise=0 source=/data/parts devices=1 listed=1"
                             << QString();
    QTest::newRow("three devices") << QStringList{"ORV_VIRTUAL_DEVICES=3"}
                                   << "color=0 filter=1 fps=30 drift=1 noise=2 source= devices=3 listed=3"
                                   << QString();
    QTest::newRow("no device") << QStringList{"ORV_VIRTUAL_DEVICES=0"} << defaults << "ORV_VIRTUAL_DEVICES=0 ignored";
    QTest::newRow("devices not whole") << QStringList{"ORV_VIRTUAL_DEVICES=2.5"} << defaults
                                       << "ORV_VIRTUAL_DEVICES=2.5 ignored";
    QTest::newRow("fps not a number") << QStringList{"ORV_VIRTUAL_FPS=fast"} << defaults
                                      << "ORV_VIRTUAL_FPS=fast ignored";
    // A proper number, unlike "fast", but outside the accepted range; both are treated alike.
    QTest::newRow("fps too high") << QStringList{"ORV_VIRTUAL_FPS=1000"} << defaults
                                  << "ORV_VIRTUAL_FPS=1000 ignored";
    QTest::newRow("negative noise") << QStringList{"ORV_VIRTUAL_NOISE=-1"} << defaults
                                    << "ORV_VIRTUAL_NOISE=-1 ignored";
    QTest::newRow("colour flag unclear") << QStringList{"ORV_VIRTUAL_COLOR=yes please"} << defaults
                                         << "ORV_VIRTUAL_COLOR=yes please ignored";
    QTest::newRow("unknown layout") << QStringList{"ORV_VIRTUAL_BAYER=XY"} << defaults
                                    << "ORV_VIRTUAL_BAYER=XY ignored";
}

void TestCameraSdk::virtual_camera_settings()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, output);
    QFETCH(QString, logged);
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries from env inside the loop is fine.
    // ORV_CAMERA does not match the prefix and stays as inherited.
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("ORV_VIRTUAL_")))
            env.remove(key);
    }
    // Splits at the first equals sign: "ORV_VIRTUAL_FPS=12.5" gives the name ORV_VIRTUAL_FPS and
    // the value 12.5. The second call takes everything after that sign, so a value could contain
    // another one.
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    // The line must come in the camera's category.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}|%{message}"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(ORV_PROVIDER_PROBE), QStringList{QStringLiteral("config")});
    QVERIFY(probe.waitForFinished(20000));
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), output);
    const QString log = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
    // Compares the whole error output, not a part of it. A good setting must log nothing, and a
    // refused one exactly one line, such as "orv.camera|ORV_VIRTUAL_FPS=fast ignored".
    QCOMPARE(log, logged.isEmpty() ? logged : QStringLiteral("orv.camera|") + logged);
}

void TestCameraSdk::null_sdk_finds_nothing()
{
    NullSdk sdk;
    QCOMPARE(sdk.init_lib(), Ok);
    // Starts at a wrong value to show that the call writes the zero itself.
    std::uint32_t count = 5;
    QCOMPARE(sdk.update_device_list(&count, 1000), Ok);
    QCOMPARE(count, 0u);
    const OpenParam param{"1", OpenByIndex, AccessExclusive};
    DeviceHandle handle = nullptr;
    // Finding no camera is a success, but opening one is a failure, and the handle must stay null.
    QVERIFY(sdk.open_device(&param, &handle) != Ok);
    QVERIFY(!handle);
    QVERIFY(sdk.send_command(handle, FeatureAcquisitionStart) != Ok);
    QVERIFY(sdk.unregister_capture_callback(handle) != Ok);
    QCOMPARE(sdk.close_lib(), Ok);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCameraSdk)
#include "tst_camera_sdk.moc"
