// Edits of the template list: after each one the list file, the bitmaps
// and the list in memory agree, bitmap i being the template at position i.
// A delete failed at any of its steps, or abandoned there as by a dying
// process and recovered at the next start, leaves the old list and bitmaps
// byte for byte.

#include "log_capture.h"
#include "record_files.h"
#include "save_faults.h"

#include <file_set_commit.h>
#include <setting_paths.h>
#include <template_files.h>
#include <template_list_editor.h>

#include <QtTest>

#include <map>

namespace {

// Position i: name and bitmap grey value, -1 for no bitmap.
using Slots = std::vector<std::pair<std::string, int>>;

// Four templates; "gamma" was never learnt.
const Slots kStart = {{"alpha", 10}, {"beta", 20}, {"gamma", -1}, {"delta", 40}};

CTemplateProperty learnt(const std::string &name, int grad_th)
{
    CTemplateProperty t = orv::new_template_record(name);
    t.cen_type = cen_quality;
    t.grad_th = grad_th;
    t.count = 7;
    return t;
}

CTemplateProperty learnt_record()
{
    return learnt("zeta", 3);
}

} // namespace

Q_DECLARE_METATYPE(Slots)
Q_DECLARE_METATYPE(orv::TemplateEdit)

class TemplateEditsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<record_files::SettingDir> m_dir;
    QList<CTemplateProperty> m_list;

    QString list_path() const { return orv::template_list_path(m_dir->app()); }
    QString bitmap_path(int i) const { return orv::template_bitmap_path(m_dir->app(), i); }

    void make(const Slots &cells)
    {
        m_list.clear();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            m_list.append(learnt(cells[i].first, int(i) * 5));
            if (cells[i].second >= 0)
                QVERIFY(orv::write_template_img(cv::Mat(8, 6 + int(i), CV_8UC1, cv::Scalar(cells[i].second)),
                                                bitmap_path(int(i))));
        }
        QVERIFY(orv::write_template_pro_list(m_list, list_path()));
    }

    // What the files hold, read back by the panel's own readers.
    Slots on_disk() const
    {
        QList<CTemplateProperty> list;
        orv::read_template_pro_list(list, list_path());
        Slots cells;
        for (int i = 0; i < list.size(); ++i) {
            const cv::Mat img = orv::read_template_img(bitmap_path(i));
            cells.push_back({list[i].name, img.empty() ? -1 : int(img.at<uchar>(0, 0))});
        }
        return cells;
    }

    std::map<QString, QByteArray> snapshot() const
    {
        std::map<QString, QByteArray> files;
        for (const QString &name : m_dir->entries())
            files[name] = file_bytes(m_dir->file(name));
        return files;
    }

    // "new", "rename" or "delete" on the list in memory and its files.
    orv::TemplateEdit apply(const QString &edit, int row, const QString &name)
    {
        if (edit == QLatin1String("new"))
            return orv::append_template(m_list, m_dir->app(), name);
        if (edit == QLatin1String("rename"))
            return orv::rename_template(m_list, m_dir->app(), row, name);
        return orv::remove_template(m_list, m_dir->app(), row);
    }

    bool list_in_memory_is(const Slots &cells) const
    {
        if (m_list.size() != int(cells.size()))
            return false;
        for (int i = 0; i < m_list.size(); ++i) {
            if (m_list[i].name != cells[i].first)
                return false;
        }
        return true;
    }

