#include "aravis/aravis_session.h"

#include "aravis/aravis_interface_names.h"

#include <orv_log.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace orv_sdk {

namespace {

std::mutex &session_mutex()
{
    static std::mutex mutex;
    return mutex;
}

int &session_count()
{
    static int count = 0;
    return count;
}

bool is_named(const std::vector<std::string> &names, const char *id)
{
    return std::find(names.begin(), names.end(), id) != names.end();
}

// Aravis creates an interface singleton on the first call of its getter,
// so only the getters of named interfaces may ever run.
ArvInterface *instance_of(const std::string &name)
{
    if (name == kAravisFake)
        return arv_fake_interface_get_instance();
    if (name == kAravisGigEVision)
        return arv_gv_interface_get_instance();
    if (name == kAravisUsb3Vision)
        return arv_uv_interface_get_instance();
    return nullptr;
}

} // namespace

AravisSession::AravisSession(const std::vector<std::string> &names)
{
    std::lock_guard<std::mutex> lock(session_mutex());
    ++session_count();

    // Keeps Aravis's own device list, should anything in the process use
    // it, to the same interfaces.
    for (unsigned int i = 0; i < arv_get_n_interfaces(); ++i) {
        const char *id = arv_get_interface_id(i);
        if (!id)
            continue;
        if (is_named(names, id))
            arv_enable_interface(id);
        else
            arv_disable_interface(id);
    }

    QStringList used;
    for (const std::string &name : names) {
        ArvInterface *instance = instance_of(name);
        if (!instance) {
            qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis interface unavailable: %1").arg(QString::fromStdString(name));
            continue;
        }
        m_interfaces.push_back({name, instance});
        used << QString::fromStdString(name);
    }
    qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis interfaces: %1").arg(used.join(QLatin1Char(',')));
}

AravisSession::~AravisSession()
{
    std::lock_guard<std::mutex> lock(session_mutex());
    if (--session_count() == 0)
        arv_shutdown();
}

} // namespace orv_sdk
