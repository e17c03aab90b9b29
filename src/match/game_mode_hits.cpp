// Returned hits and bullet holes of the game mode: the least form until the hit presentation
// lands (hits are only counted, the bullet-hole ring has no entities).
#include "match/game_mode.hpp"

namespace quelmark::match {

void GameMode::OnHitObject(const std::vector<std::shared_ptr<HitObjectReponse>>& hitObjects) {
    StartRoutine(ReturnedHitRoutine(hitObjects));
}

engine::Routine GameMode::ReturnedHitRoutine(std::vector<std::shared_ptr<HitObjectReponse>> hits) {
    for (size_t i = 0; i < hits.size(); ++i) co_await engine::NextFrame{};
}

bool GameMode::ExecuteHitSphere(TypeOfHit, engine::Vector3, engine::Vector3, const std::string&, float, ImpactMaterial&,
                                bool) {
    return true;
}
void GameMode::SpawnBulletImpact(TypeOfHit, engine::Vector3, engine::Vector3, ImpactMaterial, bool) {}
BulletHoleEntity* GameMode::GetBulletHole() {
    _bulletIterator = _bulletIterator + 1 > kBulletHoleCount - 1 ? 0 : _bulletIterator + 1;
    return bulletHoles[static_cast<size_t>(_bulletIterator)].get();
}
void GameMode::RemoveAllBulletholes() {}
void GameMode::CheckNearHit(engine::Vector3, engine::Vector3) {}
void GameMode::FillBulletHoles() {}

}  // namespace quelmark::match
