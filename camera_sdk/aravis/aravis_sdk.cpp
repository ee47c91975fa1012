/*
 * Implements the SDK's camera interface on top of Aravis. A session supplies the interfaces;
 * refreshing the device list copies what they report into a snapshot, and opening looks a camera
 * up in that snapshot, wraps it and files the wrapper under its own address, which becomes the
 * caller's handle. Later calls turn the handle back into the wrapper and pass the work on, with
 * calls to a lost device mostly refused up front. The list must therefore be refreshed before a
 * camera can be found, and the library initialised before either. Closing a lost device hands it
 * to a background thread, which is joined later.
 */
#include "aravis/aravis_sdk.h"

#include "aravis/aravis_device.h"
#include "aravis/aravis_error.h"
#include "aravis/aravis_session.h"

#include <orv_log.h>

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

namespace orv_sdk {

namespace {

// One entry of the device list, as the interface reported it.
struct ListedDevice {
    std::string interface_name;
    // Not owned by the entry; it comes from the session, so shut_down clears the list before it
    // drops the session.
    ArvInterface *instance;
    std::string id;
    std::string vendor;
    std::string model;
    std::string serial;
    std::string address;
    std::string physical_id;
};

// Building a std::string from a null pointer is undefined, so a detail that the interface answers
// with null is stored as an empty string.
std::string text_or_empty(const char *text)
{
    return text ? std::string(text) : std::string();
}

// N is deduced from the array, so the limit follows the field's declared size. Longer text is cut
// to N - 1 bytes and the terminator is always written: a char[8] field keeps at most 7 bytes of
// text.
template <std::size_t N>
void copy_text(char (&field)[N], const std::string &text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// The sizes are compared first because this form of std::equal reads as many characters from `b`
// as `a` has. The unsigned char parameters keep bytes above 127 from reaching std::tolower as
// negative values, which would be undefined.
bool same_ignoring_case(const std::string &a, const std::string &b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
                  return std::tolower(x) == std::tolower(y);
              });
}

// The 1-based list position that `content` names, 0 when it is no number.
std::size_t list_position(const char *content)
{
    // Nine digits at most, so the largest result is 999999999 and the sum below can't overflow,
    // even in 32 bits.
    if (!*content || std::strlen(content) > 9)
        return 0;
    std::size_t position = 0;
    for (const char *c = content; *c; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return 0;
        // For "12" the position goes 0, 1, 12. Text such as "0" or "000" also ends at 0 and so
        // counts as no position.
        position = position * 10 + static_cast<std::size_t>(*c - '0');
    }
    return position;
}

// Nothing here takes a lock, so calls must not overlap. A retiring thread touches only the device
// moved into it and its own flag, never the members.
class AravisSdk final : public CameraSdk
{
public:
    explicit AravisSdk(AravisConfig config) : m_config(std::move(config)) {}
    ~AravisSdk() override { shut_down(); }
    AravisSdk(const AravisSdk &) = delete;
    AravisSdk &operator=(const AravisSdk &) = delete;

    // Calls nest: only the first one creates the session, and each needs its own close_lib before
    // the session goes.
    Status init_lib() override
    {
        if (m_init_count++ == 0)
            m_session = std::make_unique<AravisSession>(m_config.interfaces);
        return Ok;
    }

    Status close_lib() override
    {
        if (m_init_count == 0)
            return ErrorNotInitialised;
        if (--m_init_count == 0)
            shut_down();
        return Ok;
    }

