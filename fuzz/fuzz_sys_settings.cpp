// sys_setting.xml as an operator might copy it in: any bytes at all. A file
// that does not load leaves the record as it was; one that loads survives a
// save and a reload unchanged.

#include "fuzz_check.h"
#include "input_file.h"
#include "quiet_log.h"

#include <camera_settings_file.h>
#include <ccameraset.h>

#include <cstddef>
#include <cstdint>

namespace {

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    orv_fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const orv_fuzz::InputFile input("sys_setting.xml");
    static const QString resaved = input.sibling("resaved.xml");
    input.write(data, size);

    const CCameraSet defaults;
    CCameraSet set;
    if (!orv::read_sys_set(set, input.path())) {
        FUZZ_CHECK(set == defaults);
        return 0;
    }
    FUZZ_CHECK(orv::write_sys_set(set, resaved));
    CCameraSet again;
    FUZZ_CHECK(orv::read_sys_set(again, resaved));
    FUZZ_CHECK(again == set);
    return 0;
}
