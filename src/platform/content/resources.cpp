/*
 * Finds named resources on demand and keeps them. A lookup tries its cache, then a file under the
 * content folder, then, for all but clips, a registered maker; what it gets is stored under the
 * name. Textures and sounds may come from the MakeAhead workers, which are asked before a maker is
 * run directly. A picture or sound file that cannot be read falls back to the maker, while a bad
 * skin or document file gives nullptr. Failed lookups are not cached, so the next request tries
 * again.
 */
#include "platform/content/resources.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/content/make_ahead.h"
#include "platform/content/text_file.h"

namespace dg {

namespace fs = std::filesystem;

namespace {
// Keys of the jobs queued ahead: textures and sounds may share a name.
std::string texture_key(const std::string& name) { return "texture:" + name; }
std::string sound_key(const std::string& name) { return "sound:" + name; }
}  // namespace

// Defined here, where MakeAhead is a complete type: the header only declares it, and the
// unique_ptr needs the full class to delete it.
Resources::Resources() = default;
Resources::~Resources() = default;

void Resources::add_texture_maker(const std::string& name, TextureMaker make, MakerKind kind) {
    texture_makers_[name] = {std::move(make), kind};
    // The queued job carries a copy of the earlier maker, and make_texture() would take its result
    // in preference to the new maker's. A texture already in textures_ is not remade.
    if (ahead_) ahead_->forget(texture_key(name));  // the new maker runs at first use
}
void Resources::add_sound_maker(const std::string& name, SoundMaker make, MakerKind kind) {
    sound_makers_[name] = {std::move(make), kind};
    if (ahead_) ahead_->forget(sound_key(name));
}

void Resources::make_ahead(int threads) {
    // Works once: a second call finds ahead_ set and does nothing. With no threads ahead_ stays
    // empty, and makers run on the asking thread.
    if (ahead_ || threads <= 0) return;
    ahead_ = std::make_unique<MakeAhead>();
    std::error_code ec;
    // Names that texture() would refuse are left out, as their results could not be asked for.
    // Each job copies its maker, so replacing the map entry later cannot pull the function from
    // under a running worker.
    for (const auto& [name, m] : texture_makers_)
        if (m.kind == MakerKind::Pure && plain_file_name(name) &&
            !fs::exists(content_dir_ + "/textures/" + name + ".png", ec))
            ahead_->add(texture_key(name), [make = m.make] { return MakeAhead::Result(make()); });
    // A sound file replacing a clip still takes its caption from the maker.
    for (const auto& [name, m] : sound_makers_)
        if (m.kind == MakerKind::Pure && plain_file_name(name))
            ahead_->add(sound_key(name), [make = m.make] { return MakeAhead::Result(make()); });
    // Must follow the queueing: start() sizes its workers by the jobs already waiting and acts
    // only once, so starting on an empty queue would leave no workers at all.
    ahead_->start(threads);
}

Texture Resources::make_texture(const std::string& name, const TextureMaker& make) {
    // take() may wait for a worker or run the job here, and gives nullopt when nothing is queued
    // under the key; then the maker runs directly. The key prefix keeps sounds and textures apart,
    // so std::get finds the type it expects.
    if (ahead_)
        if (std::optional<MakeAhead::Result> r = ahead_->take(texture_key(name)))
            return std::get<Texture>(std::move(*r));
    return make();
}

SoundClip Resources::make_sound(const std::string& name, const SoundMaker& make) {
    if (ahead_)
        if (std::optional<MakeAhead::Result> r = ahead_->take(sound_key(name)))
            return std::get<SoundClip>(std::move(*r));
    return make();
}
void Resources::add_skin_maker(const std::string& name, SkinMaker make) {
    skin_makers_[name] = std::move(make);
}
void Resources::add_document_maker(const std::string& name, DocumentMaker make) {
    document_makers_[name] = std::move(make);
    documents_.erase(name);
    // The verdict must go with the document: checked_document() compares addresses, and a newly
    // parsed document could land where the old one was. Pointers that document() gave out for this
    // name end here too.
    checked_.erase(name);
}

const Texture* Resources::put_texture(Texture t) {
    // The slot is found by the resource's own name, so callers set the name before handing it
    // over. A new name yields an empty slot.
    auto& slot = textures_[t.name];
    if (slot) *slot = std::move(t);  // keep the address: holders see the new picture
    else slot = std::make_unique<Texture>(std::move(t));
    return slot.get();
}
const SoundClip* Resources::put_sound(SoundClip s) {
    auto& slot = sounds_[s.name];
    if (slot) *slot = std::move(s);
    else slot = std::make_unique<SoundClip>(std::move(s));
    return slot.get();
}
GuiSkin* Resources::put_skin(GuiSkin s) {
    auto& slot = skins_[s.name];
    if (slot) *slot = std::move(s);
    else slot = std::make_unique<GuiSkin>(std::move(s));
    return slot.get();
}

void Resources::unreadable_override(const std::string& error, const char* kind) {
    last_error_ = error;
    if (notice_) notice_(error + "; the generated " + kind + " is used instead");
}

const Texture* Resources::texture(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second.get();
    // From here on the name becomes part of a path. The cache is searched first, so a texture
    // stored by put_texture() under some other kind of name is still found.
    if (!plain_file_name(name)) return nullptr;
    std::string path = content_dir_ + "/textures/" + name + ".png";
    std::error_code ec;
    if (fs::exists(path, ec)) {
        Texture t;
        std::string err;
        if (load_png(path, t, err)) {
            t.name = name;
            return put_texture(std::move(t));
        }
        unreadable_override(err, "picture");
    }
    auto m = texture_makers_.find(name);
    if (m == texture_makers_.end()) return nullptr;
    Texture t = make_texture(name, m->second.make);
    t.name = name;
    return put_texture(std::move(t));
}

const SoundClip* Resources::sound(const std::string& name) {
    auto it = sounds_.find(name);
    if (it != sounds_.end()) return it->second.get();
    if (!plain_file_name(name)) return nullptr;
    std::string path = content_dir_ + "/sounds/" + name + ".wav";
    std::error_code ec;
    if (fs::exists(path, ec)) {
        SoundClip s;
        std::string err;
        if (load_wav(path, s, err)) {
            s.name = name;
            auto m = sound_makers_.find(name);
            // A file without a caption borrows the maker's: the whole clip is made, its caption
            // kept and its samples dropped.
            if (m != sound_makers_.end() && s.caption.empty())
                s.caption = make_sound(name, m->second.make).caption;
            return put_sound(std::move(s));
        }
        unreadable_override(err, "sound");
    }
    auto m = sound_makers_.find(name);
    if (m == sound_makers_.end()) return nullptr;
    SoundClip s = make_sound(name, m->second.make);
    s.name = name;
    return put_sound(std::move(s));
}

namespace {
// Changes only the fields whose keys appear. On failure `st` may be partly filled, so the caller
// has to discard it. A known key with the wrong type, such as a font_size of 12.5, ends in the
// last branch as malformed.
bool read_style(Resources& r, const nlohmann::json& j, GuiStyle& st, std::string& err) {
    if (!j.is_object()) {
        err = "a style must be an object";
        return false;
    }
    // The order must match the values of TextAnchor, because the index is cast straight to it:
    // "MiddleCenter" is entry 4 and becomes TextAnchor(4).
    static const char* anchors[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                    "MiddleLeft", "MiddleCenter", "MiddleRight",
                                    "LowerLeft",  "LowerCenter",  "LowerRight"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const auto& v = it.value();
        if (k == "name" && v.is_string()) st.name = v.get<std::string>();
        else if (k == "font_size" && v.is_number_integer()) st.font_size = v.get<int>();
        else if (k == "alignment" && v.is_string()) {
            bool ok = false;
            for (int i = 0; i < 9; ++i)
                if (v.get<std::string>() == anchors[i]) {
                    st.alignment = TextAnchor(i);
                    ok = true;
                }
            if (!ok) {
                err = "unknown alignment \"" + v.get<std::string>() + "\"";
                return false;
            }
        } else if (k == "text_color" && v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // Alpha keeps its 1 when three numbers are given: [1, 0.5, 0] becomes {1, 0.5, 0, 1}.
            float c[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number()) {
                    err = "text_color must be numbers";
                    return false;
                }
                c[i] = v[i].get<float>();
            }
            st.text_color = {c[0], c[1], c[2], c[3]};
        } else if (k == "background" && v.is_string()) {
            st.background = r.texture(v.get<std::string>());
            if (!st.background) {
                err = "unknown texture \"" + v.get<std::string>() + "\"";
                return false;
            }
        } else {
            err = "unknown or malformed style key \"" + k + "\"";
            return false;
        }
    }
    return true;
}
}  // namespace

