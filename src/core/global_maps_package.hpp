#pragma once
// GlobalMapsPackage lives with PackagedLevel.
#include "core/packaged_level.hpp"
