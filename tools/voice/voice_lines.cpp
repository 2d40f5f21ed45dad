// Prints the radio calls as "<clip name>\t<words>" lines, for the build step that speaks
// them with espeak-ng (the game's own list is the one source of the words).
#include <cstdio>

#include "game/generated_sounds.h"

int main() {
    for (const auto& call : dg::kRadioCalls) std::printf("%s\t%s\n", call.name, call.words);
    return 0;
}
