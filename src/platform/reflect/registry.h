// ComponentRegistry: makes components by their content name ("Enemy Instantiate",
// "AudioSource"). The content loader makes components through it, and so does copying a
// template or an object (which then copies the fields, see reflect/copy.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dg {

class Component;

class ComponentRegistry {
public:
    using Make = std::unique_ptr<Component> (*)();
    struct Entry {
        Make make;
    };
    template <class T>
    void add() {
        entries_[T::kTypeName] =
            Entry{[]() -> std::unique_ptr<Component> { return std::make_unique<T>(); }};
    }
    const Entry* find(std::string_view name) const {
        auto it = entries_.find(std::string(name));
        return it == entries_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& [k, v] : entries_) out.push_back(k);
        return out;
    }

private:
    std::map<std::string, Entry> entries_;
};

}  // namespace dg
