#pragma once
// Declares the shields, the utility and objective gadgets, the pickups, the Titan strike and
// the scope limiter to the type registry (RegisterGadgetTypes calls it).

namespace quelmark::gadgets {
void RegisterItemGadgetTypes();
}  // namespace quelmark::gadgets
