#pragma once
// A cast from an object to another of its bases (a component to an interface it implements)
// with the same result as dynamic_cast. dynamic_cast walks the type's bases on every call;
// the distance between the two parts is the same for every object of one concrete type, so
// it is found once per concrete type and reused (a handful of types per call site, per thread).

#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

template <class To, class From>
To* CrossCast(From* from) {
    static_assert(std::is_polymorphic_v<From>);
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    if (!from) return nullptr;
    struct Seen {
        const std::type_info* type;
        std::ptrdiff_t offset;
        bool is;
    };
    static thread_local std::vector<Seen> seen;
    const std::type_info* type = &typeid(*from);
    for (const Seen& s : seen)
        if (s.type == type)
            return s.is ? reinterpret_cast<To*>(reinterpret_cast<Byte*>(from) + s.offset) : nullptr;
    To* to = dynamic_cast<To*>(from);
    const std::ptrdiff_t offset =
        to ? reinterpret_cast<const char*>(to) - reinterpret_cast<const char*>(from) : 0;
    seen.push_back({type, offset, to != nullptr});
    return to;
}

}  // namespace engine
