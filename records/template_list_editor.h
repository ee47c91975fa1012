#pragma once
// The operator's edits of the template list: a new template, a new name, a
// template removed, the search's settings. Each edit changes the list file,
// the bitmaps and the don't-care masks together, as one change
// (file_set_commit.h), and the list and its search settings in memory only
// once the files are done. Bitmap i ("i.bmp") and mask i ("i_mask.png")
// always belong to list position i; `settings` holds each template's search
// settings, one per record (a shorter list is taken as padded with none).
//
// An edit writes only over the list it was made on: while a journal cannot
// be applied, or the list file on disk is refused by the reader, every edit
// is refused and no file changes; a list file that no longer holds the list
// (and settings) in memory (another panel, or a hand, changed it) refuses
// the edit too, so that the caller reloads instead of writing the old list
// back.

#include "ctemplateproperty.h"
#include "q_orvrecords_export.h"
#include "template_search_settings.h"

#include <QList>
#include <QString>
#include <opencv2/core.hpp>

namespace orv {

enum class TemplateEdit {
    Done,
    EmptyName,  // nothing but blanks
    NameTaken,  // another template has it
    BadName,    // the list file cannot keep it (storable_text)
    NoSuchRow,  // the row is not in the list
    ListFull,   // kMaxTemplateCount templates already
    OutOfRange, // a search setting outside its range
    SaveFailed, // the files could not be changed; they are as they were
    JournalRefused,   // an unfinished edit's journal cannot be applied
    ListRefused,      // the list file on disk is refused by the reader
    ListChanged,      // the list file no longer holds the list in memory
    RecordChanged,    // the record the caller showed is no longer at its row
    BitmapRefused,    // the picture reader would refuse the bitmap
    BitmapSaveFailed, // as SaveFailed, the bitmap's file being the one that failed
    MaskSaveFailed,   // as SaveFailed, the mask's file being the one that failed
};

// A new slot: deviations of 10 (degrees and percent), the edge threshold
// chosen automatically (grad_th 0), the template's own polarity.
Q_ORVRECORDS_EXPORT CTemplateProperty new_template_record(const std::string &name);

// Appends a template named `name` (blanks at either end dropped) without a
// bitmap, mask or search settings; a stale bitmap or mask at its position
// is removed.
Q_ORVRECORDS_EXPORT TemplateEdit append_template(QList<CTemplateProperty> &list,
                                                 QList<TemplateSearchSettings> &settings, const QString &app_dir,
                                                 const QString &name);

// Renames the template at `row`; its own name is not taken.
Q_ORVRECORDS_EXPORT TemplateEdit rename_template(QList<CTemplateProperty> &list,
                                                 QList<TemplateSearchSettings> &settings, const QString &app_dir,
                                                 int row, const QString &name);

// Removes the template at `row`; the bitmaps and masks after it move down
// by one, with their search settings.
Q_ORVRECORDS_EXPORT TemplateEdit remove_template(QList<CTemplateProperty> &list,
                                                 QList<TemplateSearchSettings> &settings, const QString &app_dir,
                                                 int row);

// The same three edits keeping the search settings the list file holds
// for the list's templates.
Q_ORVRECORDS_EXPORT TemplateEdit append_template(QList<CTemplateProperty> &list, const QString &app_dir,
                                                 const QString &name);
Q_ORVRECORDS_EXPORT TemplateEdit rename_template(QList<CTemplateProperty> &list, const QString &app_dir,
                                                 int row, const QString &name);
Q_ORVRECORDS_EXPORT TemplateEdit remove_template(QList<CTemplateProperty> &list, const QString &app_dir,
                                                 int row);

// Saves a learnt template at `row`: its record `learnt` and, unless
// `bitmap` is empty, its bitmap (grey) with its don't-care mask `mask` (a
// stale mask removed when `mask` is empty), as one change; the search
// settings stay. `shown` is the record as the caller showed it for
// editing; when the list holds another record at `row` now (renamed, moved
// by a removal), nothing is saved; nor when `shown_files`, given, is not
// the template_files_fingerprint of the row now (another panel saved the
// template since the caller showed it): RecordChanged either way. The name
// follows the rules of rename_template. `refusal` receives the picture
// reader's reason for a BitmapRefused. A failure at the bitmap's or the
// mask's file is told apart (BitmapSaveFailed, MaskSaveFailed); either way
// no file changed.
Q_ORVRECORDS_EXPORT TemplateEdit save_learnt_template(QList<CTemplateProperty> &list,
                                                      QList<TemplateSearchSettings> &settings,
                                                      const QString &app_dir, int row, const CTemplateProperty &shown,
                                                      const CTemplateProperty &learnt, const cv::Mat &bitmap,
                                                      const cv::Mat &mask, QString *refusal = nullptr,
                                                      const QByteArray *shown_files = nullptr);

// What the bitmap and mask of list position `row` hold now, as a short
// digest: equal digests, equal files (a missing file has its own).
Q_ORVRECORDS_EXPORT QByteArray template_files_fingerprint(const QString &app_dir, int row);

// Whether an edit may name the file: the list file, a numbered bitmap
// "N.bmp" or its don't-care mask "N_mask.png", N at most kMaxTemplateCount.
Q_ORVRECORDS_EXPORT bool is_template_file_name(const QString &name);

// The record's own search settings of the template at `row` (搜索参数…):
// how many instances it reports (`count`, 1..kMaxSearchCount; 1 the best
// only) and its minimum score in percent (`length`, 0..100; 0 the engine's
// default of 50). `settings` (region, time limit) is kept as it is.
constexpr int kMaxSearchCount = 100;
Q_ORVRECORDS_EXPORT TemplateEdit set_search_settings(QList<CTemplateProperty> &list,
                                                     QList<TemplateSearchSettings> &settings, const QString &app_dir,
                                                     int row, int count, int min_score);

// The search region and time limit of the template at `row`, kept beside
// its record; refused like every edit while the list on disk is refused or
// changed.
Q_ORVRECORDS_EXPORT TemplateEdit set_template_search_settings(QList<CTemplateProperty> &list,
                                                              QList<TemplateSearchSettings> &settings,
                                                              const QString &app_dir, int row,
                                                              const TemplateSearchSettings &row_settings);

// What the list file looked like when a panel last found it holding its
// list: its size and times, which a save through a rename always changes.
struct ListFileStamp {
    qint64 size = -1;
    qint64 modified_ms = -1;
    qint64 changed_ms = -1;
    bool operator==(const ListFileStamp &o) const
    {
        return size == o.size && modified_ms == o.modified_ms && changed_ms == o.changed_ms;
    }
};

// Before a template is used by its row: the row of the template that was at
// `row` in `list`, after taking in what the list file holds now. While the
// file's stamp is `seen` nothing is read; otherwise the file is read, and
// when it holds another list (another panel, or a hand, changed it) `list`
// and `settings` become the file's and the answer is the row of the same
// name there, -1 when it is gone. `reloaded` tells whether the list
// changed. A file that is missing or refused leaves everything as it was.
Q_ORVRECORDS_EXPORT int follow_list_file(QList<CTemplateProperty> &list, QList<TemplateSearchSettings> &settings,
                                         const QString &app_dir, int row, ListFileStamp &seen, bool &reloaded);

// Finishes, by putting the old files back, an edit that a dying process
// left halfway. Call before reading the list. True when nothing is left;
// false, with `why` set, when the journal is refused or cannot be applied:
// the files on disk may then be half of an edit.
Q_ORVRECORDS_EXPORT bool recover_template_files(const QString &app_dir, QString *why = nullptr);

} // namespace orv
