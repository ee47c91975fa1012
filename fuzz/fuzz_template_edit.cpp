// Any bytes as the template list file, then the operator's edits on what
// the panel read from it: a new template, a new name, a removal, a learnt
// bitmap. While the file is refused every edit is refused and no file
// changes. Otherwise each edit is done, and the files then read back as the
// list in memory with each bitmap at its template's position, or refused
// with every file as it was and the list in memory unchanged.

#include "fuzz_check.h"
#include "input_file.h"
#include "quiet_log.h"

#include <setting_paths.h>
#include <template_files.h>
#include <template_list_editor.h>

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

namespace {

using Files = std::map<QString, QByteArray>;

Files contents(const QString &dir)
{
    Files files;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir + QLatin1Char('/') + name);
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
    return files;
}

// Bitmap i holds the grey value 10 + i, so that a move shows.
void reset(const QString &dir, const QString &app)
{
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir + QLatin1Char('/') + name);
    for (int i = 0; i < 3; ++i)
        FUZZ_CHECK(orv::write_template_img(cv::Mat(4, 5, CV_8UC1, cv::Scalar(10 + i)), orv::template_bitmap_path(app, i)));
}

int bitmap_value(const QString &app, int row)
{
    const cv::Mat img = orv::read_template_img(orv::template_bitmap_path(app, row));
    return img.empty() ? -1 : img.at<uchar>(0, 0);
}

// The files agree with the list and settings in memory: they read back as
// them, and no edit is left unfinished.
void check_agrees(const QString &app, const QList<CTemplateProperty> &list,
                  const QList<orv::TemplateSearchSettings> &settings)
{
    QList<CTemplateProperty> back;
    QList<orv::TemplateSearchSettings> back_settings;
    FUZZ_CHECK(orv::read_template_pro_list(back, back_settings, orv::template_list_path(app)));
    FUZZ_CHECK(back == list);
    FUZZ_CHECK(back_settings.size() == list.size());
    FUZZ_CHECK(!QFile::exists(orv::template_journal_path(app)));
    for (int i = 0; i < settings.size() && i < back_settings.size(); ++i)
        FUZZ_CHECK(back_settings[i] == settings[i]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    orv_fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const orv_fuzz::InputFile input("setting/orv_template_setting.xml");
    static const QString app = QFileInfo(input.sibling("setting")).path();
    static const QString setting = input.sibling("setting");
    static const bool made = QDir().mkpath(setting);
    FUZZ_CHECK(made);
    reset(setting, app);
    input.write(data, size);

    QList<CTemplateProperty> list;
    QList<orv::TemplateSearchSettings> settings;
    const bool read = orv::read_template_pro_list(list, settings, orv::template_list_path(app));
    const std::function<orv::TemplateEdit()> edits[] = {
        [&] { return orv::append_template(list, settings, app, QStringLiteral("fuzz")); },
        [&] { return orv::rename_template(list, settings, app, 0, QStringLiteral("renamed")); },
        [&] {
            const int moved = bitmap_value(app, 1);
            const int rows = list.size();
            const orv::TemplateEdit result = orv::remove_template(list, settings, app, 0);
            if (result == orv::TemplateEdit::Done && rows > 1)
                FUZZ_CHECK(bitmap_value(app, 0) == moved);
            return result;
        },
        [&] {
            const CTemplateProperty shown = list.isEmpty() ? CTemplateProperty() : list[0];
            CTemplateProperty learnt = shown;
            learnt.grad_th = 77;
            const orv::TemplateEdit result = orv::save_learnt_template(
                list, settings, app, 0, shown, learnt, cv::Mat(6, 7, CV_8UC1, cv::Scalar(99)), cv::Mat());
            if (result == orv::TemplateEdit::Done)
                FUZZ_CHECK(bitmap_value(app, 0) == 99);
            return result;
        },
    };
    for (const auto &edit : edits) {
        const Files before = contents(setting);
        const QList<CTemplateProperty> list_before = list;
        const orv::TemplateEdit result = edit();
        if (!read) {
            FUZZ_CHECK(result == orv::TemplateEdit::ListRefused);
        }
        if (result == orv::TemplateEdit::Done) {
            check_agrees(app, list, settings);
        } else {
            FUZZ_CHECK(contents(setting) == before);
            FUZZ_CHECK(list == list_before);
        }
    }
    return 0;
}
