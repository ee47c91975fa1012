// The template list's journal from any bytes, in a setting directory that
// holds the panel's own files, their copies, and files of others. Recovery
// never touches a file that is not the panel's own; when it refuses the
// journal nothing at all changes and the journal stays; when it accepts, the
// journal is gone.

#include "fuzz_check.h"
#include "input_file.h"
#include "quiet_log.h"

#include <template_list_editor.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>

namespace {

const QStringList kOwn{"orv_template_setting.xml", "orv_template_setting.xml.old", "0.bmp", "0.bmp.new",
                       "1.bmp.old", "1_mask.png", "1_mask.png.old"};
const QStringList kOthers{"sys_setting.xml", "sys_setting.xml.old", "notes.txt", "0.bmpx"};

std::map<QString, QByteArray> contents(const QString &dir)
{
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir + QLatin1Char('/') + name);
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
    return files;
}

void reset(const QString &dir)
{
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir + QLatin1Char('/') + name);
    for (const QString &name : kOwn + kOthers) {
        QFile file(dir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) != name.toUtf8().size())
            qFatal("fuzz: cannot write %s", qPrintable(name));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    orv_fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const orv_fuzz::InputFile input("setting/orv_template_setting.journal");
    static const QString app = QFileInfo(input.sibling("setting")).path();
    static const QString setting = input.sibling("setting");
    static const bool made = QDir().mkpath(setting);
    FUZZ_CHECK(made);
    reset(setting);
    input.write(data, size);
    const auto before = contents(setting);

    QString why;
    const bool settled = orv::recover_template_files(app, &why);
    const auto after = contents(setting);
    for (const QString &name : kOthers)
        FUZZ_CHECK(after.count(name) == 1 && after.at(name) == before.at(name));
    if (!settled) {
        FUZZ_CHECK(!why.isEmpty());
        FUZZ_CHECK(after == before);
    } else {
        FUZZ_CHECK(after.count(QStringLiteral("orv_template_setting.journal")) == 0);
        for (const auto &file : after) // a copy put back takes its own name
            FUZZ_CHECK(before.count(file.first) == 1 || orv::is_template_file_name(file.first));
    }
    return 0;
}
