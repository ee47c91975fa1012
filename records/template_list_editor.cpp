/*
 * Carries out the panel's edits of the template list and keeps the numbered bitmaps and masks in
 * step with it. Each edit first runs check_files, which settles an interrupted change and compares
 * the disk with the lists in memory, then validates its arguments, prepares a changed copy and
 * hands it to commit. commit writes the list and the side files as one journaled set and updates
 * the caller's lists only on success, so a refused edit leaves them as they were. follow_list_file
 * goes the other way and takes over a list that was changed elsewhere.
 */
#include "template_list_editor.h"

#include "file_set_commit.h"
#include "setting_paths.h"
#include "storage_document.h"
#include "template_files.h"

#include <orv_log.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace orv {

namespace {

// Only the name is wanted, as commit_file_set and recover_file_set take the directory separately;
// the empty app_dir does not matter.
QString journal_name()
{
    return QFileInfo(template_journal_path(QString())).fileName();
}

QString list_file_name()
{
    return QFileInfo(template_list_path(QString())).fileName();
}

// The files beside the list that belong to one list position.
using SideFilePath = QString (*)(const QString &app_dir, int index);
// append_template, remove_template and the fingerprint walk this table. save_learnt_template and
// the pattern in is_template_file_name name the two kinds themselves, so a third kind must be
// added there too.
const SideFilePath kSideFiles[] = {template_bitmap_path, template_mask_path};

QString side_file_name(SideFilePath path, int index)
{
    return QFileInfo(path(QString(), index)).fileName();
}

// Cuts or fills to exactly `size` entries: one setting padded to 3 gives that setting and two
// defaults. Lists that differ only in missing trailing defaults thus compare equal.
QList<TemplateSearchSettings> padded(const QList<TemplateSearchSettings> &settings, int size)
{
    QList<TemplateSearchSettings> out = settings.mid(0, size);
    while (out.size() < size)
        out.append(TemplateSearchSettings());
    return out;
}

bool name_taken(const QList<CTemplateProperty> &list, const std::string &name, int except_row)
{
    // Pass -1 as except_row to compare with every record; a row's own number lets it keep its
    // name.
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
    // Trimmed before the comparison, so " A " is refused where "A" exists. `stored` is filled
    // before the later checks and is meant for use only when the result is Done.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return TemplateEdit::EmptyName;
    stored = trimmed.toStdString();
    if (!storable_text(stored))
        return TemplateEdit::BadName;
    return name_taken(list, stored, except_row) ? TemplateEdit::NameTaken : TemplateEdit::Done;
}

// Whether the files on disk are the ones `list` and `settings` were read
// from and edited.
TemplateEdit check_files(const QList<CTemplateProperty> &list, const QList<TemplateSearchSettings> &settings,
                         const QString &app_dir)
{
    // Recovery comes before the comparison, since it may change the very files that are compared.
    if (!recover_template_files(app_dir))
        return TemplateEdit::JournalRefused;
    const QString list_path = template_list_path(app_dir);
    const QFileInfo info(list_path);
    // exists() follows a link, so a link to a missing target gives false here. The isSymLink test
    // sends that case on to the parser instead of treating it as a list not saved yet.
    if (!info.exists() && !info.isSymLink())
        return TemplateEdit::Done; // a list not saved yet, or a file removed to start anew
    const TemplateListFile file = parse_template_list(list_path);
    if (!file.read) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 refused by the reader, no edit written").arg(list_path);
        return TemplateEdit::ListRefused;
    }
    // Comparing the full content catches a change by another writer, which this edit would
    // otherwise overwrite with its own older copy.
    if (file.list != list || padded(file.settings, list.size()) != padded(settings, list.size())) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 changed since it was read, no edit written").arg(list_path);
        return TemplateEdit::ListChanged;
    }
    return TemplateEdit::Done;
}