GuiSkin* Resources::skin(const std::string& name) {
    auto it = skins_.find(name);
    if (it != skins_.end()) return it->second.get();
    if (!plain_file_name(name)) return nullptr;
    std::string path = content_dir_ + "/skins/" + name + ".json";
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::string text, err;
        nlohmann::json j;
        // Parsing is tried only after a successful read, and either step leaves its message in
        // err. The skin maker is not used as a fallback once the file exists.
        if (!read_regular_file(path, text, err) || !parse_json_text(text, path, j, err)) {
            last_error_ = err;
            return nullptr;
        }
        GuiSkin s;
        s.name = name;
        bool ok = j.is_object();
        if (!ok) err = "not a JSON object";
        for (auto e = j.begin(); ok && e != j.end(); ++e) {
            if (e.key() == "label") ok = read_style(*this, e.value(), s.label, err);
            else if (e.key() == "button") ok = read_style(*this, e.value(), s.button, err);
            else if (e.key() == "box") ok = read_style(*this, e.value(), s.box, err);
            else if (e.key() == "window") ok = read_style(*this, e.value(), s.window, err);
            else if (e.key() == "custom_styles" && e.value().is_array()) {
                for (auto& cs : e.value()) {
                    GuiStyle st;
                    // The assignment is intended: a bad style leaves `ok` false, which ends the
                    // outer loop as well.
                    if (!(ok = read_style(*this, cs, st, err))) break;
                    s.custom_styles.push_back(st);
                }
            } else {
                ok = false;
                err = "unknown key \"" + e.key() + "\"";
            }
        }
        if (ok) return put_skin(std::move(s));
        last_error_ = path + ": " + err;
        return nullptr;
    }
    auto m = skin_makers_.find(name);
    if (m == skin_makers_.end()) return nullptr;
    GuiSkin s = m->second(*this);
    s.name = name;
    return put_skin(std::move(s));
}

