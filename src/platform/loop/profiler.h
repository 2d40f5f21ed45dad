// Profiler: wall-clock milliseconds per zone of the frame, summed over the run.
//
// The World opens a zone around each of its phases (scene load, start steps, updates, due
// calls, routines, late updates, end of frame) and around every hook of every system, under
// the system's name, so a system's zone sums its physics, animation, GUI and render work.
// With `--profile` the report gets a "profile" section:
//   {"frames": N, "zones": {"physics": {"ms": total, "ms_per_frame": mean, "calls": n}, ...}}
//
// Off (the default) a zone costs one test of a flag: no clock is read. Built with
// DG_NO_PROFILE defined, DG_PROFILE_ZONE is nothing at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dg {

class Profiler {
public:
    struct Zone {
        const char* name;  ///< a name that outlives the run (a literal or a system's name())
        double ms = 0;
        uint64_t calls = 0;
    };

    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    /// Adds `ms` to the zone of that name.
    void add(const char* name, double ms);
    const std::vector<Zone>& zones() const { return zones_; }
    /// The "profile" section over `frames` frames.
    void report(nlohmann::json& out, uint64_t frames) const;

private:
    bool enabled_ = false;
    std::vector<Zone> zones_;
};

/// Times its own lifetime into a zone of the profiler (when the profiler is on).
class ProfileScope {
public:
    ProfileScope(Profiler& p, const char* name) : p_(p.enabled() ? &p : nullptr), name_(name) {
        if (p_) start_ = std::chrono::steady_clock::now();
    }
    ~ProfileScope() {
        if (p_)
            p_->add(name_, std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - start_)
                               .count());
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    Profiler* p_;
    const char* name_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace dg

#define DG_PROFILE_CAT2(a, b) a##b
#define DG_PROFILE_CAT(a, b) DG_PROFILE_CAT2(a, b)
#ifdef DG_NO_PROFILE
#define DG_PROFILE_ZONE(profiler, name) ((void)0)
#else
/// Times the rest of the enclosing block as zone `name`.
#define DG_PROFILE_ZONE(profiler, name) \
    ::dg::ProfileScope DG_PROFILE_CAT(dg_profile_zone_, __LINE__)(profiler, name)
#endif