private slots:
    void init()
    {
        m_dir.reset(new record_files::SettingDir);
        QVERIFY(m_dir->isValid());
        make(kStart);
    }

    void edit_keeps_files_consistent_data();
    void edit_keeps_files_consistent();
    void new_template_has_default_parameters();
    void refused_edit_changes_nothing_data();
    void refused_edit_changes_nothing();
    void failed_delete_keeps_everything_data();
    void failed_delete_keeps_everything();
    void abandoned_delete_is_put_back();
    void failed_sync_of_a_delete_is_reported();
    void foreign_journal_is_refused_data();
    void foreign_journal_is_refused();
    void journal_of_own_files_is_applied_data();
    void journal_of_own_files_is_applied();
    void leftover_copies_are_removed();
    void edit_over_a_refused_or_changed_list_is_refused_data();
    void edit_over_a_refused_or_changed_list_is_refused();
    void learnt_template_is_saved_data();
    void learnt_template_is_saved();
    void learnt_template_save_is_refused_data();
    void learnt_template_save_is_refused();
};

void TemplateEditsTest::edit_keeps_files_consistent_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stale_bitmap");
    QTest::addColumn<Slots>("expected");
    QTest::newRow("new") << "new" << -1 << " epsilon " << false
                         << Slots{{"alpha", 10}, {"beta", 20}, {"gamma", -1}, {"delta", 40}, {"epsilon", -1}};
    QTest::newRow("new over a stale bitmap") << "new" << -1 << "epsilon" << true
                         << Slots{{"alpha", 10}, {"beta", 20}, {"gamma", -1}, {"delta", 40}, {"epsilon", -1}};
    QTest::newRow("rename") << "rename" << 1 << QString::fromUtf8("螺母") << false
                            << Slots{{"alpha", 10}, {"螺母", 20}, {"gamma", -1}, {"delta", 40}};
    QTest::newRow("rename to its own name") << "rename" << 1 << "beta" << false << kStart;
    QTest::newRow("delete in the middle") << "delete" << 1 << QString() << false
                                          << Slots{{"alpha", 10}, {"gamma", -1}, {"delta", 40}};
    QTest::newRow("delete before a gap") << "delete" << 0 << QString() << false
                                         << Slots{{"beta", 20}, {"gamma", -1}, {"delta", 40}};
    QTest::newRow("delete the unlearnt") << "delete" << 2 << QString() << false
                                         << Slots{{"alpha", 10}, {"beta", 20}, {"delta", 40}};
    QTest::newRow("delete the last") << "delete" << 3 << QString() << false
                                     << Slots{{"alpha", 10}, {"beta", 20}, {"gamma", -1}};
}

void TemplateEditsTest::edit_keeps_files_consistent()
{
    QFETCH(QString, edit);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(bool, stale_bitmap);
    QFETCH(Slots, expected);
    if (stale_bitmap)
        QVERIFY(orv::write_template_img(cv::Mat(4, 4, CV_8UC1, cv::Scalar(99)), bitmap_path(4)));
    const QList<CTemplateProperty> before = m_list;

    QCOMPARE(apply(edit, row, name), orv::TemplateEdit::Done);
    QCOMPARE(on_disk(), expected);
    QVERIFY(list_in_memory_is(expected));
    // Bitmaps beyond the list are gone, and nothing of the change is left.
    QStringList files;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].second >= 0)
            files << QStringLiteral("%1.bmp").arg(i);
    }
    files << QStringLiteral("orv_template_setting.xml");
    files.sort();
    QCOMPARE(m_dir->entries(), files);
    // The templates that stayed keep every parameter.
    QList<CTemplateProperty> back;
    QVERIFY(orv::read_template_pro_list(back, list_path()));
    for (const CTemplateProperty &t : back) {
        for (const CTemplateProperty &old : before) {
            if (old.name == t.name)
                QCOMPARE(t.grad_th, old.grad_th);
        }
    }
}

void TemplateEditsTest::new_template_has_default_parameters()
{
    QCOMPARE(orv::append_template(m_list, m_dir->app(), QStringLiteral("epsilon")), orv::TemplateEdit::Done);
    cv::FileStorage fs(list_path().toStdString(), cv::FileStorage::READ);
    const cv::FileNode t = fs["t4"];
    QCOMPARE(static_cast<int>(fs["TemplateCount"]), 5);
    QCOMPARE(static_cast<std::string>(t["name"]), std::string("epsilon"));
    const std::map<std::string, int> expected = {{"type", 0},   {"cen_type", 0},    {"length", 0},
                                                 {"degree_start", 10}, {"degree_end", 10}, {"scale_start", 10},
                                                 {"scale_end", 10},    {"count", 0},       {"grad_th", 0},
                                                 {"positive", 1}};
    for (const auto &key : expected)
        QCOMPARE(static_cast<int>(t[key.first]), key.second);
}

