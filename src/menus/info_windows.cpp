/*
 * Fills a popup's texts and, when a prefab is given, asks the page container to spawn its model.
 * The spawn callback stores the entity and starts a delayed routine that shifts the container's
 * rotation parent. Closing undoes the spawn: it stops the routine, then gives the entity back to
 * the pool.
 */
#include "menus/info_windows.hpp"

#include <utility>

#include "core/pooling.hpp"
#include "core/services/localization_services.hpp"
#include "backend/record_fields.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "frontend/page_container.hpp"
#include "menus/item_displays.hpp"
#include "menus/windows/common_windows.hpp"

namespace quelmark::menus {

using frontend::PageContainer;

frontend::IWindow* Simple3DWindowEntity::UsePopupInfo(const Simple3DWindowInfo& info) {
    if (engine::Text* t = titleText.get()) t->text = info.title;
    if (engine::Text* t = infoDescription.get()) t->text = info.description;
    if (info.prefabID) {
        // The callback holds a Ref and checks it before use, so a window gone by the time of the
        // spawn is skipped.
        engine::Ref<Simple3DWindowEntity> self(this);
        PageContainer::CreateUISpawnerOffset(
            info.prefabID->SelfIdentity(), info.prefabID->GetUISpawnerOffset("Default"),
            [self](Entity* e) {
                if (Simple3DWindowEntity* w = self.get()) w->EntityCallback(e);
            },
            true);
    }
    return this;
}

void Simple3DWindowEntity::EntityCallback(Entity* entity) {
    // Kept so that Close can return this entity to the pool.
    entityCache = engine::Ref<Entity>(entity);
    StartRoutine(Turntable());
}

engine::Routine Simple3DWindowEntity::Turntable() {
    co_await engine::WaitSeconds{kTurntableDelay};
    // Looked up after the wait, because the container or its parent object may have gone
    // meanwhile.
    if (PageContainer* c = PageContainer::instance(); c && c->spawnObjectRotParent) {
        engine::Transform& t = c->spawnObjectRotParent->transform();
        t.SetLocalPosition(t.localPosition() + spawnOffset);
    }
}

void Simple3DWindowEntity::SetTitle(const std::string& text) {
    if (engine::Text* t = titleText.get()) t->text = text;
}

void Simple3DWindowEntity::OnInfoClick() {
    if (engine::GameObject* panel = infoObject.get()) panel->SetActive(!panel->activeInHierarchy());
}

void Simple3DWindowEntity::Close(bool destroy) {
    // Comes first so that closing during the delay cancels the pending shift of the parent.
    StopAllRoutines();
    if (Entity* e = entityCache.get()) PoolingManager::DestroyPooledObject(e);
    // Cleared so that a repeated Close does not return the same entity twice.
    entityCache = nullptr;
    WindowEntity::Close(destroy);
}

}  // namespace quelmark::menus

namespace qmi = quelmark::menus;
using QmSimple3DWindowEntity = qmi::Simple3DWindowEntity;
QM_REFLECT(QmSimple3DWindowEntity) {
    using T = QmSimple3DWindowEntity;
    engine::reflect::Type<T>("Simple3DWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>() QM_FIELD(T, titleText) QM_FIELD(T, infoDescription)
        QM_FIELD(T, infoObject) QM_FIELD(T, spawnOffset)
        .Method("OnInfoClick", &T::OnInfoClick);
}
namespace quelmark::menus {
void RegisterInfoWindowTypes() {
    QmReflect_QmSimple3DWindowEntity();
}
}  // namespace quelmark::menus
