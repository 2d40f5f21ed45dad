// ComponentRegistry: makes and copies components by their content name ("Enemy Instantiate",
// "AudioSource"). The content loader makes components through it; copying templates and
// objects copies them through it.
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
    using Clone = std::unique_ptr<Component> (*)(const Component&);
    struct Entry {
        Make make;
        Clone clone;
    };
    template <class T>
    void add() {
        entries_[T::kTypeName] = Entry{
            []() -> std::unique_ptr<Component> { return std::make_unique<T>(); },
            [](const Component& c) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(c));
            }};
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