void TemplateEditsTest::refused_edit_changes_nothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<orv::TemplateEdit>("refusal");
    QTest::newRow("new, empty name") << "new" << -1 << "" << orv::TemplateEdit::EmptyName;
    QTest::newRow("new, blanks only") << "new" << -1 << " \t " << orv::TemplateEdit::EmptyName;
    QTest::newRow("new, existing name") << "new" << -1 << "gamma" << orv::TemplateEdit::NameTaken;
    QTest::newRow("new, existing name with blanks") << "new" << -1 << " gamma" << orv::TemplateEdit::NameTaken;
    QTest::newRow("rename, empty name") << "rename" << 0 << "" << orv::TemplateEdit::EmptyName;
    QTest::newRow("rename, another's name") << "rename" << 0 << "delta" << orv::TemplateEdit::NameTaken;
    QTest::newRow("rename, no such row") << "rename" << 4 << "x" << orv::TemplateEdit::NoSuchRow;
    QTest::newRow("delete, no row") << "delete" << -1 << "" << orv::TemplateEdit::NoSuchRow;
    QTest::newRow("delete, past the end") << "delete" << 4 << "" << orv::TemplateEdit::NoSuchRow;
    QTest::newRow("new, name the file cannot hold") << "new" << -1 << "bad\x01name" << orv::TemplateEdit::BadName;
    QTest::newRow("rename, quoted name") << "rename" << 1 << "\"beta\"" << orv::TemplateEdit::BadName;
}

void TemplateEditsTest::refused_edit_changes_nothing()
{
    QFETCH(QString, edit);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(orv::TemplateEdit, refusal);
    const auto before = snapshot();
    QCOMPARE(apply(edit, row, name), refusal);
    QVERIFY(snapshot() == before);
    QVERIFY(list_in_memory_is(kStart));
}

void TemplateEditsTest::failed_delete_keeps_everything_data()
{
    orv_test::add_save_fault_rows();
}

// The fault strikes the first step of its kind, then the second, and so on,
// until the delete gets through: every step of the change fails once.
void TemplateEditsTest::failed_delete_keeps_everything()
{
    QFETCH(orv::SaveFault, fault);
    const auto before = snapshot();
    int failures = 0;
    for (int spare = 0;; ++spare) {
        QVERIFY2(spare < 40, "the delete never went through");
        orv::TemplateEdit result;
        {
            const orv::ScopedSaveFault failing(fault, spare);
            result = orv::remove_template(m_list, m_dir->app(), 1);
        }
        if (result == orv::TemplateEdit::Done)
            break;
        ++failures;
        QCOMPARE(result, orv::TemplateEdit::SaveFailed);
        QVERIFY2(snapshot() == before, qPrintable(QStringLiteral("spare %1: %2").arg(spare).arg(m_dir->entries().join(' '))));
        QCOMPARE(on_disk(), kStart);
        QVERIFY(list_in_memory_is(kStart));
    }
    // Saves: the new 2.bmp and list staged, then the journal. Then six
    // steps in place of a rename: 1.bmp and 3.bmp aside (their positions
    // get no bitmap), the new 2.bmp in (there was none), the old list aside
    // and the new one in, and the journal removed.
    const int steps = fault == orv::SaveFault::AtCommit ? 3 + 6 : 3;
    QCOMPARE(failures, steps);
    QCOMPARE(on_disk(), (Slots{{"alpha", 10}, {"gamma", -1}, {"delta", 40}}));
}

