#include "frontend/FrontendPictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/content/resources.h"
#include "platform/render/text.h"

namespace dg {

namespace {

struct Plate {
    const char* name;
    int width, height;
    uint8_t r, g, b;
};

/// Words written on a plate (the classic menu draws its buttons as pictures only), in the
/// left `visible` share of the picture. The classic menu's right-hand column is drawn 0.4 of
/// the screen wide from 0.69 of it, so only its left 0.31 / 0.4 shows: those labels sit
/// there, clear of the screen edge.
struct Label {
    const char* name;
    const char* text;
    float visible = 1.0f;
};
constexpr float kColumnVisible = 0.31f / 0.4f;
constexpr Label kLabels[] = {
    {"Play_Btn", "PLAY"},
    {"helpBtn", "HELP"},
    {"Music_On_Btn", "MUSIC ON", kColumnVisible},
    {"Music_Off_Btn", "MUSIC OFF", kColumnVisible},
    {"Sound_On_Btn", "SOUND ON", kColumnVisible},
    {"Sound_Off_Btn", "SOUND OFF", kColumnVisible},
    {"Share_Btn", "SHARE", kColumnVisible},
    {"more_apps_btn", "MORE APPS", kColumnVisible},
    {"texTitle", "DOOR GUNNER"},
    {"texQuit", "QUIT THE GAME?"},
    {"loadingTex", "LOADING"},
    {"Quit_Yes_Btn", "YES"},
    {"Quit_No_Btn", "NO"},
};

const Label* label_of(const char* name) {
    for (const Label& l : kLabels)
        if (std::string_view(l.name) == name) return &l;
    return nullptr;
}

// Buttons are wide plates, the play button square, full-screen pictures small (stretched).
constexpr Plate kPlates[] = {
    {"buttonsBg", 256, 64, 40, 52, 40},       {"Play_Btn", 256, 256, 214, 150, 32},
    {"helpBtn", 256, 64, 70, 110, 150},       {"HelpScreen", 128, 72, 30, 40, 50},
    {"instructionBG", 128, 72, 35, 45, 40},   {"Music_On_Btn", 256, 64, 60, 150, 70},
    {"Music_Off_Btn", 256, 64, 120, 60, 60},  {"Share_Btn", 256, 64, 60, 100, 170},
    {"more_apps_btn", 256, 64, 150, 90, 170}, {"Sound_On_Btn", 256, 64, 60, 150, 70},
    {"Sound_Off_Btn", 256, 64, 120, 60, 60},  {"texTitle", 256, 64, 190, 170, 120},
    // the main menu's sound switch, which carries its own label
    {"Sound_Switch_On", 256, 64, 60, 150, 70}, {"Sound_Switch_Off", 256, 64, 120, 60, 60},
    {"texQuit", 256, 128, 70, 40, 40},        {"loadingTex", 128, 72, 20, 28, 24},
    {"splash", 128, 72, 60, 80, 50},          {"Quit_Yes_Btn", 128, 48, 60, 150, 70},
    {"Quit_No_Btn", 128, 48, 170, 60, 50},
};

Texture make_plate(const Plate& p) {
    Texture t;
    t.name = p.name;
    t.width = p.width;
    t.height = p.height;
    t.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    const int border = p.height / 16 + 1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool edge =
                x < border || y < border || x >= p.width - border || y >= p.height - border;
            uint8_t* px = &t.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
            px[0] = edge ? uint8_t(p.r / 2) : p.r;
            px[1] = edge ? uint8_t(p.g / 2) : p.g;
            px[2] = edge ? uint8_t(p.b / 2) : p.b;
            px[3] = 255;
        }
    return t;
}

}  // namespace

void add_frontend_pictures(Resources& r) {
    // One font for every label, shared by the makers (pictures are made on first use).
    auto fonts = std::make_shared<std::optional<TextSystem>>();
    for (const Plate& p : kPlates)
        r.add_texture_maker(p.name, [p, fonts] {
            Texture t = make_plate(p);
            if (const Label* label = label_of(p.name)) {
                if (!*fonts) fonts->emplace();
                const float width = float(p.width) * label->visible;
                int size = std::max(8, std::min(p.height / 2, int(width) / (int(std::strlen(label->text)) + 2) * 2));
                draw_text_into(**fonts, t, label->text, size, {0, 0, width, float(p.height)},
                               TextAnchor::MiddleCenter, {1, 1, 1, 0.95f});
            }
            return t;
        });
    r.add_skin_maker("ClassicMenuSkin", [](Resources& res) {
        GuiSkin s;
        s.name = "ClassicMenuSkin";
        s.custom_styles.resize(6);
        s.custom_styles[0].name = "picture";  // picture buttons: the picture only
        s.custom_styles[1].name = "unused1";
        s.custom_styles[2].name = "unused2";
        s.custom_styles[3] = {"quit_no", 0, TextAnchor::MiddleCenter, Color::white(),
                              res.texture("Quit_No_Btn")};
        s.custom_styles[4] = {"quit_yes", 0, TextAnchor::MiddleCenter, Color::white(),
                              res.texture("Quit_Yes_Btn")};
        s.custom_styles[5] = {"loading", 48, TextAnchor::MiddleCenter, Color::white(), nullptr};
        return s;
    });
}

}  // namespace dg
