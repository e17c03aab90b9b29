#pragma once
// Registration shorthand for the backend's records: a field whose JSON key is its member's name.

#include "engine/reflect.hpp"

#define QM_FIELD(T, f) .Field(#f, &T::f)
