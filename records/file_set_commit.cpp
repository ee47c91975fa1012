#include "file_set_commit.h"

#include "file_sync.h"
#include "storage_document.h"

#include <picture_file.h>

#include <orv_log.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace orv {

namespace {

// One line of the journal: "<existed> <staged> <name>", each flag 0 or 1.
struct Entry {
    QString name;
    bool existed = false;
    bool staged = false;
};

class Paths
{
public:
    Paths(const QString &dir, const QString &name) : m_base(dir + QLatin1Char('/') + name) {}
    QString target() const { return m_base; }
    QString staged() const { return m_base + QStringLiteral(".new"); }
    QString backup() const { return m_base + QStringLiteral(".old"); }

private:
    QString m_base;
};

bool remove_if_present(const QString &path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

QByteArray journal_bytes(const std::vector<Entry> &entries)
{
    QByteArray bytes;
    for (const Entry &e : entries)
        bytes += QStringLiteral("%1 %2 %3\n").arg(int(e.existed)).arg(int(e.staged)).arg(e.name).toUtf8();
    return bytes;
}

bool parse_journal(const QByteArray &bytes, const OwnedFile &owned, std::vector<Entry> &entries)
{
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        const QString text = QString::fromUtf8(line);
        const QString name = text.mid(4);
        if (text.size() < 5 || !QStringLiteral("01").contains(text[0]) || text[1] != QLatin1Char(' ')
            || !QStringLiteral("01").contains(text[2]) || text[3] != QLatin1Char(' ')
            || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || !owned(name))
            return false;
        entries.push_back({name, text[0] == QLatin1Char('1'), text[2] == QLatin1Char('1')});
    }
    return true;
}

// Undoes whatever part of the change was done, in reverse order. Every file
// is visited even after a failure, so that as much as possible is back.
bool put_back(const QString &dir, const std::vector<Entry> &entries)
{
    bool ok = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Paths p(dir, it->name);
        if (it->existed) {
            if (QFileInfo::exists(p.backup()))
                ok = (remove_if_present(p.target()) && QFile::rename(p.backup(), p.target())) && ok;
        } else if (it->staged && !QFileInfo::exists(p.staged())) {
            // Its new content was moved in; before, there was no file.
            ok = remove_if_present(p.target()) && ok;
        }
        ok = remove_if_present(p.staged()) && ok;
    }
    return ok;
}

void discard_staged(const QString &dir, const std::vector<FileChange> &changes)
{
    for (const FileChange &c : changes)
        remove_if_present(Paths(dir, c.name).staged());
}

// The swap: every old file aside, every new one in, the directory synced
// (so that no crash keeps the journal's removal without the renames), then
// the journal gone. Returns the name of the file whose step failed (the
// journal's for a sync), or an empty text.
QString swap_in(const QString &dir, const QString &journal, const std::vector<Entry> &entries)
{
    for (const Entry &e : entries) {
        const Paths p(dir, e.name);
        if (e.existed && (save_fault_strikes(SaveFault::AtCommit) || !QFile::rename(p.target(), p.backup())))
            return e.name;
        if (e.staged && (save_fault_strikes(SaveFault::AtCommit) || !QFile::rename(p.staged(), p.target())))
            return e.name;
    }
    if (!sync_directory(dir) || save_fault_strikes(SaveFault::AtCommit) || !QFile::remove(journal))
        return QFileInfo(journal).fileName();
    return QString();
}

// Puts back with the journal kept until the old files are known to be on
// disk, and removes it after: a crash in between finds the journal again.
bool put_back_and_settle(const QString &dir, const QString &journal, const std::vector<Entry> &entries)
{
    return put_back(dir, entries) && sync_directory(dir) && QFile::remove(journal) && sync_directory(dir);
}

// The ".new" and ".old" copies of owned files that no journal accounts
// for: a crash left them. Removing them never touches a current file. Only
// once the journal's absence is on disk: until then a crash could bring
// back a journal that needs them.
void remove_leftovers(const QString &dir, const OwnedFile &owned)
{
    QStringList copies = QDir(dir).entryList({QStringLiteral("*.new"), QStringLiteral("*.old")},
                                             QDir::Files | QDir::System | QDir::Hidden);
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [&owned](const QString &copy) { return !owned(copy.left(copy.size() - 4)); }),
                 copies.end());
    if (copies.isEmpty() || !sync_directory(dir))
        return;
    for (const QString &copy : copies) {
        if (QFile::remove(dir + QLatin1Char('/') + copy))
            qCDebug(orv_log_panel).noquote() << QStringLiteral("recover_file_set removed the leftover %1").arg(copy);
    }
}

