// The loader's entry points: a scene or template file from text to objects (the building
// itself is loader_objects.cpp, the field values loader_fields.cpp), the scene order, and the
// content folder installed into a World as its scene and template loaders.
#include "platform/content/loader.h"

#include <filesystem>
#include <memory>

#include "platform/content/expand.h"
#include "platform/content/loader_context.h"
#include "platform/content/loader_objects.h"
#include "platform/content/text_file.h"

namespace dg {

using loading::LoadContext;
using loading::LoadSession;
using nlohmann::json;
namespace fs = std::filesystem;

bool read_text_file(const std::string& path, std::string& out, std::string& error) {
    return read_regular_file(path, out, error);
}

namespace {

// Checks the whole shape of the file before touching the World, then builds the objects inside one
// batch. The session comes from the caller, which decides whether its counts start afresh. On
// failure the message is in `error` and the top-level objects built so far are removed.
bool load_scene_in(World& w, const std::string& text, const std::string& label,
                   std::string& error, LoadSession& session) {
    json j;
    if (!parse_json_text(text, label, j, error)) return false;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        error = label + ": a scene file must be an object with an \"objects\" array";
        return false;
    }
    // Only "objects" and the ignored "comment" may stand here, so a misspelled or misplaced key is
    // refused by name instead of being silently skipped.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && it.key() != "comment") {
            error = label + ": unknown key \"" + it.key() + "\" at the top of the scene";
            return false;
        }
    // Runs before begin_batch, so a failure here can return at once, with no batch to close and no
    // built objects to take back.
    if (!expand_named_clips(w.resources(), j["objects"], label, error)) return false;
    LoadContext ctx{w, session, label, {}, {}, {}};
    // Both ways out below must reach end_batch. The refused case removes its objects first, newest
    // top-level object first, while the batch is still open.
    w.begin_batch();
    if (!loading::build_scene_objects(ctx, j["objects"])) {
        // Nothing of a refused file stays in the scene, and nothing of it woke up.
        for (auto it = ctx.tops.rbegin(); it != ctx.tops.rend(); ++it) w.remove_now(*it);
        w.end_batch();
        error = ctx.error;
        return false;
    }
    w.end_batch();
    return true;
}

// Builds one template from text. The name is tested before the base is applied, so the file must
// carry its own "name"; one that only the base has is not enough.
bool load_template_in(World& w, const std::string& text, const std::string& label,
                      std::string& error, LoadSession& session) {
    json j;
    if (!parse_json_text(text, label, j, error)) return false;
    if (!j.is_object() || !j.contains("name")) {
        error = label + ": a template file must hold one object with a name";
        return false;
    }
    // The base goes first, so the clip step works on the object as it stands after the base was
    // applied.
    if (!apply_template_base(w.resources(), j, label, error) ||
        !expand_named_clips(w.resources(), j, label, error))
        return false;
    LoadContext ctx{w, session, label, {}, {}, {}};
    if (!loading::build_template_object(ctx, j)) {
        // The root is still empty when the build failed before making it, and then there is no
        // template to drop.
        if (ctx.template_root) w.drop_template(ctx.template_root->name());
        error = ctx.error;
        return false;
    }
    return true;
}

}  // namespace

bool load_scene_text(World& w, const std::string& text, const std::string& label,
                     std::string& error) {
    LoadSession session;
    return load_scene_in(w, text, label, error, session);
}

bool load_scene_file(World& w, const std::string& path, std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    return load_scene_text(w, text, path, error);
}

bool load_template_text(World& w, const std::string& text, const std::string& label,
                        std::string& error) {
    LoadSession session;
    return load_template_in(w, text, label, error, session);
}

bool read_scene_order(const std::string& dir, std::vector<std::string>& files,
                      std::string& error) {
    std::string path = dir + "/scenes/order.json";
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    json j;
    if (!parse_json_text(text, path, j, error)) return false;
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        error = path + ": expected {\"scenes\": [\"file.json\", ...]}";
        return false;
    }
    // The caller's list is untouched until the file has the right shape. After a bad entry it
    // holds the names before that entry, so callers must go by the return value. An empty "scenes"
    // array is accepted and gives no scenes.
    files.clear();
    for (const json& s : j["scenes"]) {
        if (!s.is_string()) {
            error = path + ": every scene entry must be a file name";
            return false;
        }
        std::string f = s.get<std::string>();
        // Scene names are plain file names inside scenes/: no way out of the folder.
        if (f.empty() || f.find('/') != std::string::npos || f.find('\\') != std::string::npos ||
            f == "." || f == "..") {
            error = path + ": scene entry \"" + f + "\" must be a plain file name";
            return false;
        }
        files.push_back(f);
    }
    return true;
}

bool install_content(World& w, const std::string& dir, std::string& error) {
    std::vector<std::string> files;
    // Reading the order first means an unusable order file leaves the World's settings as they
    // were.
    if (!read_scene_order(dir, files, error)) return false;
    w.resources().set_content_dir(dir);
    w.set_scene_count(int(files.size()));
    // A scene load and the templates it loads on the way count against the same limits.
    auto session = std::make_shared<LoadSession>();
    // The loader keeps its own copies of the folder and the file list, so later edits to the order
    // file do not show until content is installed again.
    w.set_scene_loader([dir, files, session](World& world, int index, std::string& err) {
        if (index < 0 || index >= int(files.size())) {
            err = "scene " + std::to_string(index) + " does not exist (the scene order lists " +
                  std::to_string(files.size()) + ")";
            return false;
        }
        std::string path = dir + "/scenes/" + files[size_t(index)];
        std::string text;
        if (!read_text_file(path, text, err)) return false;
        // The session outlives each load, so the object count and limit line of the previous one
        // are cleared here.
        session->begin();
        return load_scene_in(world, text, path, err, *session);
    });
    w.template_loader = [dir, session](World& world, const std::string& name, std::string& err) {
        if (!plain_file_name(name)) {
            err = "template name \"" + name + "\" is not a plain name";
            return false;
        }
        std::string path = dir + "/templates/" + name + ".json";
        std::error_code ec;
        if (!fs::exists(path, ec)) return false;  // simply unknown: no reason to add
        std::string text;
        if (!read_text_file(path, text, err)) return false;
        session->begin();
        // Depths 0 to 15 pass, so sixteen template loads may be open at once and the seventeenth
        // is refused. A circle of templates ends here at the latest.
        if (session->template_depth >= kMaxTemplateDepth) {
            err = path + ": templates nest deeper than the limit of " +
                  std::to_string(kMaxTemplateDepth) + " levels";
            // Kept in the session so that the outer loads can report this line unchanged instead
            // of wrapping it once per level.
            session->limit_error = err;
            return false;
        }
        ++session->template_depth;
        // The result is held so that the depth is lowered after a failure too. A depth left above
        // zero would stop begin() from clearing the counts of later loads.
        bool ok = load_template_in(world, text, path, err, *session);
        --session->template_depth;
        return ok;
    };
    return true;
}

}  // namespace dg