    // Rebuilds the snapshot in interface order, then in each interface's own order. That order
    // gives the positions used by OpenByIndex, so they may shift with each refresh. Open devices
    // are unaffected, as they live in m_open. The second argument is ignored.
    Status update_device_list(std::uint32_t *device_count, std::uint32_t) override
    {
        if (!m_session)
            return ErrorNotInitialised;
        if (!device_count)
            return ErrorInvalidParameter;
        reap_retired();
        m_listed.clear();
        for (const AravisInterface &iface : m_session->interfaces()) {
            arv_interface_update_device_list(iface.instance);
            const unsigned int count = arv_interface_get_n_devices(iface.instance);
            for (unsigned int i = 0; i < count; ++i) {
                m_listed.push_back({iface.name, iface.instance,
                                    text_or_empty(arv_interface_get_device_id(iface.instance, i)),
                                    text_or_empty(arv_interface_get_device_vendor(iface.instance, i)),
                                    text_or_empty(arv_interface_get_device_model(iface.instance, i)),
                                    text_or_empty(arv_interface_get_device_serial_nbr(iface.instance, i)),
                                    text_or_empty(arv_interface_get_device_address(iface.instance, i)),
                                    text_or_empty(arv_interface_get_device_physical_id(iface.instance, i))});
            }
        }
        *device_count = static_cast<std::uint32_t>(m_listed.size());
        return Ok;
    }

    // Serves as size query and as copy. With three devices listed and room for two, nothing is
    // copied, *buffer_size becomes three times sizeof(DeviceInfo) and ErrorInvalidParameter comes
    // back. An empty list needs 0 bytes and succeeds even with null `infos`.
    Status get_all_device_info(DeviceInfo *infos, std::size_t *buffer_size) override
    {
        if (!m_session)
            return ErrorNotInitialised;
        if (!buffer_size)
            return ErrorInvalidParameter;
        const std::size_t needed = m_listed.size() * sizeof(DeviceInfo);
        if (*buffer_size < needed || (needed > 0 && !infos)) {
            *buffer_size = needed;
            return ErrorInvalidParameter;
        }
        for (std::size_t i = 0; i < m_listed.size(); ++i) {
            const ListedDevice &listed = m_listed[i];
            DeviceInfo &info = infos[i];
            // Leaves no old caller data behind the copied texts or in fields that aren't filled
            // below.
            std::memset(&info, 0, sizeof info);
            copy_text(info.vendor_name, listed.vendor);
            copy_text(info.model_name, listed.model);
            copy_text(info.serial_number, listed.serial);
            copy_text(info.display_name, listed.vendor + " " + listed.model + " (" + listed.id + ")");
            copy_text(info.device_id, listed.id);
            copy_text(info.ip_address, listed.address);
        }
        *buffer_size = needed;
        return Ok;
    }

    Status open_device(const OpenParam *param, DeviceHandle *handle) override
    {
        if (!m_session)
            return ErrorNotInitialised;
        if (!param || !param->content || !handle)
            return ErrorInvalidParameter;
        if (param->access != AccessReadOnly && param->access != AccessControl && param->access != AccessExclusive)
            return ErrorInvalidParameter;

        const ListedDevice *listed = nullptr;
        const Status found = find_listed(*param, listed);
        if (found != Ok)
            return found;
        // Both names are compared, so equal ids on different interfaces stay distinct. A lost
        // device still counts as open here until its handle is closed.
        for (const auto &open : m_open) {
            if (open.second->interface_name() == listed->interface_name && open.second->device_id() == listed->id) {
                qCDebug(orv_log_camera).noquote() << QStringLiteral("aravis device already open: %1").arg(QString::fromStdString(listed->id));
                return ErrorBusy;
            }
        }

        GError *error = nullptr;
        ArvDevice *arv_device = arv_interface_open_device(listed->instance, listed->id.c_str(), &error);
        if (!arv_device) {
            const Status status = report_failure(("open " + listed->id).c_str(), error);
            return error ? status : ErrorNotFound;
        }
        // A returned device counts as success even when an error was set beside it; the error
        // still has to be freed.
        if (error)
            g_error_free(error);
        // The wrapper takes over the device reference here, so the early return below releases the
        // camera when prepare fails.
        auto device = std::make_unique<AravisDevice>(arv_device, listed->interface_name, listed->id);
        const Status prepared = device->prepare(m_config.features);
        if (prepared != Ok)
            return prepared;
        *handle = device.get();
        // std::move is only a cast here; ownership passes inside emplace, after device.get() has
        // been evaluated, so the key is the real address.
        m_open.emplace(device.get(), std::move(device));
        return Ok;
    }