// A process dying at any step of the delete: the next start finds the old
// list and bitmaps. Until then every old content is still on disk, under
// its own name or as its ".old" copy.
void TemplateEditsTest::abandoned_delete_is_put_back()
{
    const auto before = snapshot();
    int recovered = 0;
    for (int spare = 0;; ++spare) {
        QVERIFY2(spare < 40, "the delete never went through");
        orv::TemplateEdit result;
        {
            const orv::ScopedSaveFault dying(orv::SaveFault::Abandon, spare);
            result = orv::remove_template(m_list, m_dir->app(), 1);
        }
        if (result == orv::TemplateEdit::Done)
            break;
        const auto left = snapshot();
        for (const auto &file : before) {
            const auto same = left.find(file.first);
            const auto copy = left.find(file.first + QStringLiteral(".old"));
            QVERIFY2((same != left.end() && same->second == file.second)
                         || (copy != left.end() && copy->second == file.second),
                     qPrintable(QStringLiteral("spare %1: %2 lost").arg(spare).arg(file.first)));
        }
        const bool unfinished = left.count(QStringLiteral("orv_template_setting.journal")) == 1;
        LogCapture log;
        QVERIFY(orv::recover_template_files(m_dir->app()));
        if (unfinished) {
            ++recovered;
            QCOMPARE(log.count(QStringLiteral("recover_file_set put back an unfinished change of %1")
                                   .arg(m_dir->file(QStringLiteral("orv_template_setting.journal")))),
                     1);
        }
        // Staged copies of a change that never began are removed with the
        // rest once no journal is left.
        const auto now = snapshot();
        QVERIFY2(now == before, qPrintable(QStringLiteral("spare %1: %2").arg(spare).arg(m_dir->entries().join(' '))));
        QCOMPARE(on_disk(), kStart);
        QVERIFY(list_in_memory_is(kStart));
    }
    // Each of the five renames and the journal's removal was a point of death.
    QCOMPARE(recovered, 6);
    QCOMPARE(on_disk(), (Slots{{"alpha", 10}, {"gamma", -1}, {"delta", 40}}));
    QCOMPARE(m_dir->entries(), (QStringList{"0.bmp", "2.bmp", "orv_template_setting.xml"}));
}

// Each sync of the delete fails in turn, as a failing disk reports it: the
// three staged files' contents, then the directory after the journal is
// saved, after the renames and after the journal's removal. Every one fails
// the edit and keeps the list in memory; all but the last leave the old
// files byte for byte. After the last the new files are in place, but the
// journal's removal may not last, so the old copies stay for its recovery.
void TemplateEditsTest::failed_sync_of_a_delete_is_reported()
{
    const auto before = snapshot();
    const Slots after = {{"alpha", 10}, {"gamma", -1}, {"delta", 40}};
    int failures = 0;
    for (int spare = 0;; ++spare) {
        QVERIFY2(spare < 40, "the delete never went through");
        orv::TemplateEdit result;
        {
            const orv::ScopedSaveFault failing(orv::SaveFault::AtSync, spare);
            result = orv::remove_template(m_list, m_dir->app(), 1);
        }
        if (result == orv::TemplateEdit::Done)
            break;
        ++failures;
        QCOMPARE(result, orv::TemplateEdit::SaveFailed);
        QVERIFY(list_in_memory_is(kStart));
        if (spare < 5) {
            // With the disk failing every sync from here on, putting back
            // cannot settle the journal either: recovery finishes it.
            if (QFile::exists(m_dir->file(QStringLiteral("orv_template_setting.journal"))))
                QVERIFY(orv::recover_template_files(m_dir->app()));
            QVERIFY2(snapshot() == before, qPrintable(QStringLiteral("spare %1: %2").arg(spare).arg(m_dir->entries().join(' '))));
            continue;
        }
        QCOMPARE(on_disk(), after);
        QCOMPARE(m_dir->entries(), (QStringList{"0.bmp", "1.bmp.old", "2.bmp", "3.bmp.old",
                                                "orv_template_setting.xml", "orv_template_setting.xml.old"}));
        // Back to the start for the next step.
        QVERIFY(orv::recover_template_files(m_dir->app()));
        for (const auto &file : before)
            QVERIFY(orv::save_file(m_dir->file(file.first), file.second));
        QVERIFY(QFile::remove(m_dir->file(QStringLiteral("2.bmp"))));
        QVERIFY2(snapshot() == before, qPrintable(m_dir->entries().join(' ')));
    }
    QCOMPARE(failures, 6);
    QCOMPARE(on_disk(), after);
}

