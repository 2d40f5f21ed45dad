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
    /// Makes the component afresh in its own storage (as `make` would: every member as
    /// constructed) and returns it; the old one is gone. A type may keep the storage of its
    /// lists across this, emptied, by declaring `take_storage()` and
    /// `adopt_storage(take_storage())`: capacity only, nothing of what they held.
    using Remake = Component* (*)(Component&);
    /// Gives a new component (as `make` made it) the storage a copy of `proto` will fill, so
    /// that the copy's field copy makes no allocation: a type opts in by declaring
    /// `reserve_like(const T& proto)`, which may size lists but must leave every value as
    /// constructed, or keep only what the field copy writes over. Other types: nothing.
    using ReserveLike = void (*)(Component& fresh, const Component& proto);
    struct Entry {
        Make make;
        Remake remake;
        ReserveLike reserve_like;
    };
    template <class T>
    void add() {
        entries_[T::kTypeName] =
            Entry{[]() -> std::unique_ptr<Component> { return std::make_unique<T>(); },
                  [](Component& c) -> Component* { return remake_in_place(static_cast<T&>(c)); },
                  [](Component& fresh, const Component& proto) {
                      if constexpr (requires(T& t, const T& p) { t.reserve_like(p); })
                          static_cast<T&>(fresh).reserve_like(static_cast<const T&>(proto));
                  }};
    }
    const Entry* find(std::string_view name) const {
        auto it = entries_.find(name);  // by view: no key string made per look-up
        return it == entries_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& [k, v] : entries_) out.push_back(k);
        return out;
    }

private:
    template <class T>
    static Component* remake_in_place(T& old) {
        if constexpr (requires(T& t) { t.adopt_storage(t.take_storage()); }) {
            auto kept = old.take_storage();
            std::destroy_at(&old);
            T* fresh = std::construct_at(&old);
            fresh->adopt_storage(std::move(kept));
            return fresh;
        } else {
            std::destroy_at(&old);
            return std::construct_at(&old);
        }
    }
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace dg
