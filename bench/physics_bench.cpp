// Physics queries and stepping against the same work done straight on a bare Bullet world
// holding the same shapes (the baseline the engine's figures are held to), and against a
// brute-force loop over the colliders' bounds, run side by side so the ratios are from the
// same machine and run. Two query scenes: rays across the whole field of 2,000 static
// colliders, and game-length rays (shots from inside the field that stop at the first thing
// they hit within 60 m).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "alloc_counter.hpp"
#include "collider_field.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/runtime.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

using namespace engine;

namespace {

// What each static collider is, to build the same shapes in the bare Bullet world.
struct Shape {
    bool sphere;
    Vector3 position;
    Vector3 size;  // the box's size, or the sphere's radius in x
};

struct Scene {
    std::vector<Collider*> colliders;
    std::vector<Bounds> bounds;
    std::vector<Shape> shapes;
};

// 2,000 static boxes and spheres on a 50 x 40 grid with varying heights.
Scene BuildStatic() {
    Runtime::Reset();
    Scene s;
    for (const benchsupport::FieldCollider& f : benchsupport::BuildColliderField()) {
        s.shapes.push_back({f.sphere, f.position, f.size});
        s.colliders.push_back(f.collider);
    }
    for (Collider* c : s.colliders) s.bounds.push_back(c->bounds());
    return s;
}

Scene& Static() {
    static Scene s = BuildStatic();
    return s;
}

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }

// A bare Bullet world with the same static shapes (and, for the step, the same bodies and
// floor as BuildDynamic), made with Bullet's defaults.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;

    explicit BareWorld(const Scene& s) {
        world.setGravity({0, -9.81f, 0});
        for (const Shape& sh : s.shapes) {
            if (sh.sphere) shapes.push_back(std::make_unique<btSphereShape>(sh.size.x));
            else shapes.push_back(std::make_unique<btBoxShape>(Bt(sh.size * 0.5f)));
            AddStatic(shapes.back().get(), sh.position);
        }
    }
    ~BareWorld() {
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }
    void AddStatic(btCollisionShape* shape, Vector3 at) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(at)));
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    void AddBodies() {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
        btCollisionShape* box = shapes.back().get();
        btVector3 inertia;
        box->calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < 100; ++i) {
            const Vector3 at{float(i % 10) * 1.1f + 2.0f, 12.0f + float(i / 10) * 1.1f, 2.0f};
            motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), Bt(at))));
            auto body = std::make_unique<btRigidBody>(1.0f, motions.back().get(), box, inertia);
            world.addRigidBody(body.get());
            objects.push_back(std::move(body));
        }
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(200, 0.5f, 200)));
        AddStatic(shapes.back().get(), {100, -0.5f, 80});
    }
};

BareWorld& Bare() {
    static BareWorld w(Static());
    return w;
}

// Slab test of a ray against a box; returns the entry distance or -1.
float RayBox(Vector3 o, Vector3 d, const Bounds& b, float maxDist) {
    float t0 = 0, t1 = maxDist;
    Vector3 mn = b.min(), mx = b.max();
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return -1;
            continue;
        }
        float a = (mn[i] - o[i]) / d[i], c = (mx[i] - o[i]) / d[i];
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return -1;
    }
    return t0;
}

Vector3 RayOrigin(int i) { return {-5.0f, 1.0f + float(i % 7), float(i % 160)}; }
Vector3 RayDir(int i) { return Vector3{1.0f, -0.02f * float(i % 5), 0.1f * float((i % 11) - 5)}.normalized(); }

// Game-length shots: from shoulder height inside the field, level-ish, up to 60 m.
Vector3 ShotOrigin(int i) { return {float(i * 37 % 190) + 1.0f, 1.6f, float(i * 53 % 150) + 1.0f}; }
Vector3 ShotDir(int i) {
    const float a = float(i % 360) * 0.0174533f;
    return Vector3{std::cos(a), -0.01f * float(i % 3), std::sin(a)}.normalized();
}
constexpr float kShotRange = 60.0f;

