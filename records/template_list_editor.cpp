#include "template_list_editor.h"

#include "file_set_commit.h"
#include "setting_paths.h"
#include "storage_document.h"
#include "template_files.h"

#include <orv_log.h>

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace orv {

namespace {

QString journal_name()
{
    return QFileInfo(template_journal_path(QString())).fileName();
}

QString bitmap_name(int index)
{
    return QFileInfo(template_bitmap_path(QString(), index)).fileName();
}

QString list_file_name()
{
    return QFileInfo(template_list_path(QString())).fileName();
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

// Whether the files on disk are the ones `list` was read from and edited.
TemplateEdit check_files(const QList<CTemplateProperty> &list, const QString &app_dir)
{
    if (!recover_template_files(app_dir))
        return TemplateEdit::JournalRefused;
    const QString list_path = template_list_path(app_dir);
    const QFileInfo info(list_path);
    if (!info.exists() && !info.isSymLink())
        return TemplateEdit::Done; // a list not saved yet, or a file removed to start anew
    const TemplateListFile file = parse_template_list(list_path);
    if (!file.read) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 refused by the reader, no edit written").arg(list_path);
        return TemplateEdit::ListRefused;
    }
    if (file.list != list) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 changed since it was read, no edit written").arg(list_path);
        return TemplateEdit::ListChanged;
    }
    return TemplateEdit::Done;
}

// Writes `list` and the bitmap changes as one change; `list` becomes the
// panel's list only when that is done.
TemplateEdit commit(QList<CTemplateProperty> &list, const QList<CTemplateProperty> &next, const QString &app_dir,
                    std::vector<FileChange> bitmaps, QString *failed = nullptr)
{
    const QString list_path = template_list_path(app_dir);
    QByteArray bytes;
    if (!build_template_list(next, list_path, bytes))
        return TemplateEdit::SaveFailed;
    bitmaps.push_back({QFileInfo(list_path).fileName(), bytes});
    if (!commit_file_set(setting_dir(app_dir), journal_name(), bitmaps, is_template_file_name, failed))
        return TemplateEdit::SaveFailed;
    list = next;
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

TemplateEdit append_template(QList<CTemplateProperty> &list, const QString &app_dir, const QString &name)
{
    const TemplateEdit files = check_files(list, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (list.size() >= kMaxTemplateCount)
        return TemplateEdit::ListFull;
    std::string stored;
    const TemplateEdit checked = check_name(list, name, -1, stored);
    if (checked != TemplateEdit::Done)
        return checked;
    QList<CTemplateProperty> next = list;
    next.append(new_template_record(stored));
    // A bitmap already at the new position is not this template's.
    std::vector<FileChange> bitmaps;
    if (QFileInfo::exists(template_bitmap_path(app_dir, list.size())))
        bitmaps.push_back({bitmap_name(list.size()), std::nullopt});
    return commit(list, next, app_dir, bitmaps);
}

TemplateEdit rename_template(QList<CTemplateProperty> &list, const QString &app_dir, int row, const QString &name)
{
    const TemplateEdit files = check_files(list, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    std::string stored;
    const TemplateEdit checked = check_name(list, name, row, stored);
    if (checked != TemplateEdit::Done)
        return checked;
    QList<CTemplateProperty> next = list;
    next[row].name = stored;
    return commit(list, next, app_dir, {});
}

TemplateEdit remove_template(QList<CTemplateProperty> &list, const QString &app_dir, int row)
{
    const TemplateEdit files = check_files(list, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    QList<CTemplateProperty> next = list;
    next.removeAt(row);
    // Position i takes the bitmap of i + 1; the last position's goes.
    std::vector<FileChange> bitmaps;
    for (int i = row; i < list.size(); ++i) {
        const QString next_bitmap = template_bitmap_path(app_dir, i + 1);
        FileChange change{bitmap_name(i), std::nullopt};
        if (i + 1 < list.size() && QFileInfo::exists(next_bitmap)) {
            QByteArray bytes;
            if (!load_file(next_bitmap, bytes)) {
                qCDebug(orv_log_panel).noquote() << QStringLiteral("remove_template cannot read %1, nothing changed").arg(next_bitmap);
                return TemplateEdit::SaveFailed;
            }
            change.bytes = bytes;
        }
        if (change.bytes || QFileInfo::exists(template_bitmap_path(app_dir, i)))
            bitmaps.push_back(change);
    }
    return commit(list, next, app_dir, bitmaps);
}

TemplateEdit save_learnt_template(QList<CTemplateProperty> &list, const QString &app_dir, int row,
                                  const CTemplateProperty &shown, const CTemplateProperty &learnt,
                                  const cv::Mat &bitmap, QString *refusal)
{
    const TemplateEdit files = check_files(list, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    if (!(list[row] == shown))
        return TemplateEdit::RecordChanged;
    std::string stored;
    const TemplateEdit checked = check_name(list, QString::fromStdString(learnt.name), row, stored);
    if (checked != TemplateEdit::Done)
        return checked;
    std::vector<FileChange> bitmaps;
    if (!bitmap.empty()) {
        QByteArray bytes;
        QString why;
        if (!encode_template_img(bitmap, bytes, &why)) {
            if (refusal)
                *refusal = why;
            return why.isEmpty() ? TemplateEdit::SaveFailed : TemplateEdit::BitmapRefused;
        }
        bitmaps.push_back({bitmap_name(row), bytes});
    }
    QList<CTemplateProperty> next = list;
    next[row] = learnt;
    next[row].name = stored;
    QString failed;
    const TemplateEdit result = commit(list, next, app_dir, bitmaps, &failed);
    return result == TemplateEdit::SaveFailed && failed == bitmap_name(row) ? TemplateEdit::BitmapSaveFailed : result;
}

int template_row(const QList<CTemplateProperty> &list, const QString &name)
{
    const std::string wanted = name.trimmed().toStdString();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].name == wanted)
            return i;
    }
    return -1;
}

bool is_template_file_name(const QString &name)
{
    static const QRegularExpression numbered(QStringLiteral("^(0|[1-9][0-9]{0,4})(\\.bmp|_mask\\.png)$"));
    if (name == list_file_name())
        return true;
    const QRegularExpressionMatch m = numbered.match(name);
    return m.hasMatch() && m.captured(1).toInt() <= kMaxTemplateCount;
}

bool recover_template_files(const QString &app_dir, QString *why)
{
    return recover_file_set(setting_dir(app_dir), journal_name(), is_template_file_name, why);
}

} // namespace orv
