// The share bridge: hands a headline, a subject and a text to the platform's share facility.
//
// On the phone the bridge is a Java class with a static method "share" taking the three
// strings (android/src/com/doorgunner/ShareBridge.java); the game looks the class up by its
// name once and keeps the handle. Here the World's share system holds the bridge and
// answers the look-up: find_class() gives a handle to the installed bridge when the name
// matches, none otherwise. The handle the game keeps (the Share behaviour's) lives in the
// share system too, so it outlives scenes but never its World.
//
// The desktop bridge records each call, writes one log line
// ("share: <headline> | <subject> | <text>") and, in the window build, puts the text on the
// clipboard (use_clipboard_share). The report lists the calls under
// "shares": [{"headline", "subject", "text", "time", "frame"}].
//
//   if (ShareBridge* b = share_system(world())->find_class(kShareBridgeClass)) ...
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/system.h"

namespace dg {

/// The Android class name of the game's bridge.
inline constexpr const char* kShareBridgeClass = "com.doorgunner.ShareBridge";

/// The bridge class's static entry.
class ShareBridge {
public:
    virtual ~ShareBridge() = default;
    /// The class name the bridge answers to.
    virtual const std::string& class_name() const = 0;
    /// Asks the platform to share the message; returns at once, reports nothing.
    virtual void share(const std::string& headline, const std::string& subject,
                       const std::string& text) = 0;
};

/// One share as the desktop bridge saw it.
struct ShareCall {
    std::string headline, subject, text;
    double time = 0;  ///< game clock
    uint64_t frame = 0;
};

/// The desktop bridge: records, logs and hands the text to `clipboard` when set.
class DesktopShareBridge : public ShareBridge {
public:
    explicit DesktopShareBridge(World& w, std::string class_name = kShareBridgeClass)
        : world_(w), class_name_(std::move(class_name)) {}
    const std::string& class_name() const override { return class_name_; }
    void share(const std::string& headline, const std::string& subject,
               const std::string& text) override;
    const std::vector<ShareCall>& calls() const { return calls_; }
    /// Puts a text on the clipboard; false with `error` when it could not.
    std::function<bool(const std::string& text, std::string& error)> clipboard;

private:
    World& world_;
    std::string class_name_;
    std::vector<ShareCall> calls_;
};

/// Holds the World's share bridge (or none) and the handle the game keeps.
class ShareSystem : public System {
public:
    const char* name() const override { return "share"; }
    /// Replaces the bridge; the kept handle is dropped with the old bridge.
    void set_bridge(std::unique_ptr<ShareBridge> b) {
        held_ = nullptr;
        bridge_ = std::move(b);
    }
    ShareBridge* bridge() const { return bridge_.get(); }
    /// The bridge class of that name, nullptr when there is none.
    ShareBridge* find_class(std::string_view class_name) const {
        return bridge_ && bridge_->class_name() == class_name ? bridge_.get() : nullptr;
    }
    /// The handle the game keeps between scenes (nullptr for none).
    ShareBridge* held_class() const { return held_; }
    void set_held_class(ShareBridge* b) { held_ = b; }
    /// Adds "shares" (empty when the bridge does not record).
    void report(World& w, nlohmann::json& out) override;

private:
    std::unique_ptr<ShareBridge> bridge_;
    ShareBridge* held_ = nullptr;
};

/// The World's share system, nullptr when there is none.
ShareSystem* share_system(World& w);
/// The desktop bridge's calls, empty otherwise.
const std::vector<ShareCall>& share_calls(World& w);

/// Adds the share system with the desktop bridge (recording only) unless there is one.
void register_share(World& w);
/// Window runs: the desktop bridge also puts the text on the clipboard (SDL).
void use_clipboard_share(World& w);

}  // namespace dg
