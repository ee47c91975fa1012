#pragma once
// The operator's edits of the template list: a new template, a new name, a
// template removed, a template learnt. Each edit changes the list file and
// the bitmaps together, as one change (file_set_commit.h), and the list in
// memory only once the files are done. Bitmap i always belongs to list
// position i.
//
// An edit writes only over the list it was made on: while a journal cannot
// be applied, or the list file on disk is refused by the reader, every edit
// is refused and no file changes; a list file that no longer holds the list
// in memory (another panel, or a hand, changed it) refuses the edit too, so
// that the caller reloads instead of writing the old list back.

#include "ctemplateproperty.h"
#include "q_orvrecords_export.h"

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
    SaveFailed, // the files could not be changed; they are as they were
    JournalRefused, // an unfinished edit's journal cannot be applied
    ListRefused,    // the list file on disk is refused by the reader
    ListChanged,    // the list file no longer holds the list in memory
    RecordChanged,  // the record the caller showed is no longer at its row
    BitmapRefused,  // the picture reader would refuse the bitmap
    BitmapSaveFailed, // as SaveFailed, the bitmap's file being the one that failed
};

// A new slot: deviations of 10 (degrees and percent), the edge threshold
// chosen automatically (grad_th 0), the template's own polarity.
Q_ORVRECORDS_EXPORT CTemplateProperty new_template_record(const std::string &name);

// Appends a template named `name` (blanks at either end dropped) without a
// bitmap; a stale bitmap at its position is removed.
Q_ORVRECORDS_EXPORT TemplateEdit append_template(QList<CTemplateProperty> &list, const QString &app_dir,
                                                 const QString &name);

// Renames the template at `row`; its own name is not taken.
Q_ORVRECORDS_EXPORT TemplateEdit rename_template(QList<CTemplateProperty> &list, const QString &app_dir,
                                                 int row, const QString &name);

// Removes the template at `row`; the bitmaps after it move down by one.
Q_ORVRECORDS_EXPORT TemplateEdit remove_template(QList<CTemplateProperty> &list, const QString &app_dir,
                                                 int row);

// Whether an edit may name the file: the list file, a numbered bitmap
// "N.bmp" or its don't-care mask "N_mask.png", N at most kMaxTemplateCount.
Q_ORVRECORDS_EXPORT bool is_template_file_name(const QString &name);

// Saves a learnt template at `row`: its record `learnt` and, unless empty,
// its bitmap `bitmap` (grey), as one change. `shown` is the record as the
// caller showed it for editing; when the list holds another record at `row`
// now (renamed, moved by a removal), nothing is saved. The name follows the
// rules of rename_template. `refusal` receives the picture reader's reason
// for a BitmapRefused. A failure at the bitmap's file is told apart as
// BitmapSaveFailed; either way no file changed.
Q_ORVRECORDS_EXPORT TemplateEdit save_learnt_template(QList<CTemplateProperty> &list, const QString &app_dir,
                                                      int row, const CTemplateProperty &shown,
                                                      const CTemplateProperty &learnt, const cv::Mat &bitmap,
                                                      QString *refusal = nullptr);

// The row of the template named `name` (blanks at either end dropped), or -1.
Q_ORVRECORDS_EXPORT int template_row(const QList<CTemplateProperty> &list, const QString &name);

// Finishes, by putting the old files back, an edit that a dying process
// left halfway. Call before reading the list. True when nothing is left;
// false, with `why` set, when the journal is refused or cannot be applied:
// the files on disk may then be half of an edit.
Q_ORVRECORDS_EXPORT bool recover_template_files(const QString &app_dir, QString *why = nullptr);

} // namespace orv
