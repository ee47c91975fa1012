#include "storage_document.h"

#include "file_sync.h"
#include "picture_file.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <string>

namespace orv {

namespace {

std::atomic<SaveFault> g_save_fault{SaveFault::None};
std::atomic<int> g_save_fault_spare{0};

// Whether every blank-separated word of an element's text is an integer
// literal as OpenCV reads one (decimal, or hexadecimal after 0x, with a
// sign), and one of them lies outside 32 bits: the parser would wrap it
// (4294967301 reads as 5).
bool holds_wide_integer(const QStringRef &text)
{
    bool wide = false;
    int at = 0;
    const int size = text.size();
    while (at < size) {
        while (at < size && text.at(at).isSpace())
            ++at;
        if (at == size)
            break;
        bool negative = false;
        if (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))
            negative = text.at(at++) == QLatin1Char('-');
        int base = 10;
        if (at + 1 < size && text.at(at) == QLatin1Char('0')
            && (text.at(at + 1) == QLatin1Char('x') || text.at(at + 1) == QLatin1Char('X'))) {
            base = 16;
            at += 2;
        }
        const int first = at;
        qulonglong magnitude = 0;
        for (; at < size && !text.at(at).isSpace(); ++at) {
            const ushort c = text.at(at).unicode();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return false; // not an integer literal: a text, a real number
            magnitude = std::min<qulonglong>(magnitude * qulonglong(base) + qulonglong(digit), 0x100000000ull);
        }
        if (at == first)
            return false;
        wide = wide || magnitude > (negative ? 0x80000000ull : 0x7fffffffull);
    }
    return wide;
}

// OpenCV's parsers recurse once per level and read past some damaged XML
// headers; they only get well-formed XML of modest depth, and no integer
// they would wrap.
bool is_sound_xml(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxDocumentDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token == QXmlStreamReader::Characters && !xml.isWhitespace() && holds_wide_integer(xml.text()))
            return false;
    }
    return !xml.hasError();
}

} // namespace

void set_save_fault(SaveFault fault, int spare)
{
    g_save_fault_spare.store(spare);
    g_save_fault.store(fault);
}

SaveFault save_fault()
{
    return g_save_fault.load();
}

bool save_fault_strikes(SaveFault step)
{
    const SaveFault fault = save_fault();
    const bool matches = fault == step || (fault == SaveFault::Abandon && step == SaveFault::AtCommit);
    if (!matches || step == SaveFault::None)
        return false;
    // Spent spares stay at 0: the fault then holds for every later step.
    int spare = g_save_fault_spare.load();
    while (spare > 0) {
        if (g_save_fault_spare.compare_exchange_weak(spare, spare - 1))
            return false;
    }
    return true;
}

bool load_file(const QString &path, QByteArray &bytes, qint64 limit)
{
    return load_bounded_file(path, limit, bytes) == FileLoad::Loaded;
}

bool save_file(const QString &path, const QByteArray &bytes)
{
    return save_file_content(path, bytes) && sync_directory(QFileInfo(path).absolutePath());
}

bool save_file_content(const QString &path, const QByteArray &bytes)
{
    // No direct-write fallback (the default): without a temporary file
    // beside the target the save fails rather than truncating the old file.
    QSaveFile file(path);
    if (save_fault_strikes(SaveFault::AtOpen) || !file.open(QIODevice::WriteOnly))
        return false;
    if (save_fault_strikes(SaveFault::MidWrite)) {
        file.write(bytes.constData(), bytes.size() / 2);
        file.cancelWriting();
        return false;
    }
    // write() only fills Qt's buffer: a full disk shows at the flush, whose
    // failure QSaveFile::commit would rename in anyway. So the content is
    // flushed, synced and measured on disk before the rename.
    bool written = file.write(bytes) == bytes.size() && sync_file(file);
    if (written && save_fault_strikes(SaveFault::ShortWrite))
        written = file.resize(bytes.size() / 2);
    if (!written || file.size() != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (save_fault_strikes(SaveFault::AtCommit))
        file.cancelWriting();
    return file.commit();
}

bool read_storage(const QString &path, const std::function<void(cv::FileStorage &)> &read, qint64 limit)
{
    QByteArray bytes;
    if (!load_file(path, bytes, limit) || bytes.isEmpty() || !is_sound_xml(bytes))
        return false;
    try {
        cv::FileStorage fs(bytes.toStdString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
        if (!fs.isOpened())
            return false;
        read(fs);
        fs.release();
        return true;
    } catch (const cv::Exception &) {
        return false;
    }
}

std::int32_t int_field(const cv::FileNode &node)
{
    if (node.empty())
        return 0;
    if (!node.isInt())
        CV_Error(cv::Error::StsParseError, "integer expected");
    return static_cast<int>(node);
}

std::string text_field(const cv::FileNode &node)
{
    if (node.empty())
        return std::string();
    if (!node.isString())
        CV_Error(cv::Error::StsParseError, "text expected");
    std::string text = node.string();
    if (!storable_text(text))
        CV_Error(cv::Error::StsParseError, "text the writer would refuse");
    return text;
}

bool storable_text(const std::string &text)
{
    const bool quoted = !text.empty() && text.front() == '"' && text.back() == '"';
    if (text.size() > kMaxTextBytes || quoted)
        return false;
    // Valid UTF-8 decodes and encodes back to the same bytes.
    const QString decoded = QString::fromStdString(text);
    if (decoded.toStdString() != text)
        return false;
    for (const QChar c : decoded) {
        const ushort u = c.unicode();
        const bool xml_char = u >= 0x20 ? (u != 0xFFFE && u != 0xFFFF) : (u == '\t' || u == '\n' || u == '\r');
        if (!xml_char)
            return false;
    }
    return true;
}

void write_text_field(cv::FileStorage &fs, const char *key, const std::string &text)
{
    if (!storable_text(text))
        CV_Error(cv::Error::StsOutOfRange, "text the reader would refuse");
    cv::write(fs, key, text);
}

bool build_storage(const QString &path, const std::function<void(cv::FileStorage &)> &write, QByteArray &bytes)
{
    std::string document;
    try {
        cv::FileStorage fs(path.toUtf8().toStdString(), cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
        if (!fs.isOpened())
            return false;
        write(fs);
        document = fs.releaseAndGetString();
    } catch (const cv::Exception &) {
        return false;
    }
    // A text the reader would refuse (a control character becomes a
    // character reference that XML forbids) must not replace a good file.
    const QByteArray built = QByteArray::fromStdString(document);
    if (!is_sound_xml(built))
        return false;
    bytes = built;
    return true;
}

bool write_storage(const QString &path, const std::function<void(cv::FileStorage &)> &write)
{
    QByteArray bytes;
    return build_storage(path, write, bytes) && save_file(path, bytes);
}

} // namespace orv
