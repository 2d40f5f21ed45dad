// Named resources: textures, sound clips, animation clips, GUI skins (gui/skin.h) and data
// documents by name.
//
// Generated content (see the generators registered at start-up) fills the registry; a file
// of the same name under the content folder overrides a generated entry. Resources live for
// the whole process, so behaviours may hold plain pointers to them (TextureRef & co.).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/gui/skin.h"
#include "platform/math/math.h"

namespace dg {

/// An RGBA8 picture, rows top to bottom.
struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  ///< width * height * 4 bytes
    /// Scene units one repeat of the picture covers on a mesh (detail textures of surfaces,
    /// laid out by the face's own size); 0 (default) stretches it over the mesh's uv.
    float tile = 0;
};

/// A mono sound at `sample_rate` samples per second, samples in [-1, 1].
struct SoundClip {
    std::string name;
    int sample_rate = 44100;
    std::vector<float> samples;
    /// Words spoken in the clip (radio calls), shown as a caption; empty for effects.
    std::string caption;
    float length() const { return sample_rate > 0 ? float(samples.size()) / sample_rate : 0; }
};

struct TextureRef {
    const Texture* tex = nullptr;
    explicit operator bool() const { return tex != nullptr; }
    bool operator==(const TextureRef&) const = default;
};
struct SoundRef {
    const SoundClip* clip = nullptr;
    explicit operator bool() const { return clip != nullptr; }
    bool operator==(const SoundRef&) const = default;
};

class MakeAhead;

/// How a maker may be run. A `Pure` maker reads nothing shared and does nothing but return
/// its result (the same result every time), so make_ahead() may run it on a worker thread
/// before its resource is asked for; a `Plain` one runs at the first request only.
enum class MakerKind { Plain, Pure };

/// The registry of named resources. Generators are functions that make a resource on first
/// request; files under `<content>/textures/<name>.png`, `<content>/sounds/<name>.wav` and
/// `<content>/skins/<name>.json` take precedence.
class Resources {
public:
    Resources();
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    using TextureMaker = std::function<Texture()>;
    using SoundMaker = std::function<SoundClip()>;
    using SkinMaker = std::function<GuiSkin(Resources&)>;
    /// Gives the JSON text of a built-in data document.
    using DocumentMaker = std::function<std::string()>;

    void set_content_dir(std::string dir) {
        content_dir_ = std::move(dir);
        documents_.clear();  // read again from the new folder
        checked_.clear();
        clips_.clear();
    }
    const std::string& content_dir() const { return content_dir_; }

    void add_texture_maker(const std::string& name, TextureMaker make,
                           MakerKind kind = MakerKind::Plain);
    void add_sound_maker(const std::string& name, SoundMaker make,
                         MakerKind kind = MakerKind::Plain);
    void add_skin_maker(const std::string& name, SkinMaker make);
    void add_document_maker(const std::string& name, DocumentMaker make);

    /// Starts making every `Pure` texture and sound maker's resource on up to `threads`
    /// worker threads (a texture that a content file replaces is left out), so that the
    /// first requests find them made. What the requests return is the same as without:
    /// one not made yet when asked for is waited for or made at once. Call it once the
    /// makers are registered; makers registered later are made at first use.
    void make_ahead(int threads);

    /// Adds or replaces a resource directly (tests, generators that make several at once).
    const Texture* put_texture(Texture t);
    const SoundClip* put_sound(SoundClip s);
    GuiSkin* put_skin(GuiSkin s);

    /// The resource of that name, made or loaded on first use; nullptr when unknown.
    const Texture* texture(const std::string& name);
    const SoundClip* sound(const std::string& name);
    GuiSkin* skin(const std::string& name);
    /// A data document (tables game code reads): `<content>/<name>.json` when that file
    /// exists, else the built-in text; nullptr when unknown or not valid JSON (last_error).
    const nlohmann::json* document(const std::string& name);
    /// What names the problems of a document (empty when it reads well).
    using DocumentCheck = std::string (*)(const nlohmann::json&);
    /// The document as document() gives it when `check` finds nothing wrong with it, else
    /// nullptr. The check runs once per document read (game code asks for its tables
    /// during frames), again after the document is read anew.
    const nlohmann::json* checked_document(const std::string& name, DocumentCheck check);
    /// A named animation clip as content declares it (`<content>/clips/<name>.json`);
    /// nullptr when there is no such file or it is not valid JSON (last_error).
    const nlohmann::json* clip_json(const std::string& name);

    /// Last error of a failed file load (for one clear log line); empty otherwise.
    const std::string& last_error() const { return last_error_; }
    /// Where a picture or sound file that replaces a generated one but cannot be read is
    /// said, once, as it is first asked for (the generated one is used instead).
    void set_notice_sink(std::function<void(const std::string&)> sink) { notice_ = std::move(sink); }

    const std::map<std::string, std::unique_ptr<Texture>>& textures() const { return textures_; }

private:
    std::string content_dir_ = "content";
    std::string last_error_;
    std::function<void(const std::string&)> notice_;
    void unreadable_override(const std::string& error, const char* kind);
    template <class Maker>
    struct Registered {
        Maker make;
        MakerKind kind = MakerKind::Plain;
    };
    std::map<std::string, Registered<TextureMaker>> texture_makers_;
    std::map<std::string, Registered<SoundMaker>> sound_makers_;
    std::map<std::string, SkinMaker> skin_makers_;
    std::map<std::string, DocumentMaker> document_makers_;
    std::map<std::string, std::unique_ptr<Texture>> textures_;
    std::map<std::string, std::unique_ptr<SoundClip>> sounds_;
    std::map<std::string, std::unique_ptr<GuiSkin>> skins_;
    // shared_ptr: json is an incomplete type here.
    std::map<std::string, std::shared_ptr<const nlohmann::json>> documents_;
    std::map<std::string, std::shared_ptr<const nlohmann::json>> clips_;
    /// What checked_document() found, by document name: the document and check it was for.
    struct Checked {
        const nlohmann::json* doc = nullptr;
        DocumentCheck check = nullptr;
        bool ok = false;
    };
    std::map<std::string, Checked, std::less<>> checked_;
    const nlohmann::json* keep_json(std::map<std::string, std::shared_ptr<const nlohmann::json>>& in,
                                    const std::string& name, const std::string& text,
                                    const std::string& label);
    /// The maker's result, from the workers when make_ahead() queued it.
    Texture make_texture(const std::string& name, const TextureMaker& make);
    SoundClip make_sound(const std::string& name, const SoundMaker& make);
    std::unique_ptr<MakeAhead> ahead_;  ///< last: its workers stop before the rest goes
};

/// PNG/WAV file helpers (stb_image / a plain RIFF reader); false with `error` set on failure.
bool load_png(const std::string& path, Texture& out, std::string& error);
bool save_png(const std::string& path, int width, int height, const uint8_t* rgba,
              std::string& error);
bool load_wav(const std::string& path, SoundClip& out, std::string& error);

}  // namespace dg
