#pragma once
// Whole-document reading and saving for the setting files. A save builds the
// new content completely first and then replaces the file in one step, so a
// failure at any point leaves the previous file as it was.

#include "q_orvrecords_export.h"

#include <QByteArray>
#include <QString>
#include <opencv2/core/persistence.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

// Files larger than this are refused as damaged: no setting file of a real
// panel comes near it.
constexpr qint64 kMaxDocumentSize = qint64(64) * 1024 * 1024;

// Setting files nest three levels deep; far deeper ones are refused as
// damaged before OpenCV's recursive parser could exhaust the stack.
constexpr int kMaxDocumentDepth = 32;

// Test seam: makes every following save fail at the given step, until reset
// to None. AtOpen fails before anything is written, MidWrite after half of
// the content, AtCommit after all of it, in place of the final rename.
// ShortWrite lets the file keep only half of what was written without an
// error, as a full disk does with a buffered write. The
// first `spare` steps of that kind still succeed, so that each step of a
// change spanning several files can be failed in turn. Abandon fails like
// AtCommit and stops such a change where it is, as a process dying there
// would, leaving its recovery to the next start. AtSync fails a sync of a
// file's content or of a directory's names, as a failing disk does.
enum class SaveFault { None, AtOpen, MidWrite, ShortWrite, AtCommit, Abandon, AtSync };
Q_ORVRECORDS_EXPORT void set_save_fault(SaveFault fault, int spare = 0);
Q_ORVRECORDS_EXPORT SaveFault save_fault();
// True when the fault set fails `step` now (Abandon fails AtCommit steps).
Q_ORVRECORDS_EXPORT bool save_fault_strikes(SaveFault step);

// Sets a save fault for the lifetime of the guard.
class ScopedSaveFault
{
public:
    explicit ScopedSaveFault(SaveFault fault, int spare = 0) : m_previous(save_fault())
    {
        set_save_fault(fault, spare);
    }
    ~ScopedSaveFault() { set_save_fault(m_previous); }
    ScopedSaveFault(const ScopedSaveFault &) = delete;
    ScopedSaveFault &operator=(const ScopedSaveFault &) = delete;

private:
    SaveFault m_previous;
};

// Reads the whole file into `bytes`. False when the file is missing, not a
// regular file, unreadable or larger than `limit`; `bytes` is then unchanged.
Q_ORVRECORDS_EXPORT bool load_file(const QString &path, QByteArray &bytes, qint64 limit = kMaxDocumentSize);

// Replaces the file with `bytes` through a temporary file beside it and one
// rename, once every byte is on the disk (flushed, synced, and the file's
// size equal to `bytes`), then syncs the directory so that the rename
// survives a crash of the system. False, with the old file intact, when the
// temporary file cannot be made (a missing directory is never created),
// fully written or renamed; false too when the directory cannot be synced
// after the rename, the new file then in place but not known to last.
Q_ORVRECORDS_EXPORT bool save_file(const QString &path, const QByteArray &bytes);

// save_file without the directory's sync, for a caller that renames
// several files and syncs their directory once.
bool save_file_content(const QString &path, const QByteArray &bytes);

// Parses the file as an OpenCV storage document and hands it to `read`.
// False when the file cannot be loaded (at most `limit` bytes), is not a
// well-formed XML document nested at most kMaxDocumentDepth deep, holds an
// integer beyond 32 bits, is not a valid storage document, or `read` raises
// cv::Exception on a value it cannot take.
Q_ORVRECORDS_EXPORT bool read_storage(const QString &path,
                                      const std::function<void(cv::FileStorage &)> &read,
                                      qint64 limit = kMaxDocumentSize);

// Lets `write` fill a storage document in memory, in the format that the
// path's ending names. False when the document cannot be built or would not
// read back with read_storage; `bytes` is then unchanged.
Q_ORVRECORDS_EXPORT bool build_storage(const QString &path,
                                       const std::function<void(cv::FileStorage &)> &write,
                                       QByteArray &bytes);

// build_storage, then save_file. False when the document cannot be built or
// saved; the old file is then intact.
Q_ORVRECORDS_EXPORT bool write_storage(const QString &path,
                                       const std::function<void(cv::FileStorage &)> &write);

// Field readers for the records: an absent key reads as 0 or an empty text,
// a value of another kind, or a text storable_text refuses, raises
// cv::Exception (so read_storage refuses the document instead of taking a
// silent 0x7fffffff or empty text).
Q_ORVRECORDS_EXPORT std::int32_t int_field(const cv::FileNode &node);
Q_ORVRECORDS_EXPORT std::string text_field(const cv::FileNode &node);

// OpenCV's parser refuses a longer text, and with it the whole document.
constexpr std::size_t kMaxTextBytes = 4095;

// Whether a text comes back from a save and a reload as it went in: valid
// UTF-8 of at most kMaxTextBytes bytes, of characters XML allows (no NUL,
// no control characters but tab, line feed and carriage return), and not
// wrapped in double quotes (OpenCV strips the pair, and cannot parse a lone
// quote). The one rule of the reader and the writer.
Q_ORVRECORDS_EXPORT bool storable_text(const std::string &text);

// Writes a text field (never streamed: a text opening with "[" or "{" would
// start a collection). Raises cv::Exception for a text storable_text
// refuses, so write_storage keeps the old file.
Q_ORVRECORDS_EXPORT void write_text_field(cv::FileStorage &fs, const char *key, const std::string &text);

} // namespace orv
