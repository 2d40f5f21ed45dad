// SplashScreen: scene 0. Draws one picture over the whole screen and loads the menu
// (scene 1) 5 s of game time after it is first drawn.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class SplashScreen : public Component {
    DG_COMPONENT(SplashScreen, "SplashScreen")
public:
    TextureRef splashTexture;

    void on_gui() override;
    void LoadMenueScene();

    void fields(FieldVisitor& v) override { DG_FIELD(v, splashTexture); }
    const MethodTable* methods() const override {
        static const MethodTable t{DG_METHOD(SplashScreen, LoadMenueScene)};
        return &t;
    }
};

}  // namespace dg