// The closest hit of each ray, through the engine and straight on the bare Bullet world.
template <Vector3 (*Origin)(int), Vector3 (*Dir)(int)>
void EngineClosest(benchmark::State& state, float range) {
    Static();
    int i = 0, hits = 0;
    RaycastHit warm;
    Physics::Raycast(Origin(0), Dir(0), warm, range);
    const long before = benchsupport::allocations.load();
    for (auto _ : state) {
        RaycastHit h;
        hits += Physics::Raycast(Origin(i), Dir(i), h, range);
        ++i;
    }
    state.counters["allocs_per_query"] =
        double(benchsupport::allocations.load() - before) / double(state.iterations() ? state.iterations() : 1);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
template <Vector3 (*Origin)(int), Vector3 (*Dir)(int)>
void BulletClosest(benchmark::State& state, float range) {
    BareWorld& w = Bare();
    int i = 0, hits = 0;
    for (auto _ : state) {
        const btVector3 from = Bt(Origin(i)), to = Bt(Origin(i) + Dir(i) * range);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        w.world.rayTest(from, to, cb);
        hits += cb.hasHit();
        ++i;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}

void BM_RaycastClosest(benchmark::State& state) { EngineClosest<RayOrigin, RayDir>(state, 300.0f); }
void BM_RaycastClosestBullet(benchmark::State& state) { BulletClosest<RayOrigin, RayDir>(state, 300.0f); }
void BM_ShotClosest(benchmark::State& state) { EngineClosest<ShotOrigin, ShotDir>(state, kShotRange); }
void BM_ShotClosestBullet(benchmark::State& state) { BulletClosest<ShotOrigin, ShotDir>(state, kShotRange); }


void BM_RaycastClosestBruteForceBounds(benchmark::State& state) {
    Scene& s = Static();
    int i = 0;
    float sum = 0;
    for (auto _ : state) {
        float best = 1e30f;
        Vector3 o = RayOrigin(i), d = RayDir(i);
        for (const Bounds& b : s.bounds)
            if (float t = RayBox(o, d, b, 300.0f); t >= 0 && t < best) best = t;
        sum += best;
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_RaycastAll(benchmark::State& state) {
    Static();
    int i = 0, hits = 0;
    RaycastHit buf[64];
    for (auto _ : state) {
        hits += Physics::RaycastAll(RayOrigin(i), RayDir(i), buf, 300.0f);
        ++i;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}

void BM_RaycastAllBruteForceBounds(benchmark::State& state) {
    Scene& s = Static();
    int i = 0;
    size_t total = 0;
    std::vector<std::pair<float, size_t>> found;
    for (auto _ : state) {
        found.clear();
        Vector3 o = RayOrigin(i), d = RayDir(i);
        for (size_t k = 0; k < s.bounds.size(); ++k)
            if (float t = RayBox(o, d, s.bounds[k], 300.0f); t >= 0) found.emplace_back(t, k);
        std::sort(found.begin(), found.end());
        total += found.size();
        ++i;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations());
}


void BM_RaycastAllBullet(benchmark::State& state) {
    BareWorld& w = Bare();
    int i = 0;
    size_t hits = 0;
    for (auto _ : state) {
        const btVector3 from = Bt(RayOrigin(i)), to = Bt(RayOrigin(i) + RayDir(i) * 300.0f);
        btCollisionWorld::AllHitsRayResultCallback cb(from, to);
        w.world.rayTest(from, to, cb);
        hits += size_t(cb.m_collisionObjects.size());
        ++i;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}




Vector3 SphereCentre(int i) { return {float(i * 7 % 200), 2.0f, float(i * 13 % 160)}; }

void BM_OverlapSphere(benchmark::State& state) {
    Static();
    int i = 0, n = 0;
    Collider* buf[32];
    for (auto _ : state) {
        n += Physics::OverlapSphere(SphereCentre(i), 3.0f, buf);
        ++i;
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations());
}

void BM_OverlapSphereBruteForceBounds(benchmark::State& state) {
    Scene& s = Static();
    int i = 0, n = 0;
    for (auto _ : state) {
        Vector3 c = SphereCentre(i);
        for (const Bounds& b : s.bounds) n += b.SqrDistance(c) <= 9.0f;
        ++i;
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations());
}

// Bullet's own overlap: a sphere object tested against the world, every contact counted.
struct SphereProbe {
    struct Count : btCollisionWorld::ContactResultCallback {
        int n = 0;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            ++n;
            return 0;
        }
    };
    btSphereShape sphere{3.0f};
    btCollisionObject object;
    SphereProbe() { object.setCollisionShape(&sphere); }
    int Contacts(btCollisionWorld& world, Vector3 centre) {
        object.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(centre)));
        Count cb;
        world.contactTest(&object, cb);
        return cb.n;
    }
};

void BM_OverlapSphereBullet(benchmark::State& state) {
    BareWorld& w = Bare();
    SphereProbe probe;
    int i = 0, n = 0;
    for (auto _ : state) {
        n += probe.Contacts(w.world, SphereCentre(i));
        ++i;
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations());
}

// The engine's overlap and Bullet's own timed in turns within one benchmark, so that the
// machine's load moving between two rows does not move the ratio (engine time over Bullet's).
void BM_OverlapSphereOverBullet(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Static();
    BareWorld& w = Bare();
    SphereProbe probe;
    Collider* buf[32];
    Clock::duration ours{}, theirs{};
    int i = 0, n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 64; ++k) n += Physics::OverlapSphere(SphereCentre(i + k), 3.0f, buf);
        const auto t1 = Clock::now();
        for (int k = 0; k < 64; ++k) n += probe.Contacts(w.world, SphereCentre(i + k));
        ours += t1 - t0;
        theirs += Clock::now() - t1;
        i += 64;
    }
    benchmark::DoNotOptimize(n);
    state.counters["ratio"] = double(ours.count()) / double(std::max<Clock::rep>(theirs.count(), 1));
}

// 100 dynamic boxes tumbling onto a floor among the static scene.
std::vector<Rigidbody*> BuildDynamic() {
    Static();
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 100; ++i) {
        auto* go = GameObject::Create("body");
        go->transform().SetPosition({float(i % 10) * 1.1f + 2.0f, 12.0f + float(i / 10) * 1.1f, 2.0f});
        go->AddComponent<BoxCollider>();
        bodies.push_back(go->AddComponent<Rigidbody>());
    }
    auto* floor = GameObject::Create("floor");
    floor->transform().SetPosition({100, -0.5f, 80});
    floor->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
    return bodies;
}

