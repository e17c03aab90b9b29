#pragma once
// The JSON reply of every cloud function, Result<T>: "success" (the typed payload) and "error"
// (the error text, empty or absent on success), both lower case; and ComplexList<T>, a plain
// list whose replies go to JsonManager (it carries IExtendedJson), so that dictionaries inside
// its elements are read.

#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/extended_json.hpp"
#include "core/json_manager.hpp"
#include "engine/reflect.hpp"

namespace quelmark::backend {

template <class T>
class ComplexList : public std::vector<T>, public IExtendedJson {
public:
    using std::vector<T>::vector;
    ComplexList() = default;
};

}  // namespace quelmark::backend

// Both JSON readers treat a ComplexList as the list it is.
template <class T>
struct engine::reflect::json_codec::IsVector<quelmark::backend::ComplexList<T>> : std::true_type {};

namespace quelmark::backend {

template <class T>
struct Result {
    T success{};
    std::string error;

    // Registers Result<T> (and T as a JsonManager value type) once; the payload's own fields
    // are registered by its owner.
    static void Register() {
        static const bool once = [] {
            const engine::reflect::TypeInfo* payload = engine::reflect::Find<T>();
            std::string name = "Result<" + (payload ? payload->name() : std::string(typeid(T).name())) + ">";
            engine::reflect::Type<Result>(std::move(name)).Field("success", &Result::success).Field("error", &Result::error);
            JsonManager::RegisterValueTypes<T, std::string>();
            return true;
        }();
        (void)once;
    }
};

// A reply as the service writes it for a function that succeeded: the payload, and the error
// absent (null). Read back as a Result<T>, its error is empty.
template <class T>
struct SuccessReply {
    T success{};
    std::optional<std::string> error;

    static std::string Serialize(T payload) {
        static const bool once = [] {
            Result<T>::Register();
            const engine::reflect::TypeInfo* p = engine::reflect::Find<T>();
            std::string name = "SuccessReply<" + (p ? p->name() : std::string(typeid(T).name())) + ">";
            engine::reflect::Type<SuccessReply>(std::move(name))
                .Field("success", &SuccessReply::success)
                .Field("error", &SuccessReply::error);
            return true;
        }();
        (void)once;
        SuccessReply reply;
        reply.success = std::move(payload);
        return JsonManager::Serialize(reply);
    }
};

}  // namespace quelmark::backend
