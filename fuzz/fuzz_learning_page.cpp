// The panel's number paths from any bytes: a list file whose record holds
// arbitrary 32-bit values is shown on the learning page (record to tab),
// then arbitrary texts typed into its fields are saved (tab to record) and
// the page is shown again.
//
// Input: seven little-endian 32-bit values stored in the list file
// (degree_start, degree_end, scale_start, scale_end, grad_th, cen_type,
// positive), then four texts, each a length byte and that many bytes:
// threshold, freedom, scale, name.
//
// Nothing overflows (the sanitizer build aborts on it); the page shows
// every stored value that no range end touches exactly; a typed number the
// fields accept is shown back as typed; and after the save the page shows
// what a panel starting from the saved files shows.

#include "frame_input.h"
#include "fuzz_check.h"
#include "quiet_log.h"

#include <q_orvctrl.h>
#include <scripted_sdk.h>
#include <storage_document.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QTabWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Values this far from the ends of the range are untouched by the +-100
// of the range convention.
constexpr std::int64_t kFarFromTheEnds = std::int64_t(1) << 30;

const char *const kNumberFields[] = {"lineEdit_learn_thresh", "lineEdit_learn_free", "lineEdit_learn_scale"};

QString setting_dir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/setting");
}

void write_list(orv_fuzz::ByteStream &in)
{
    static const char *const keys[] = {"degree_start", "degree_end", "scale_start", "scale_end",
                                       "grad_th", "cen_type", "positive"};
    QByteArray record = "<name>part</name><type>0</type><length>0</length><count>0</count>";
    for (const char *key : keys)
        record += "<" + QByteArray(key) + ">" + QByteArray::number(in.i32()) + "</" + QByteArray(key) + ">";
    QFile file(setting_dir() + QStringLiteral("/orv_template_setting.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write("<?xml version=\"1.0\"?>\n<opencv_storage>\n<TemplateCount>1</TemplateCount>\n<t0>" + record
               + "</t0>\n</opencv_storage>\n");
}

QString text(orv_fuzz::ByteStream &in)
{
    const std::vector<std::uint8_t> bytes = in.bytes(in.u8());
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

template <class T> T *child(QWidget &panel, const char *name)
{
    T *w = panel.findChild<T *>(QString::fromLatin1(name));
    FUZZ_CHECK(w != nullptr);
    return w;
}

// Selects the template, opens the learning page and leaves it showing.
void open_learning_page(QWidget &panel)
{
    auto *tabs = child<QTabWidget>(panel, "tabWidget_ctrl");
    tabs->setCurrentIndex(0); // rebuilds the list view
    auto *view = child<QListView>(panel, "listView_temp");
    FUZZ_CHECK(view->model() != nullptr);
    view->setCurrentIndex(view->model()->index(0, 0));
    child<QAbstractButton>(panel, "pushButton_temp_learn")->click();
    tabs->setCurrentIndex(1);
    FUZZ_CHECK(tabs->currentIndex() == 1);
}

QStringList page_texts(QWidget &panel)
{
    QStringList texts{child<QLineEdit>(panel, "lineEdit_learn_name")->text()};
    for (const char *name : kNumberFields)
        texts << child<QLineEdit>(panel, name)->text();
    return texts;
}

bool far_from_the_ends(std::int64_t v)
{
    return v > -kFarFromTheEnds && v < kFarFromTheEnds;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    orv_fuzz::quiet_log();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    orv_sdk::set_default_sdk(std::make_shared<orv_sdk::ScriptedSdk>());
    QDir().mkpath(setting_dir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    orv_fuzz::ByteStream in(data, size);
    orv_fuzz::ByteStream stored(data, size);
    write_list(in);

    Q_OrvCtrl panel;
    open_learning_page(panel);
    const std::int32_t degree_start = stored.i32();
    stored.i32();
    const std::int32_t scale_start = stored.i32();
    stored.i32();
    const std::int32_t grad_th = stored.i32();
    const QStringList loaded = page_texts(panel);
    FUZZ_CHECK(loaded[1] == QString::number(grad_th));
    if (far_from_the_ends(degree_start))
        FUZZ_CHECK(loaded[2] == QString::number(degree_start));
    if (far_from_the_ends(scale_start))
        FUZZ_CHECK(loaded[3] == QString::number(scale_start));

    QStringList typed;
    for (const char *name : kNumberFields) {
        typed << text(in);
        child<QLineEdit>(panel, name)->setText(typed.last());
    }
    const QString name = text(in);
    child<QLineEdit>(panel, "lineEdit_learn_name")->setText(name);
    bool accepted = orv::storable_text(name.toStdString());
    for (const char *field : kNumberFields)
        accepted = accepted && child<QLineEdit>(panel, field)->hasAcceptableInput();
    // No rectangle was dragged: the record and the list are saved without
    // a bitmap.
    child<QAbstractButton>(panel, "pushButton_learn_save")->click();

    open_learning_page(panel);
    const QStringList saved = page_texts(panel);
    if (accepted) {
        FUZZ_CHECK(saved[0] == name);
        for (int i = 0; i < typed.size(); ++i) {
            const int v = typed[i].toInt(nullptr, 10);
            if (far_from_the_ends(v))
                FUZZ_CHECK(saved[i + 1] == QString::number(v));
        }
    } else {
        FUZZ_CHECK(saved == loaded);
    }

    Q_OrvCtrl restarted;
    open_learning_page(restarted);
    FUZZ_CHECK(page_texts(restarted) == saved);
    return 0;
}