void BM_FixedStep100Bodies(benchmark::State& state) {
    Static();
    static std::vector<Rigidbody*> bodies = BuildDynamic();
    for (auto _ : state) Runtime::Get().Step(Time::fixedDeltaTime());
    benchmark::DoNotOptimize(bodies.data());
    state.SetItemsProcessed(state.iterations());
}

// The same bodies, floor and static shapes stepped by a bare Bullet world.
void BM_FixedStep100BodiesBullet(benchmark::State& state) {
    static BareWorld* w = [] {
        auto* world = new BareWorld(Static());
        world->AddBodies();
        return world;
    }();
    for (auto _ : state) w->world.stepSimulation(0.02f, 0, 0.02f);
    state.SetItemsProcessed(state.iterations());
}

// The same number of bodies integrated and tested pairwise against every collider's bounds.
void BM_FixedStep100BodiesBruteForceBounds(benchmark::State& state) {
    Scene& s = Static();
    std::vector<Bounds> bodies(100);
    std::vector<Vector3> vel(100);
    for (int i = 0; i < 100; ++i) bodies[i] = Bounds({float(i % 10) * 1.1f + 2.0f, 12.0f, 2.0f}, {1, 1, 1});
    int contacts = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            vel[i].y -= 9.81f * 0.02f;
            bodies[i].center += vel[i] * 0.02f;
            for (const Bounds& b : s.bounds)
                if (bodies[i].Intersects(b)) {
                    ++contacts;
                    vel[i] = Vector3::zero();
                }
            for (int j = i + 1; j < 100; ++j) contacts += bodies[i].Intersects(bodies[j]);
        }
    }
    benchmark::DoNotOptimize(contacts);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_RaycastClosest);
BENCHMARK(BM_RaycastClosestBullet);
BENCHMARK(BM_RaycastClosestBruteForceBounds);
BENCHMARK(BM_RaycastAll);
BENCHMARK(BM_RaycastAllBullet);
BENCHMARK(BM_RaycastAllBruteForceBounds);
BENCHMARK(BM_ShotClosest);
BENCHMARK(BM_ShotClosestBullet);
BENCHMARK(BM_OverlapSphere);
BENCHMARK(BM_OverlapSphereBullet);
BENCHMARK(BM_OverlapSphereBruteForceBounds);
BENCHMARK(BM_OverlapSphereOverBullet);
BENCHMARK(BM_FixedStep100Bodies);
BENCHMARK(BM_FixedStep100BodiesBullet);
BENCHMARK(BM_FixedStep100BodiesBruteForceBounds);

BENCHMARK_MAIN();
