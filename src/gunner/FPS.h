// FPS: a small draggable window that shows the measured frame rate, refreshed every
// `frequency` seconds of game time and tinted green (30 or more), red, or yellow (10 or
// less). It can sit in any scene; nothing else talks to it.
//
// The rate of a frame is time scale / frame time, i.e. real frames per second. While time
// is stopped that quotient is 0 / 0, not a number, and the next reading shows "NaN" (this
// platform's text for it) in green, since a not-a-number compares false with every bound.
// That reading is the counter's defined behaviour after a pause and is kept on purpose.
#pragma once

#include <string>

#include "platform/content/resources.h"
#include "platform/scene/component.h"

namespace dg {

class FPS : public Component {
    DG_COMPONENT(FPS, "FPS")
public:
    Rect startRect{10, 10, 75, 50};  ///< window rectangle; follows the window when dragged
    bool updateColor = true;         ///< tint by the reading; false: white
    bool allowDrag = true;
    float frequency = 0.5f;  ///< seconds of game time between readings
    int nbDecimal = 1;       ///< decimals of the reading, used clamped to 0..10

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void start() override;
    void update() override;
    void on_gui() override;

    /// The reading routine: one reading at once, then one every `frequency` seconds.
    Routine FPSReading();
    /// Contents of the window `windowID`: the reading over the whole window, and the drag
    /// area when dragging is allowed.
    void DoMyWindow(int windowID);

private:
    /// The label style, made on the first GUI pass from the skin's label style.
    struct LabelStyle {
        bool made = false;
        GuiStyle s;
        void visit(FieldVisitor& v) {
            DG_FIELD(v, made);
            v.field("fontSize", s.font_size);
            v.field("alignment", s.alignment);
            v.field("textColor", s.text_color);
        }
    };

    float accum = 0;  ///< sum of per-frame rates since the last reading
    int frames = 0;   ///< frames counted since the last reading
    Color color = Color::white();
    std::string sFPS;
    LabelStyle style;
};

/// `value` in fixed-point notation with `decimals` (clamped to 0..10) places; "NaN" for a
/// not-a-number, "Infinity" / "-Infinity" for infinities.
std::string format_fixed(float value, int decimals);

}  // namespace dg
