// The numbers beside the win and fail panels, once a level has ended (the combat log holds
// its result): for a win, kills, accuracy, time, health left and 1 to 3 stars with the
// rules that earn them; for a loss, kills and the time survived. Drawn in the GUI pass to
// the right of the result panel, so the panel itself stays as it is. The runner adds one to
// every scene (content name "ResultsPanel"); before a result it draws nothing.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace dg {

class ResultsPanel : public Component {
    DG_COMPONENT(ResultsPanel, "ResultsPanel")
public:
    void on_gui() override;
};

/// "m:ss.t" for a time in seconds ("0:44.0").
std::string clock_text(double seconds);

}  // namespace dg
