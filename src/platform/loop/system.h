// System: an engine service that hooks into the World's frame (physics, animation, GUI,
// audio...). The World calls each hook of every system in the order the systems
// were added; see loop/world.h for where each hook falls in the frame.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace dg {

class World;
class SceneObject;
struct RenderFrame;

class System {
public:
    virtual ~System() = default;
    virtual const char* name() const = 0;
    virtual void fixed_step(World&, float /*dt*/) {}
    virtual void ui_clicks(World&) {}
    virtual void animate(World&, float /*dt*/) {}
    virtual void gui(World&) {}
    /// Before end-of-frame removal of `obj` (release backend state).
    virtual void object_destroyed(World&, SceneObject&) {}
    virtual void scene_unloaded(World&) {}
    /// Adds what the system draws of its own (effects that are no scene objects) to a frame
    /// that the scene's renderers have filled; called only for frames that are drawn.
    virtual void draw(World&, RenderFrame&) {}
    /// Adds this system's section(s) to the report.
    virtual void report(World&, nlohmann::json&) {}
};

}  // namespace dg