    Status close_device(DeviceHandle handle) override
    {
        const auto it = m_open.find(handle);
        if (it == m_open.end())
            return ErrorInvalidHandle;
        std::unique_ptr<AravisDevice> device = std::move(it->second);
        // The handle stops being valid at once, even if letting go of the device takes much
        // longer. A device that still answers is destroyed on this thread when the function
        // returns.
        m_open.erase(it);
        // Letting go of a device that no longer answers waits out Aravis's
        // control-channel retries: that happens off the caller's thread.
        reap_retired();
        if (!device->connected()) {
            auto done = std::make_shared<std::atomic<bool>>(false);
            // The lambda owns the device and is mutable so that it can reset it. The flag is set
            // only after the reset, so whoever sees it true can join almost without waiting.
            std::thread thread([gone = std::move(device), done]() mutable {
                gone.reset();
                done->store(true);
            });
            m_retiring.push_back({std::move(thread), std::move(done)});
        }
        return Ok;
    }

    // The device is taken for lost before it is closed, so close_device lets go of it in the
    // background. The handle is invalid afterwards.
    Status abandon_device(DeviceHandle handle) override
    {
        AravisDevice *device = device_of(handle);
        if (!device)
            return ErrorInvalidHandle;
        device->abandon();
        return close_device(handle);
    }

    // Passes true for `even_lost`, since a lost device has to answer false here rather than
    // ErrorDeviceLost.
    Status is_connected(DeviceHandle handle, bool *connected) override
    {
        return read(handle, connected, [](AravisDevice &d, bool &out) {
            out = d.connected();
            return Ok;
        }, true);
    }

    Status get_stream_statistics(DeviceHandle handle, StreamStatistics *statistics) override
    {
        return read(handle, statistics, [](AravisDevice &d, StreamStatistics &out) {
            return d.stream_statistics(out);
        }, true);
    }

    Status is_implemented(DeviceHandle handle, FeatureId feature, bool *implemented) override
    {
        return read(handle, implemented, [feature](AravisDevice &d, bool &out) { return d.is_implemented(feature, out); });
    }

    Status get_int(DeviceHandle handle, FeatureId feature, std::int64_t *value) override
    {
        return read(handle, value, [feature](AravisDevice &d, std::int64_t &out) { return d.get_int(feature, out); });
    }

    Status set_float(DeviceHandle handle, FeatureId feature, double value) override
    {
        AravisDevice *device = answering(handle);
        return device ? device->set_float(feature, value) : refusal(handle);
    }

    Status get_float(DeviceHandle handle, FeatureId feature, double *value) override
    {
        return read(handle, value, [feature](AravisDevice &d, double &out) { return d.get_float(feature, out); });
    }

    Status get_enum(DeviceHandle handle, FeatureId feature, std::int64_t *value) override
    {
        return read(handle, value, [feature](AravisDevice &d, std::int64_t &out) { return d.get_enum(feature, out); });
    }

    Status set_enum(DeviceHandle handle, FeatureId feature, std::int64_t value) override
    {
        AravisDevice *device = answering(handle);
        return device ? device->set_enum(feature, value) : refusal(handle);
    }

    Status send_command(DeviceHandle handle, FeatureId feature) override
    {
        AravisDevice *device = answering(handle);
        return device ? device->send_command(feature) : refusal(handle);
    }

    Status register_capture_callback(DeviceHandle handle, void *user_param, CaptureCallback callback) override
    {
        AravisDevice *device = device_of(handle);
        return device ? device->register_capture_callback(user_param, callback) : ErrorInvalidHandle;
    }

    // Looks the device up with device_of, so a callback can be unregistered after the device is
    // lost too.
    Status unregister_capture_callback(DeviceHandle handle) override
    {
        AravisDevice *device = device_of(handle);
        return device ? device->unregister_capture_callback() : ErrorInvalidHandle;
    }

private:
    // The handle is only compared with the map's keys and never dereferenced, so an unknown or
    // closed one yields null.
    AravisDevice *device_of(DeviceHandle handle) const
    {
        const auto it = m_open.find(handle);
        return it == m_open.end() ? nullptr : it->second.get();
    }

