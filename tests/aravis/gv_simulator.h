#pragma once
// Aravis's GigE Vision camera simulator (arv-fake-gv-camera-0.8), one per
// camera of a test, on a loopback address (127.0.0.1, or the second one,
// 127.0.0.2, that loopback_only.sh adds for a second camera), with a serial
// number of its own; stopped when the object goes. The GigE tests run inside
// a namespace holding only loopback (loopback_only.sh); loopback_only()
// checks that before anything talks.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace gige {

constexpr const char *kSimulator = "arv-fake-gv-camera-0.8";
constexpr const char *kFirstAddress = "127.0.0.1";
constexpr const char *kSecondAddress = "127.0.0.2";

// True when the only network interface of this process is loopback. Read
// from /proc/net/dev, which shows the process's own namespace (/sys may
// still show the host's).
inline bool loopback_only()
{
    QFile dev(QStringLiteral("/proc/net/dev"));
    if (!dev.open(QIODevice::ReadOnly))
        return false;
    QStringList interfaces;
    for (const QByteArray &line : dev.readAll().split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            interfaces << QString::fromLatin1(line.left(colon).trimmed());
    }
    return interfaces == QStringList{QStringLiteral("lo")};
}

inline QString simulator_path()
{
    return QStandardPaths::findExecutable(QString::fromLatin1(kSimulator));
}

class Simulator
{
public:
    // `lost_per_thousand`: the simulator's packet loss (-r); `address`: the
    // loopback address it listens on.
    explicit Simulator(QString serial, int lost_per_thousand = 0,
                       QString address = QString::fromLatin1(kFirstAddress))
        : m_serial(std::move(serial)), m_lost(lost_per_thousand), m_address(std::move(address))
    {
    }
    ~Simulator() { stop(); }
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Starts it and waits until it listens; false (with why()) otherwise.
    bool start()
    {
        stop();
        if (simulator_path().isEmpty()) {
            m_why = QStringLiteral("%1 is not installed (Debian package aravis-tools)").arg(QLatin1String(kSimulator));
            return false;
        }
        QStringList args{QStringLiteral("-i"), m_address, QStringLiteral("-s"), m_serial};
        if (m_lost > 0)
            args << QStringLiteral("-r") << QString::number(m_lost);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(simulator_path(), args);
        if (!m_process.waitForStarted(5000)) {
            m_why = QStringLiteral("%1 did not start: %2").arg(QLatin1String(kSimulator), m_process.errorString());
            return false;
        }
        // It answers discovery once its control socket is bound.
        QTest::qWait(300);
        if (m_process.state() != QProcess::Running) {
            m_why = QStringLiteral("%1 -i %2 ended at once (exit %3): is %2 an address of loopback?")
                        .arg(QLatin1String(kSimulator), m_address)
                        .arg(m_process.exitCode());
            return false;
        }
        return true;
    }

    // As a pulled cable or a crash: no goodbye to anyone.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            kill();
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    const QString &serial() const { return m_serial; }
    const QString &address() const { return m_address; }
    const QString &why() const { return m_why; }

private:
    QString m_serial;
    int m_lost;
    QString m_address;
    QProcess m_process;
    QString m_why;
};

} // namespace gige

// The first lines of every GigE test case: refuse to talk outside loopback,
// and skip, saying why, when the simulator cannot run.
#define GIGE_REQUIRE_SIMULATOR(sim) \
    do { \
        if (!gige::loopback_only()) \
            QSKIP("not in a namespace holding only loopback: run through loopback_only.sh"); \
        if (!(sim).start()) \
            QSKIP(qPrintable((sim).why())); \
    } while (false)
