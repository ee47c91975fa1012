#pragma once
// The process's use of Aravis: the interfaces the provider may talk to, and
// Aravis's library-wide clean-up when the last user leaves.
//
// Network safety rests here. Every interface the session isn't given is
// disabled in Aravis's own table, and the provider lists and opens devices
// only through the instances of the given interfaces, never through Aravis's
// process-wide device list; so an interface that isn't named is never even
// instantiated, let alone probed.

#include <arv.h>

#include <string>
#include <vector>

namespace orv_sdk {

struct AravisInterface {
    std::string name;
    ArvInterface *instance; // owned by Aravis
};

class AravisSession
{
public:
    // `names` holds known interface names (aravis_interface_names.h).
    explicit AravisSession(const std::vector<std::string> &names);
    ~AravisSession();
    AravisSession(const AravisSession &) = delete;
    AravisSession &operator=(const AravisSession &) = delete;

    const std::vector<AravisInterface> &interfaces() const { return m_interfaces; }

private:
    std::vector<AravisInterface> m_interfaces;
};

} // namespace orv_sdk
