#pragma once
// Events of the sign-in: RequestLogin asks the login screen to sign in again from the start
// (raised by the connection sequence after an invalid-account disconnect).

#include "core/event_manager.hpp"

namespace quelmark::backend {

class RequestLogin : public EventManager<RequestLogin> {};

}  // namespace quelmark::backend