    // An open device that has not been lost: calls to a lost one would each
    // wait out the control channel's time-outs.
    AravisDevice *answering(DeviceHandle handle) const
    {
        AravisDevice *device = device_of(handle);
        return device && device->connected() ? device : nullptr;
    }

    // Meant for when answering() gave null: a handle still in m_open must then belong to a lost
    // device, any other is invalid.
    Status refusal(DeviceHandle handle) const
    {
        return device_of(handle) ? ErrorDeviceLost : ErrorInvalidHandle;
    }

    // A query of an open device into `out`, which the caller must give.
    template <class T, class Query>
    Status read(DeviceHandle handle, T *out, Query query, bool even_lost = false) const
    {
        AravisDevice *device = even_lost ? device_of(handle) : answering(handle);
        if (!device)
            return refusal(handle);
        // The handle is judged first, so a bad handle with a null `out` reports the handle.
        if (!out)
            return ErrorInvalidParameter;
        return query(*device, *out);
    }

    Status find_listed(const OpenParam &param, const ListedDevice *&listed) const
    {
        const std::string content = param.content;
        switch (param.open_mode) {
        case OpenByIndex: {
            const std::size_t position = list_position(param.content);
            if (position == 0)
                return ErrorInvalidParameter;
            if (position > m_listed.size())
                return ErrorNotFound;
            // Positions start at 1: "1" picks element 0, and with three devices "4" has already
            // been refused with ErrorNotFound.
            listed = &m_listed[position - 1];
            return Ok;
        }
        case OpenBySerialNumber:
            return find_by([&](const ListedDevice &d) { return d.serial == content; }, listed);
        case OpenByIp:
            return find_by([&](const ListedDevice &d) { return d.address == content; }, listed);
        case OpenByMac:
            return find_by([&](const ListedDevice &d) { return same_ignoring_case(d.physical_id, content); }, listed);
        case OpenByUserId:
            // Aravis lists no user names; reading them would mean opening
            // every camera.
            return ErrorNotImplemented;
        default:
            return ErrorInvalidParameter;
        }
    }

    // The first match in list order wins. The pointer it gives reaches into m_listed and holds
    // only until the next refresh.
    template <typename Match>
    Status find_by(Match match, const ListedDevice *&listed) const
    {
        const auto it = std::find_if(m_listed.begin(), m_listed.end(), match);
        if (it == m_listed.end())
            return ErrorNotFound;
        listed = &*it;
        return Ok;
    }

    // Joins the threads that have let go of their device.
    void reap_retired()
    {
        for (auto it = m_retiring.begin(); it != m_retiring.end();) {
            if (it->done->load()) {
                it->thread.join();
                // erase returns the following element, so the iterator advances only in the other
                // branch.
                it = m_retiring.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Devices go before the session whose interfaces they were opened through. The retiring
    // threads are joined before their entries are destroyed, because destroying a joinable
    // std::thread ends the program; this can wait for a lost device. Also run by the destructor,
    // so unmatched init_lib calls are cleaned up.
    void shut_down()
    {
        m_open.clear();
        for (Retiring &retiring : m_retiring)
            retiring.thread.join();
        m_retiring.clear();
        m_listed.clear();
        m_session.reset();
        m_init_count = 0;
    }

    const AravisConfig m_config;
    int m_init_count = 0;
    std::unique_ptr<AravisSession> m_session;
    std::vector<ListedDevice> m_listed;
    std::map<DeviceHandle, std::unique_ptr<AravisDevice>> m_open;
    // Lost devices being let go of; joined once done, or when the library closes.
    struct Retiring {
        std::thread thread;
        // Shared with the thread, so the flag stays in place when the vector moves or erases
        // entries.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Retiring> m_retiring;
};

} // namespace

// The object comes back without a session: init_lib must be called before devices can be listed or
// opened.
std::shared_ptr<CameraSdk> make_aravis_sdk(const AravisConfig &config)
{
    return std::make_shared<AravisSdk>(config);
}

// The environment is read once, at this call; later changes don't reach the object.
std::shared_ptr<CameraSdk> make_aravis_sdk()
{
    return make_aravis_sdk(aravis_config_from_environment());
}

} // namespace orv_sdk
