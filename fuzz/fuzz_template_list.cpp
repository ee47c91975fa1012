// orv_template_setting.xml from any bytes. The reader replaces the list
// (never appends to what it held), never holds more than kMaxTemplateCount records, and a
// list it loads survives a save and a reload unchanged.

#include "fuzz_check.h"
#include "input_file.h"
#include "quiet_log.h"

#include <ctemplateproperty.h>
#include <storage_document.h>
#include <template_files.h>

#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

// Saving thousands of records per input would starve the search; the
// round trip is checked on lists of a realistic size.
constexpr int kRoundTripLimit = 64;

// What the list held before a load; none of it may remain afterwards.
CTemplateProperty stale_record()
{
    CTemplateProperty rec;
    rec.name = "stale";
    rec.type = temp_type_default;
    rec.cen_type = cen_shape;
    rec.degree_start = rec.degree_end = rec.scale_start = rec.scale_end = 100;
    rec.grad_th = 1;
    return rec;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    orv_fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const orv_fuzz::InputFile input("orv_template_setting.xml");
    static const QString resaved = input.sibling("resaved.xml");
    input.write(data, size);

    QList<CTemplateProperty> list;
    const bool ok = orv::read_template_pro_list(list, input.path());
    FUZZ_CHECK(list.size() <= orv::kMaxTemplateCount);
    FUZZ_CHECK(ok || list.isEmpty());
    // The reader takes no text the writer would refuse.
    for (const CTemplateProperty &rec : list)
        FUZZ_CHECK(orv::storable_text(rec.name));

    QList<CTemplateProperty> reloaded{stale_record(), stale_record()};
    FUZZ_CHECK(orv::read_template_pro_list(reloaded, input.path()) == ok);
    FUZZ_CHECK(reloaded == list);
    if (list.isEmpty() || list.size() > kRoundTripLimit)
        return 0;

    FUZZ_CHECK(orv::write_template_pro_list(list, resaved));
    QList<CTemplateProperty> again;
    FUZZ_CHECK(orv::read_template_pro_list(again, resaved));
    FUZZ_CHECK(again == list);
    return 0;
}
