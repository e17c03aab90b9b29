#pragma once
// Declares the gadgets' component types to the type registry (remote calls included).

namespace quelmark::gadgets {
void RegisterGadgetTypes();
}  // namespace quelmark::gadgets
