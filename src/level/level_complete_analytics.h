// level_complete_analytics: on the level-complete panel; each time the panel is shown it
// switches on the object that shows the number of the level just played. The others are
// left as the content has them (inactive).
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace dg {

class level_complete_analytics : public Component {
    DG_COMPONENT(level_complete_analytics, "level_complete_analytics")
public:
    /// One object per level (index level - 1) showing that level's number.
    std::vector<ObjectRef> Levelnumber;

    void on_enable() override;
    void fields(FieldVisitor& v) override { DG_FIELD(v, Levelnumber); }
};

}  // namespace dg
