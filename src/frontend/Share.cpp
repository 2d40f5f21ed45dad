#include "frontend/Share.h"

#include "platform/loop/world.h"
#include "platform/services/share.h"

namespace dg {

void Share::fields(FieldVisitor& v) {
    DG_FIELD(v, title);
    DG_FIELD(v, content);
    // The handle is kept by the World's share system (it outlives scenes, not the World);
    // the dump shows the class it names, empty for none.
    ShareSystem* s = id().is_none() ? nullptr : share_system(world());  // not yet placed
    ShareBridge* held = s ? s->held_class() : nullptr;
    std::string sharePluginClass = held ? held->class_name() : "";
    DG_FIELD(v, sharePluginClass, kStatic | kPrivate);
}

void Share::awake() {
    ShareSystem* s = share_system(world());
    ShareBridge* found = s ? s->find_class(kShareBridgeClass) : nullptr;
    if (s) s->set_held_class(found);
    world().log(found ? "sharePluginClass is not null" : "sharePluginClass is null");
}

void Share::CallShare(World& w, const std::string& handline, const std::string& subject,
                      const std::string& text) {
    w.log("share call start");
    ShareSystem* s = share_system(w);
    ShareBridge* bridge = s ? s->held_class() : nullptr;
    if (!bridge) return;
    bridge->share(handline, subject, text);
    w.log("share call end");
}

}  // namespace dg
