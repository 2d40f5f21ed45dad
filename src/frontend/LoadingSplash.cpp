#include "frontend/LoadingSplash.h"

#include "platform/gui/ui.h"
#include "platform/loop/world.h"

namespace dg {

void LoadingSplash::update() {
    // The frame that reaches 100 only fills the bar; the load is asked for in the next one.
    if (currentamount < 100)
        currentamount += speed * world().delta_time();
    else
        world().load_scene(world().scene_index() + 1);
    if (SceneObject* bar = loadingbar.get())
        if (Image* img = bar->get_component<Image>()) img->fillAmount = currentamount / 100;
}

}  // namespace dg