void TemplateEditsTest::foreign_journal_is_refused_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("reason");
    const QString foreign = QStringLiteral("names a file no edit makes, or is damaged");
    QTest::newRow("the settings file and another") << QByteArray("1 1 sys_setting.xml\n1 0 notes.txt\n") << foreign;
    QTest::newRow("a bitmap, then the settings file")
        << QByteArray("1 1 0.bmp\n1 1 sys_setting.xml\n") << foreign;
    QTest::newRow("a name like a bitmap") << QByteArray("1 0 0.bmpx\n") << foreign;
    QTest::newRow("a number with a leading zero") << QByteArray("1 0 01.bmp\n") << foreign;
    QTest::newRow("a position past any list") << QByteArray("1 0 10001.bmp\n") << foreign;
    QTest::newRow("the journal itself") << QByteArray("1 0 orv_template_setting.journal\n") << foreign;
    QTest::newRow("a path out of the directory") << QByteArray("1 1 ../0.bmp\n") << foreign;
    QTest::newRow("a bad flag") << QByteArray("2 1 0.bmp\n") << foreign;
    QTest::newRow("10 MB of own names") << QByteArray("1 0 0.bmp\n").repeated(1024 * 1024)
                                        << QStringLiteral("larger than %1 bytes").arg(orv::kMaxJournalSize);
}

// A journal no edit of the panel could have written changes nothing, not
// even its own files, and stays for the operator to look at.
void TemplateEditsTest::foreign_journal_is_refused()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, reason);
    const QString journal_path = m_dir->file(QStringLiteral("orv_template_setting.journal"));
    for (const char *name : {"sys_setting.xml", "sys_setting.xml.old", "notes.txt", "0.bmp.old", "0.bmp.new"})
        QVERIFY(record_files::write_bytes(m_dir->file(QLatin1String(name)), QByteArray("keep ") + name));
    QVERIFY(record_files::write_bytes(journal_path, journal));
    const auto before = snapshot();

    LogCapture log;
    QString why;
    QVERIFY(!orv::recover_template_files(m_dir->app(), &why));
    QCOMPARE(why, reason);
    QCOMPARE(log.count(QStringLiteral("recover_file_set %1 %2, journal kept, files left as they are").arg(journal_path, reason)), 1);
    QVERIFY(snapshot() == before);
    // No edit goes through while it stays.
    QCOMPARE(orv::append_template(m_list, m_dir->app(), QStringLiteral("epsilon")), orv::TemplateEdit::JournalRefused);
    QVERIFY(snapshot() == before);
}

void TemplateEditsTest::journal_of_own_files_is_applied_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a bitmap") << QStringLiteral("1.bmp");
    QTest::newRow("a mask") << QStringLiteral("1_mask.png");
    QTest::newRow("the list file") << QStringLiteral("orv_template_setting.xml");
    QTest::newRow("the last position") << QStringLiteral("10000.bmp");
}

