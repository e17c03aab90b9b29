/*
 * Turns a compiler type name into a dotted full name, keeping the given name when it cannot be
 * demangled.
 */
#include "core/singleton.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace quelmark::detail {

std::string DemangledTypeName(const char* mangled) {
    int status = 0;
    // __cxa_demangle returns a malloc buffer, so free must release it.
    std::unique_ptr<char, void (*)(void*)> raw(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && raw ? raw.get() : mangled;
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            // Skips the second colon: a::b becomes a.b.
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

}  // namespace quelmark::detail
