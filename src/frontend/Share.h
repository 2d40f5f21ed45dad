// Share: hands a short message to the phone's share facility through the share bridge
// class. A Share in a scene looks the bridge class up when it is created; from then on
// anyone may call CallShare (the classic menu's share button does). Progress goes to the
// debug log.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace dg {

class World;

class Share : public Component {
    DG_COMPONENT(Share, "Share")
public:
    std::string title;    ///< not read by the share call
    std::string content;  ///< not read by the share call

    /// Looks up the bridge class and keeps the handle (replacing an earlier one).
    void awake() override;
    /// Calls the bridge's "share" with the three strings; stops after the first log line
    /// when no handle is held.
    static void CallShare(World& w, const std::string& handline, const std::string& subject,
                          const std::string& text);

    void fields(FieldVisitor& v) override;
};

}  // namespace dg
