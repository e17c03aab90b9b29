#include "net/wire/fields.hpp"

#include <cstdio>

namespace quelmark::fields {

void Refuse(const char* what) {
    throw WireError(what);
}

void RefuseEnum(int64_t value) {
    throw WireError("value " + std::to_string(value) + " out of range");
}

void RethrowNamed(const char* record, const char* field) {
    try {
        throw;
    } catch (const FieldError&) {
        throw;
    } catch (const UnknownNetworkedValueType&) {
        throw;  // keeps its kind: a reader may take the record without that value
    } catch (const WireError& e) {
        throw FieldError(record, field, e.what());
    }
}

}  // namespace quelmark::fields

namespace quelmark {

void FieldDumper::AppendLine(const char* name, const uint8_t* data, size_t n) {
    text += name;
    char hex[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", data[i]);
        text += hex;
    }
    text += '\n';
}

}  // namespace quelmark
