#include "net/wire/call_arguments.hpp"

#include <mutex>
#include <unordered_map>

namespace quelmark::wire_args {

namespace {
struct Converters {
    std::mutex mutex;
    std::unordered_map<std::type_index, Converter> byType;
};
Converters& Table() {
    static Converters t;
    return t;
}
}  // namespace

void Register(std::type_index type, Converter converter) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    t.byType[type] = converter;
}

Converter Find(std::type_index type) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

}  // namespace quelmark::wire_args
