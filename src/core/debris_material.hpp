#pragma once
// Which debris a destructible surface sheds, shared by the surfaces, explosions and debris effects.
namespace quelmark {
enum class DebrisMaterial { WOOD = 0, METAL = 1, DRYWALL = 2 };
}  // namespace quelmark