// Writes `next` and the changes of the files beside it as one change; they
// become the panel's list and settings only when that is done. `failed`
// receives the name of the file whose step failed.
TemplateEdit commit(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                    const QList<CTemplateProperty> &next, const QList<TemplateSearchSettings> &next_settings,
                    const QString &app_dir, std::vector<FileChange> side_files, QString *failed = nullptr)
{
    const QString list_path = template_list_path(app_dir);
    QByteArray bytes;
    // The document is built in memory before a file is touched. A failure here leaves `failed`
    // unset, which save_learnt_template reads as not being about a picture.
    if (!build_template_list(next, next_settings, list_path, bytes))
        return TemplateEdit::SaveFailed;
    side_files.push_back({QFileInfo(list_path).fileName(), bytes});
    // Directory, journal name and name test are the same three that recover_template_files passes;
    // change them together, or recovery will not look for what was written here.
    if (!commit_file_set(setting_dir(app_dir), journal_name(), side_files, is_template_file_name, failed))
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
    // Both ranges start as 90 to 110, that is 100 less and plus 10.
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
    // Done before the other checks, so that the list size, the row and the names are judged on a
    // list known to match the disk.
    const TemplateEdit files = check_files(list, settings, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    // One record more would make parse_template_list refuse the whole file at the next read.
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
    // std::nullopt as the content stands for removal. It goes into the same set as the list, so
    // the new record and the removal of leftovers succeed or fail together.
    for (SideFilePath path : kSideFiles)
        if (QFileInfo::exists(path(app_dir, list.size())))
            stale.push_back({side_file_name(path, list.size()), std::nullopt});
    return commit(list, settings, next, padded(settings, next.size()), app_dir, stale);
}

TemplateEdit rename_template(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                             const QString &app_dir, int row, const QString &name)
{
    const TemplateEdit files = check_files(list, settings, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    std::string stored;
    // `row` is exempt from the duplicate test, so saving a template under its present name is no
    // conflict.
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
    const TemplateEdit files = check_files(list, settings, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    QList<CTemplateProperty> next = list;
    next.removeAt(row);
    // Padded to the old size first: `settings` may be shorter than the list, and removeAt(row)
    // needs an entry there to keep the later ones aligned.
    QList<TemplateSearchSettings> next_settings = padded(settings, list.size());
    next_settings.removeAt(row);
    // Position i takes the bitmap and mask of i + 1; the last position's go.
    std::vector<FileChange> moved;
    // With four templates and row 1, 1.bmp takes the bytes of 2.bmp, 2.bmp those of 3.bmp, and
    // 3.bmp is removed; the masks likewise. If 2.bmp does not exist, 1.bmp is removed, so the
    // template moving down does not inherit the removed one's picture.
    for (SideFilePath path : kSideFiles) {
        for (int i = row; i < list.size(); ++i) {
            const QString next_file = path(app_dir, i + 1);
            FileChange change{side_file_name(path, i), std::nullopt};
            if (i + 1 < list.size() && QFileInfo::exists(next_file)) {
                QByteArray bytes;
                // The contents are held in memory until the commit. One file that cannot be loaded
                // ends the edit while nothing on disk has changed.
                if (!load_file(next_file, bytes)) {
                    qCDebug(orv_log_panel).noquote()
                        << QStringLiteral("remove_template cannot read %1, nothing changed").arg(next_file);
                    return TemplateEdit::SaveFailed;
                }
                change.bytes = bytes;
            }
            // A position that has no file and receives none needs no entry in the set.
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
    // The result is ignored on purpose: a refused read leaves `settings` empty, and check_files in
    // the edit that follows judges the file for itself.
    read_template_pro_list(unused, settings, template_list_path(app_dir));
    return settings;
}

} // namespace

// For callers that hold only the records. The settings are fetched from the file first, so the
// edit writes them back instead of dropping them.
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

TemplateEdit set_search_settings(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                                 const QString &app_dir, int row, int count, int min_score)
{
    const TemplateEdit files = check_files(list, settings, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    // Both ranges include their ends: 1 to kMaxSearchCount, and 0 to 100.
    if (count < 1 || count > kMaxSearchCount || min_score < 0 || min_score > 100)
        return TemplateEdit::OutOfRange;
    QList<CTemplateProperty> next = list;
    next[row].count = count;
    // The minimum score is kept in the record's `length` field.
    next[row].length = min_score;
    const QList<TemplateSearchSettings> same = settings;
    return commit(list, settings, next, same, app_dir, {});
}

TemplateEdit set_template_search_settings(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                                          const QString &app_dir, int row, const TemplateSearchSettings &row_settings)
{
    const TemplateEdit files = check_files(list, settings, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    QList<TemplateSearchSettings> next = settings;
    // Grown so that next[row] exists: with three templates, no settings and row 2, three defaults
    // are added and the last is replaced.
    while (next.size() < list.size())
        next.append(TemplateSearchSettings());
    next[row] = row_settings;
    const QList<CTemplateProperty> same = list;
    return commit(list, settings, same, next, app_dir, {});
}

TemplateEdit save_learnt_template(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                                  const QString &app_dir, int row, const CTemplateProperty &shown,
                                  const CTemplateProperty &learnt, const cv::Mat &bitmap, const cv::Mat &mask,
                                  QString *refusal, const QByteArray *shown_files)
{
    const TemplateEdit files = check_files(list, settings, app_dir);
    if (files != TemplateEdit::Done)
        return files;
    if (row < 0 || row >= list.size())
        return TemplateEdit::NoSuchRow;
    // `shown` is the record the caller started from. If the row holds something else by now, for
    // instance after a reload moved the rows, the learnt data would land on the wrong template.
    if (!(list[row] == shown))
        return TemplateEdit::RecordChanged;
    // check_files compares only the list file, which says nothing of what the pictures contain;
    // the fingerprint covers them. A null shown_files skips this test.
    if (shown_files && *shown_files != template_files_fingerprint(app_dir, row)) {
        qCDebug(orv_log_panel).noquote()
            << QStringLiteral("save_learnt_template %1: its bitmap or mask was saved elsewhere since it was shown").arg(row);
        return TemplateEdit::RecordChanged;
    }
    std::string stored;
    const TemplateEdit checked = check_name(list, QString::fromStdString(learnt.name), row, stored);
    if (checked != TemplateEdit::Done)
        return checked;
    const QString bitmap_file = side_file_name(template_bitmap_path, row);
    const QString mask_file = side_file_name(template_mask_path, row);
    std::vector<FileChange> side_files;
    // Without a bitmap only the record is saved: `mask` is ignored and the files at this position
    // stay.
    if (!bitmap.empty()) {
        QByteArray bytes;
        QString why;
        // `why` starts empty and is filled only for a size limit, so its text separates a refused
        // bitmap from a failed encoding.
        if (!encode_template_img(bitmap, bytes, &why)) {
            if (refusal)
                *refusal = why;
            return why.isEmpty() ? TemplateEdit::SaveFailed : TemplateEdit::BitmapRefused;
        }
        side_files.push_back({bitmap_file, bytes});
        // The mask belongs to this bitmap: written with it, or a stale one removed.
        if (!mask.empty()) {
            QByteArray mask_bytes;
            if (!encode_image(mask, ".png", mask_bytes))
                return TemplateEdit::MaskSaveFailed;
            side_files.push_back({mask_file, mask_bytes});
        } else if (QFileInfo::exists(template_mask_path(app_dir, row))) {
            side_files.push_back({mask_file, std::nullopt});
        }
    }
    QList<CTemplateProperty> next = list;
    next[row] = learnt;
    // Puts the trimmed name that was checked in place of the one in `learnt`.
    next[row].name = stored;
    QString failed;
    const TemplateEdit result = commit(list, settings, next, padded(settings, next.size()), app_dir, side_files, &failed);
    if (result != TemplateEdit::SaveFailed)
        return result;
    // Narrows the general failure to the picture whose step failed. A failure of the list file, or
    // of building it, stays SaveFailed.
    if (failed == bitmap_file)
        return TemplateEdit::BitmapSaveFailed;
    return failed == mask_file ? TemplateEdit::MaskSaveFailed : result;
}

namespace {

ListFileStamp stamp_of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ListFileStamp();
    // The metadata change time also shows a file of the same size whose modification time was set
    // back, as a copy that keeps times does.
    return {info.size(), info.lastModified().toMSecsSinceEpoch(), info.metadataChangeTime().toMSecsSinceEpoch()};
}

} // namespace

int follow_list_file(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings, const QString &app_dir,
                     int row, ListFileStamp &seen, bool &reloaded)
{
    reloaded = false;
    const QString path = template_list_path(app_dir);
    // Taken before the file is read: a write that lands in between gives another stamp at the next
    // call, and the file is read again.
    const ListFileStamp now = stamp_of(path);
    // A missing file keeps the lists and `seen` as they are.
    if (now == seen || now.size < 0)
        return row;
    // Read once per change, also when refused: a search may run every frame.
    seen = now;
    const TemplateListFile file = parse_template_list(path);
    if (!file.read)
        return row;
    // The panel's own save changes the stamp too; equal content then means there is nothing to
    // reload and the row stands.
    if (file.list == list && padded(file.settings, list.size()) == padded(settings, list.size()))
        return row;
    // The name is copied before `list` is replaced, because the row is found again by name: if row
    // 2 was "B" and row 0 was removed elsewhere, the result is 1. A name that is gone, or no valid
    // row before, gives -1.
    const std::string name = row >= 0 && row < list.size() ? list[row].name : std::string();
    qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 changed elsewhere, reloaded").arg(path);
    list = file.list;
    settings = file.settings;
    reloaded = true;
    for (int i = 0; i < list.size(); ++i)
        if (!name.empty() && list[i].name == name)
            return i;
    return -1;
}

QByteArray template_files_fingerprint(const QString &app_dir, int row)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (SideFilePath path : kSideFiles) {
        QByteArray bytes;
        // A file no reader takes still differs from a missing one by its size.
        const QFileInfo info(path(app_dir, row));
        const bool loaded = load_file(info.filePath(), bytes);
        // The size in front marks where each file's bytes begin and end, so bytes cannot shift
        // between bitmap and mask unnoticed. A missing file adds "none -1 " and no content, as
        // load_file leaves `bytes` empty on failure.
        digest.addData(loaded ? QByteArray("file ") + QByteArray::number(bytes.size()) + ' '
                              : QByteArray("none ") + QByteArray::number(info.exists() ? info.size() : -1) + ' ');
        digest.addData(bytes);
    }
    return digest.result();
}

bool is_template_file_name(const QString &name)
{
    // Takes the forms that template_bitmap_path and template_mask_path build, such as 12.bmp and
    // 12_mask.png, but not 012.bmp or a name with a directory in front. Five digits at most keep
    // toInt within range.
    static const QRegularExpression numbered(QStringLiteral("^(0|[1-9][0-9]{0,4})(\\.bmp|_mask\\.png)$"));
    if (name == list_file_name())
        return true;
    const QRegularExpressionMatch m = numbered.match(name);
    return m.hasMatch() && m.captured(1).toInt() <= kMaxTemplateCount;
}

bool recover_template_files(const QString &app_dir, QString *why)
{
    // False makes check_files answer JournalRefused, so no edit is written until recovery
    // succeeds.
    return recover_file_set(setting_dir(app_dir), journal_name(), is_template_file_name, why);
}

} // namespace orv