// A change of the panel's own files killed after its first file went
// aside: recovery puts that file back and settles the journal.
void TemplateEditsTest::journal_of_own_files_is_applied()
{
    QFETCH(QString, name);
    const QString target = m_dir->file(name);
    QVERIFY(record_files::write_bytes(target + QStringLiteral(".old"), "the old content"));
    QFile::remove(target);
    QVERIFY(record_files::write_bytes(m_dir->file(QStringLiteral("orv_template_setting.journal")),
                                      "1 1 " + name.toUtf8() + "\n"));
    QVERIFY(orv::recover_template_files(m_dir->app()));
    QCOMPARE(file_bytes(target), QByteArray("the old content"));
    QVERIFY(!QFile::exists(target + QStringLiteral(".old")));
    QVERIFY(!QFile::exists(m_dir->file(QStringLiteral("orv_template_setting.journal"))));
}

// With no journal, ".new" and ".old" copies of the panel's own files are
// what a crash left; they go, and nothing else does.
void TemplateEditsTest::leftover_copies_are_removed()
{
    const auto current = snapshot();
    const QStringList own{"0.bmp.new", "0.bmp.old", "3_mask.png.new", "orv_template_setting.xml.old", "9.bmp.old"};
    const QStringList foreign{"sys_setting.xml.new", "notes.old", "0.bmp.older", "x0.bmp.new"};
    for (const QString &name : own + foreign)
        QVERIFY(record_files::write_bytes(m_dir->file(name), name.toUtf8()));
    QVERIFY(orv::recover_template_files(m_dir->app()));
    auto expected = current;
    for (const QString &name : foreign)
        expected[name] = name.toUtf8();
    QVERIFY2(snapshot() == expected, qPrintable(m_dir->entries().join(' ')));
}

void TemplateEditsTest::edit_over_a_refused_or_changed_list_is_refused_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<orv::TemplateEdit>("refusal");
    for (const char *edit : {"new", "rename", "delete", "learn"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, a field the reader refuses").arg(edit)))
            << edit << "refused" << orv::TemplateEdit::ListRefused;
        QTest::newRow(qPrintable(QStringLiteral("%1, the file changed by another").arg(edit)))
            << edit << "changed" << orv::TemplateEdit::ListChanged;
    }
}

// The panel read a list the reader refused (and shows it empty), or the
// file changed after it was read: an edit would write the panel's list over
// the file. It is refused and no file changes, bitmaps included.
void TemplateEditsTest::edit_over_a_refused_or_changed_list_is_refused()
{
    QFETCH(QString, edit);
    QFETCH(QString, damage);
    QFETCH(orv::TemplateEdit, refusal);
    QByteArray list_file = file_bytes(list_path());
    if (damage == QLatin1String("refused")) {
        list_file.replace("<count>7</count>", "<count>1.5</count>");
        m_list.clear(); // what the panel holds after the refusal
    } else {
        QList<CTemplateProperty> other = m_list;
        other[0].name = "changed by another";
        QVERIFY(orv::write_template_pro_list(other, list_path()));
        list_file = file_bytes(list_path());
    }
    QVERIFY(record_files::write_bytes(list_path(), list_file));
    const auto before = snapshot();
    const QList<CTemplateProperty> memory = m_list;

    orv::TemplateEdit result;
    if (edit == QLatin1String("learn")) {
        CTemplateProperty learnt = memory.value(0, learnt_record());
        learnt.grad_th = 55;
        QList<CTemplateProperty> list = memory.isEmpty() ? QList<CTemplateProperty>{learnt_record()} : memory;
        QList<orv::TemplateSearchSettings> settings;
        result = orv::save_learnt_template(list, settings, m_dir->app(), 0, list[0], learnt,
                                           cv::Mat(6, 6, CV_8UC1, cv::Scalar(5)), cv::Mat());
    } else {
        result = apply(edit, 0, QStringLiteral("epsilon"));
    }
    QCOMPARE(result, refusal);
    QVERIFY(snapshot() == before);
    QCOMPARE(m_list, memory);
}

