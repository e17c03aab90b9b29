#pragma once
// Boxed values (as networked values box them) as C++ values: the converters a remote call and
// a synchronised value use to check and turn each argument into its parameter's type, one per
// type, registered by the type's record description (net/wire/record_type.hpp) or when a
// remote method or synchronised property naming the type is registered.

#include <any>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "net/wire/networked_value.hpp"

namespace quelmark {

namespace wire_args {

template <class T>
using IsShared = detail::IsSharedPtr<T>;

// A boxed value as a value of type A: false (out unchanged) when the box holds something else.
// Records match by class (a shared_ptr parameter also takes a null record).
template <class A>
bool FromAny(const std::any& v, A& out) {
    if constexpr (std::is_same_v<A, std::any>) {
        out = v;
        return true;
    } else {
        if (auto* p = std::any_cast<A>(&v)) {
            out = *p;
            return true;
        }
        if constexpr (IsShared<A>::value) {
            using E = typename IsShared<A>::element;
            if constexpr (std::is_base_of_v<ISerializable, E>) {
                if (auto* r = std::any_cast<RecordPtr>(&v)) {
                    auto cast = std::dynamic_pointer_cast<E>(*r);
                    if (!cast && *r) return false;
                    out = std::move(cast);
                    return true;
                }
            }
        } else if constexpr (std::is_base_of_v<ISerializable, A> && std::is_copy_assignable_v<A>) {
            if (auto* r = std::any_cast<RecordPtr>(&v)) {
                if (auto* rec = dynamic_cast<const A*>(r->get())) {
                    out = *rec;
                    return true;
                }
            }
        } else if constexpr (std::is_enum_v<A>) {
            if (auto* u = std::any_cast<std::underlying_type_t<A>>(&v)) {
                out = static_cast<A>(*u);
                return true;
            }
        }
        return false;
    }
}

// Holds one converted argument; null when the box does not fit.
using Holder = std::shared_ptr<void>;
using Converter = Holder (*)(const std::any&);

template <class A>
Holder Convert(const std::any& v) {
    auto h = std::make_shared<A>();
    if (!FromAny(v, *h)) return nullptr;
    return h;
}

void Register(std::type_index type, Converter converter);
Converter Find(std::type_index type);

template <class A>
void Ensure() {
    using D = std::remove_cvref_t<A>;
    static_assert(std::is_default_constructible_v<D>, "remote-call and hook parameters must be default-constructible");
    Register(typeid(D), &Convert<D>);
}

}  // namespace wire_args

}  // namespace quelmark
