#include "template_list_editor.h"

#include "file_set_commit.h"
#include "setting_paths.h"
#include "storage_document.h"
#include "template_files.h"

#include <orv_log.h>

#include <QDebug>
#include <QFileInfo>

#include <vector>

namespace orv {

namespace {

const QString kJournal = QStringLiteral("orv_template_setting.journal");

// The files beside the list that belong to one list position.
using SideFilePath = QString (*)(const QString &app_dir, int index);
const SideFilePath kSideFiles[] = {template_bitmap_path, template_mask_path};

QString side_file_name(SideFilePath path, int index)
{
    return QFileInfo(path(QString(), index)).fileName();
}

QList<TemplateSearchSettings> padded(const QList<TemplateSearchSettings> &settings, int size)
{
    QList<TemplateSearchSettings> out = settings.mid(0, size);
    while (out.size() < size)
        out.append(TemplateSearchSettings());
    return out;
}

bool name_taken(const QList<CTemplateProperty> &list, const std::string &name, int except_row)
{
    for (int i = 0; i < list.size(); ++i) {
        if (i != except_row && list[i].name == name)
            return true;
    }
    return false;
}

// The name as stored, or the refusal.
TemplateEdit check_name(const QList<CTemplateProperty> &list, const QString &name, int except_row,
                        std::string &stored)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return TemplateEdit::EmptyName;
    stored = trimmed.toStdString();
    if (!storable_text(stored))
        return TemplateEdit::BadName;
    return name_taken(list, stored, except_row) ? TemplateEdit::NameTaken : TemplateEdit::Done;
}

// Writes `next` and the changes of the files beside it as one change; they
// become the panel's list and settings only when that is done.
TemplateEdit commit(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                    const QList<CTemplateProperty> &next, const QList<TemplateSearchSettings> &next_settings,
                    const QString &app_dir, std::vector<FileChange> side_files)
{
    const QString list_path = template_list_path(app_dir);
    QByteArray bytes;
    if (!build_template_list(next, next_settings, list_path, bytes))
        return TemplateEdit::SaveFailed;
    side_files.push_back({QFileInfo(list_path).fileName(), bytes});
    if (!commit_file_set(setting_dir(app_dir), kJournal, side_files))
        return TemplateEdit::SaveFailed;
    list = next;
    settings = next_settings;
    return TemplateEdit::Done;
}

} // namespace

CTemplateProperty new_template_record(const std::string &name)
{
    constexpr std::int32_t kCentre = 100;
    constexpr std::int32_t kDeviation = 10;
    CTemplateProperty rec;
    rec.name = name;
    rec.degree_start = kCentre - kDeviation;
    rec.degree_end = kCentre + kDeviation;
    rec.scale_start = kCentre - kDeviation;
    rec.scale_end = kCentre + kDeviation;
    rec.grad_th = 0;
    rec.positive = 1;
    return rec;
}

TemplateEdit append_template(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                             const QString &app_dir, const QString &name)
{
    if (list.size() >= kMaxTemplateCount)
        return TemplateEdit::ListFull;
    std::string stored;
    const TemplateEdit checked = check_name(list, name, -1, stored);
    if (checked != TemplateEdit::Done)
        return checked;
    QList<CTemplateProperty> next = list;
    next.append(new_template_record(stored));
    // A bitmap or mask already at the new position is not this template's.
    std::vector<FileChange> stale;
    for (SideFilePath path : kSideFiles)
        if (QFileInfo::exists(path(app_dir, list.size())))
            stale.push_back({side_file_name(path, list.size()), std::nullopt});
    return commit(list, settings, next, padded(settings, next.size()), app_dir, stale);
}

TemplateEdit rename_template(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                             const QString &app_dir, int row, const QString &name)
{
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    std::string stored;
    const TemplateEdit checked = check_name(list, name, row, stored);
    if (checked != TemplateEdit::Done)
        return checked;
    QList<CTemplateProperty> next = list;
    next[row].name = stored;
    return commit(list, settings, next, padded(settings, next.size()), app_dir, {});
}

TemplateEdit remove_template(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                             const QString &app_dir, int row)
{
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    QList<CTemplateProperty> next = list;
    next.removeAt(row);
    QList<TemplateSearchSettings> next_settings = padded(settings, list.size());
    next_settings.removeAt(row);
    // Position i takes the bitmap and mask of i + 1; the last position's go.
    std::vector<FileChange> moved;
    for (SideFilePath path : kSideFiles) {
        for (int i = row; i < list.size(); ++i) {
            const QString next_file = path(app_dir, i + 1);
            FileChange change{side_file_name(path, i), std::nullopt};
            if (i + 1 < list.size() && QFileInfo::exists(next_file)) {
                QByteArray bytes;
                if (!load_file(next_file, bytes)) {
                    qCDebug(orv_log_panel).noquote()
                        << QStringLiteral("remove_template cannot read %1, nothing changed").arg(next_file);
                    return TemplateEdit::SaveFailed;
                }
                change.bytes = bytes;
            }
            if (change.bytes || QFileInfo::exists(path(app_dir, i)))
                moved.push_back(change);
        }
    }
    return commit(list, settings, next, next_settings, app_dir, moved);
}

namespace {

QList<TemplateSearchSettings> stored_settings(const QString &app_dir)
{
    QList<CTemplateProperty> unused;
    QList<TemplateSearchSettings> settings;
    read_template_pro_list(unused, settings, template_list_path(app_dir));
    return settings;
}

} // namespace

TemplateEdit append_template(QList<CTemplateProperty> &list, const QString &app_dir, const QString &name)
{
    QList<TemplateSearchSettings> settings = stored_settings(app_dir);
    return append_template(list, settings, app_dir, name);
}

TemplateEdit rename_template(QList<CTemplateProperty> &list, const QString &app_dir, int row, const QString &name)
{
    QList<TemplateSearchSettings> settings = stored_settings(app_dir);
    return rename_template(list, settings, app_dir, row, name);
}

TemplateEdit remove_template(QList<CTemplateProperty> &list, const QString &app_dir, int row)
{
    QList<TemplateSearchSettings> settings = stored_settings(app_dir);
    return remove_template(list, settings, app_dir, row);
}

bool recover_template_files(const QString &app_dir)
{
    return recover_file_set(setting_dir(app_dir), kJournal);
}

} // namespace orv