bool refuse_journal(const QString &journal, const QString &reason, QString *why)
{
    qCDebug(orv_log_panel).noquote() << QStringLiteral("recover_file_set %1 %2, journal kept, files left as they are")
                                            .arg(journal, reason);
    if (why)
        *why = reason;
    return false;
}

} // namespace

bool recover_file_set(const QString &dir, const QString &journal_name, const OwnedFile &owned, QString *why)
{
    const QString journal = Paths(dir, journal_name).target();
    if (!QFileInfo::exists(journal)) {
        remove_leftovers(dir, owned);
        return true;
    }
    QByteArray bytes;
    std::vector<Entry> entries;
    const FileLoad load = load_bounded_file(journal, kMaxJournalSize, bytes);
    if (load == FileLoad::TooLarge)
        return refuse_journal(journal, QStringLiteral("larger than %1 bytes").arg(kMaxJournalSize), why);
    if (load != FileLoad::Loaded)
        return refuse_journal(journal, QStringLiteral("unreadable"), why);
    if (!parse_journal(bytes, owned, entries))
        return refuse_journal(journal, QStringLiteral("names a file no edit makes, or is damaged"), why);
    if (!put_back_and_settle(dir, journal, entries))
        return refuse_journal(journal, QStringLiteral("cannot be put back (is the directory writable?)"), why);
    qCDebug(orv_log_panel).noquote() << QStringLiteral("recover_file_set put back an unfinished change of %1").arg(journal);
    remove_leftovers(dir, owned);
    return true;
}

bool commit_file_set(const QString &dir, const QString &journal_name, const std::vector<FileChange> &changes,
                     const OwnedFile &owned, QString *failed)
{
    const auto fail = [failed](const QString &name) {
        if (failed)
            *failed = name;
        return false;
    };
    for (const FileChange &c : changes) {
        if (!owned(c.name) || c.name.contains(QLatin1Char('/'))) {
            qCDebug(orv_log_panel).noquote() << QStringLiteral("commit_file_set %1 is not a file of this change, nothing changed").arg(c.name);
            return fail(c.name);
        }
        const QFileInfo target(Paths(dir, c.name).target());
        if ((target.exists() || target.isSymLink()) && !target.isFile()) {
            qCDebug(orv_log_panel).noquote() << QStringLiteral("commit_file_set %1 is not a regular file, nothing changed").arg(c.name);
            return fail(c.name);
        }
    }
    if (!recover_file_set(dir, journal_name, owned))
        return fail(journal_name);
    const QString journal = Paths(dir, journal_name).target();

    std::vector<Entry> entries;
    for (const FileChange &c : changes) {
        const Paths p(dir, c.name);
        const Entry e{c.name, QFileInfo::exists(p.target()), c.bytes.has_value()};
        // With no journal, an old copy is left over from a completed change.
        if (!remove_if_present(p.backup()) || (e.staged && !save_file_content(p.staged(), *c.bytes))) {
            qCDebug(orv_log_panel).noquote() << QStringLiteral("commit_file_set cannot stage %1, nothing changed").arg(c.name);
            discard_staged(dir, changes);
            return fail(c.name);
        }
        entries.push_back(e);
    }
    // One sync puts the journal and every staged name on disk before any
    // file is moved.
    if (!save_file_content(journal, journal_bytes(entries)) || !sync_directory(dir)) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("commit_file_set cannot save %1, nothing changed").arg(journal_name);
        remove_if_present(journal);
        discard_staged(dir, changes);
        return fail(journal_name);
    }

    const QString swap_failed = swap_in(dir, journal, entries);
    if (swap_failed.isEmpty()) {
        // Until the journal's removal is on disk a crash would put the old
        // files back: the change is not done, and their copies stay.
        if (!sync_directory(dir)) {
            qCDebug(orv_log_panel).noquote()
                << QStringLiteral("commit_file_set cannot sync %1 after the change, not known to last").arg(dir);
            return fail(journal_name);
        }
        for (const Entry &e : entries) {
            // A copy left here is dropped by the next change.
            if (e.existed && !remove_if_present(Paths(dir, e.name).backup()))
                qCDebug(orv_log_panel).noquote() << QStringLiteral("commit_file_set cannot remove the old copy of %1").arg(e.name);
        }
        return true;
    }
    if (save_fault() == SaveFault::Abandon)
        return fail(swap_failed);
    if (put_back_and_settle(dir, journal, entries)) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("commit_file_set cannot replace %1, every file put back").arg(swap_failed);
        return fail(swap_failed);
    }
    qCDebug(orv_log_panel).noquote() << QStringLiteral("commit_file_set cannot replace %1 nor put back, left for recovery").arg(swap_failed);
    return fail(swap_failed);
}

} // namespace orv
