#pragma once
// The operator's edits of the template list: a new template, a new name, a
// template removed. Each edit changes the list file and the bitmaps
// together, as one change (file_set_commit.h), and the list in memory only
// once the files are done. Bitmap i always belongs to list position i.

#include "ctemplateproperty.h"
#include "q_orvrecords_export.h"

#include <QList>
#include <QString>

namespace orv {

enum class TemplateEdit {
    Done,
    EmptyName,  // nothing but blanks
    NameTaken,  // another template has it
    BadName,    // the list file cannot keep it (storable_text)
    NoSuchRow,  // the row is not in the list
    ListFull,   // kMaxTemplateCount templates already
    SaveFailed, // the files could not be changed; they are as they were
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

// Finishes, by putting the old files back, an edit that a dying process
// left halfway. Call before reading the list. True when nothing is left;
// false, with `why` set, when the journal is refused or cannot be applied:
// the files on disk may then be half of an edit.
Q_ORVRECORDS_EXPORT bool recover_template_files(const QString &app_dir, QString *why = nullptr);

} // namespace orv
