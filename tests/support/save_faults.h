#pragma once
// The points at which a save can be made to fail (orv::ScopedSaveFault).

#include <storage_document.h>

#include <QMetaType>
#include <QTest>

#include <utility>
#include <vector>

Q_DECLARE_METATYPE(orv::SaveFault)

namespace orv_test {

inline std::vector<std::pair<const char *, orv::SaveFault>> save_faults()
{
    return {{"at open", orv::SaveFault::AtOpen},
            {"halfway through the write", orv::SaveFault::MidWrite},
            {"a short write the system does not report", orv::SaveFault::ShortWrite},
            {"at the rename", orv::SaveFault::AtCommit}};
}

// The same, as rows of a column "fault".
inline void add_save_fault_rows()
{
    QTest::addColumn<orv::SaveFault>("fault");
    for (const auto &f : save_faults())
        QTest::newRow(f.first) << f.second;
}

} // namespace orv_test
