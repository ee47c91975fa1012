#pragma once
// The operator's edits of the template list: a new template, a new name, a
// template removed. Each edit changes the list file, the bitmaps and the
// don't-care masks together, as one change (file_set_commit.h), and the
// list and its search settings in memory only once the files are done.
// Bitmap i ("i.bmp") and mask i ("i_mask.png") always belong to list
// position i; `settings` holds each template's search settings, one per
// record (a shorter list is taken as padded with none).

#include "ctemplateproperty.h"
#include "q_orvrecords_export.h"
#include "template_search_settings.h"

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

// Finishes, by putting the old files back, an edit that a dying process
// left halfway. Call before reading the list. True when nothing is left.
Q_ORVRECORDS_EXPORT bool recover_template_files(const QString &app_dir);

} // namespace orv
