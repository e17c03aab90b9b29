#pragma once
// Meshes of simple solids (the shapes bodies, held items and level blocks are built from),
// and the "mesh" asset that names one: a JSON object {"primitive": "Capsule"}.
//
// Sizes: Cube 1 x 1 x 1, Sphere 1 across, Capsule and Cylinder 2 high along y and 1 across;
// all about the origin, with a normal and texture coordinates per vertex.

#include <memory>
#include <optional>
#include <string_view>

namespace engine {

class Mesh;

enum class PrimitiveType { Cube = 0, Sphere = 1, Capsule = 2, Cylinder = 3 };

// The shape's name ("Cube", "Sphere", "Capsule", "Cylinder"); nullopt for any other text.
std::optional<PrimitiveType> PrimitiveTypeFromName(std::string_view name);
// A new mesh of the shape (callers share one through the asset loader).
std::shared_ptr<Mesh> MakePrimitiveMesh(PrimitiveType type);
// Registers the "mesh" asset loader (done with the other render asset loaders).
void RegisterMeshAssets();

}  // namespace engine