void TemplateEditsTest::learnt_template_is_saved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("with_bitmap");
    QTest::addColumn<Slots>("expected");
    QTest::newRow("a new picture and a new name") << " gamma2 " << true
        << Slots{{"alpha", 10}, {"beta", 20}, {"gamma2", 66}, {"delta", 40}};
    QTest::newRow("its own name, no picture") << "gamma" << false << kStart;
}

// The learnt record and its bitmap are saved together at the row shown.
void TemplateEditsTest::learnt_template_is_saved()
{
    QFETCH(QString, name);
    QFETCH(bool, with_bitmap);
    QFETCH(Slots, expected);
    CTemplateProperty learnt = m_list[2];
    learnt.name = name.toStdString();
    learnt.grad_th = 61;
    const cv::Mat bitmap = with_bitmap ? cv::Mat(9, 7, CV_8UC1, cv::Scalar(66)) : cv::Mat();
    QList<orv::TemplateSearchSettings> settings;
    QCOMPARE(orv::save_learnt_template(m_list, settings, m_dir->app(), 2, m_list[2], learnt, bitmap, cv::Mat()),
             orv::TemplateEdit::Done);
    QCOMPARE(on_disk(), expected);
    QVERIFY(list_in_memory_is(expected));
    QList<CTemplateProperty> back;
    QVERIFY(orv::read_template_pro_list(back, list_path()));
    QCOMPARE(back[2].grad_th, 61);
    QCOMPARE(back, m_list);
}

void TemplateEditsTest::learnt_template_save_is_refused_data()
{
    QTest::addColumn<QString>("underneath");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bitmap_cols");
    QTest::addColumn<orv::TemplateEdit>("refusal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("renamed by the host") << "rename" << "beta" << 6 << orv::TemplateEdit::RecordChanged << QString();
    QTest::newRow("a row above removed by the host") << "delete" << "beta" << 6 << orv::TemplateEdit::RecordChanged
                                                     << QString();
    QTest::newRow("another's name") << "" << "delta" << 6 << orv::TemplateEdit::NameTaken << QString();
    QTest::newRow("another's name with blanks") << "" << " alpha " << 6 << orv::TemplateEdit::NameTaken << QString();
    QTest::newRow("an empty name") << "" << "  " << 6 << orv::TemplateEdit::EmptyName << QString();
    QTest::newRow("a bitmap the reader refuses") << "" << "beta" << 8193 << orv::TemplateEdit::BitmapRefused
                                                 << QStringLiteral("8193 x 4 pixels, above 8192 x 8192 or empty");
}

// The page shows "beta" at row 1. Whatever refuses the save, no file changes.
void TemplateEditsTest::learnt_template_save_is_refused()
{
    QFETCH(QString, underneath);
    QFETCH(QString, name);
    QFETCH(int, bitmap_cols);
    QFETCH(orv::TemplateEdit, refusal);
    QFETCH(QString, reason);
    const CTemplateProperty shown = m_list[1];
    if (underneath == QLatin1String("rename"))
        QCOMPARE(orv::rename_template(m_list, m_dir->app(), 1, QStringLiteral("beta by the host")), orv::TemplateEdit::Done);
    else if (underneath == QLatin1String("delete"))
        QCOMPARE(orv::remove_template(m_list, m_dir->app(), 0), orv::TemplateEdit::Done);
    const auto before = snapshot();
    const QList<CTemplateProperty> memory = m_list;
    CTemplateProperty learnt = shown;
    learnt.name = name.toStdString();
    learnt.grad_th = 88;
    QString why;
    QList<orv::TemplateSearchSettings> settings;
    QCOMPARE(orv::save_learnt_template(m_list, settings, m_dir->app(), 1, shown, learnt,
                                       cv::Mat(4, bitmap_cols, CV_8UC1, cv::Scalar(9)), cv::Mat(), &why),
             refusal);
    QCOMPARE(why, reason);
    QVERIFY(snapshot() == before);
    QCOMPARE(m_list, memory);
}

QTEST_GUILESS_MAIN(TemplateEditsTest)
#include "tst_template_edits.moc"