const nlohmann::json* Resources::keep_json(
    std::map<std::string, std::shared_ptr<const nlohmann::json>>& in, const std::string& name,
    const std::string& text, const std::string& label) {
    // Parsed into a local first, so bad text leaves the map untouched. The returned pointer lasts
    // until its map entry is replaced or cleared.
    nlohmann::json parsed;
    if (!parse_json_text(text, label, parsed, last_error_)) return nullptr;
    return (in[name] = std::make_shared<const nlohmann::json>(std::move(parsed))).get();
}

const nlohmann::json* Resources::document(const std::string& name) {
    auto it = documents_.find(name);
    if (it != documents_.end()) return it->second.get();
    if (!plain_file_name(name)) return nullptr;
    std::string path = content_dir_ + "/" + name + ".json";
    std::string text;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        if (!read_regular_file(path, text, last_error_)) return nullptr;
        return keep_json(documents_, name, text, path);
    }
    auto m = document_makers_.find(name);
    if (m == document_makers_.end()) return nullptr;
    return keep_json(documents_, name, m->second(), "built-in " + name + ".json");
}

const nlohmann::json* Resources::checked_document(const std::string& name, DocumentCheck check) {
    const nlohmann::json* doc = document(name);
    if (!doc) return nullptr;
    auto it = checked_.find(name);
    if (it == checked_.end()) it = checked_.try_emplace(name).first;
    Checked& c = it->second;
    // A fresh entry has a null doc, so the first call runs the check. Later calls reuse the
    // verdict while both document and check are the same. One verdict is kept per name, so two
    // callers alternating between different checks make it run each time.
    if (c.doc != doc || c.check != check) c = {doc, check, check(*doc).empty()};
    return c.ok ? doc : nullptr;
}

const nlohmann::json* Resources::clip_json(const std::string& name) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second.get();
    if (!plain_file_name(name)) return nullptr;
    std::string path = content_dir_ + "/clips/" + name + ".json";
    std::string text;
    std::error_code ec;
    // A clip has no maker to fall back on. A missing file returns nullptr without touching
    // last_error_, unlike one that cannot be read or parsed.
    if (!fs::exists(path, ec)) return nullptr;
    if (!read_regular_file(path, text, last_error_)) return nullptr;
    return keep_json(clips_, name, text, path);
}

}  // namespace dg
