// Short hints on the first play of level 1, each at the moment it applies and each only
// once ever (stored as hints.<name> = 1 when it is shown):
//   "aim"     when the intro ends: how to aim on this platform (mouse, captured mouse, drag)
//   "auto"    when the cross-hair first meets an enemy: the gun fires by itself on a target
//   "reload"  at the first reload: the lock-out, and the reload key or button
//   "scope"   after the first kill: the sniper scope and how to work it
// One hint shows at a time, for `seconds` of game time, at the top of the view under the
// kill counter; a hint that comes due while another shows waits its turn. Nothing shows
// while time stands still or on other levels. The runner adds one to every scene (content
// name "FirstHints").
#pragma once

#include <string>
#include <vector>

#include "core/Settings.h"
#include "platform/scene/component.h"

namespace dg {

class FirstHints : public Component {
    DG_COMPONENT(FirstHints, "FirstHints")
public:
    float seconds = 4.5f;  ///< how long each hint stays up

    void fields(FieldVisitor& v) override;
    void update() override;
    void on_gui() override;

    /// The hint's words for this platform, naming the keys of `keys`.
    static std::string text(const std::string& name, bool desktop, bool captured,
                            const Settings& keys);

private:
    void offer(const char* name);
    std::vector<std::string> queue_;  ///< hints due, first one showing
    double shownSince_ = -1;          ///< game clock when the front hint came up
    /// Level 1's intro length from the level table, read once (the table is content: it
    /// does not change while the game runs, and reading it checks the whole table).
    double intro_ = -1;
};

}  // namespace dg
