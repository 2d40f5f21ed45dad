// The saved preference keys and what an absent key reads as.
#pragma once

namespace dg::prefkeys {

/// int: the highest score reached in any level; absent reads 0.
inline constexpr const char* bestScore = "bestScore";
/// int: levels unlocked beyond the first (level button i is available when i <= value).
inline constexpr const char* unlockedLevels = "unlockedLevels";
/// int: 1 sound on, 0 off; absent means on.
inline constexpr const char* Sound = "Sound";
/// string "True"/"False": the classic menu's music switch; absent counts as "True".
inline constexpr const char* MusicOn = "MusicOn";
/// string "True"/"False": the classic menu's sound switch; absent counts as "True".
inline constexpr const char* SoundOn = "SoundOn";
/// int: reward total shown on the result panel; nothing in the game writes it.
inline constexpr const char* money = "money";

inline constexpr int kDefaultBestScore = 0;
inline constexpr int kDefaultUnlockedLevels = 0;
inline constexpr int kDefaultSound = 1;
inline constexpr const char* kDefaultSwitch = "True";
inline constexpr int kDefaultMoney = 0;

}  // namespace dg::prefkeys
