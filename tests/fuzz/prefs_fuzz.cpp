// libFuzzer target: the preference file reader (and writing back what it read).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, dg::Prefs::Value> values;
    std::string err;
    if (dg::Prefs::parse(text, values, err)) {
        std::map<std::string, dg::Prefs::Value> again;
        if (!dg::Prefs::parse(dg::Prefs::serialize(values), again, err) || again != values)
            __builtin_trap();  // what we write we must read back unchanged
    }
    return 0;
}
