#include "backend/login_driver.hpp"

#include <vector>

#include "backend/login_handler.hpp"
#include "backend/sign_in_providers.hpp"
#include "core/services/scene_loading_services.hpp"
#include "core/services/windows.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::backend {

void LoginAutoPlayer::Awake() {
    if (!gameObject().ParentObject()) engine::DontDestroyOnLoad(&gameObject());
}

void LoginAutoPlayer::Update() {
    // The root objects are searched for the login screen each frame; the list's storage is
    // reused (it holds nothing between frames).
    static std::vector<engine::GameObject*> roots;
    engine::AllRootObjects(roots);
    for (engine::GameObject* root : roots)
        if (LoginHandler* login = root->GetComponentInChildren<LoginHandler>(false)) {
            if (!login->isLocked) login->OnSignInClicked();
            break;
        }
    if (ISignInWindows* windows = SignInWindows()) {
        windows->Press(SignInWindowKind::TestingAgreement, {});
        windows->Press(SignInWindowKind::TermsAndAgreements, {});
        windows->Press(SignInWindowKind::Username, userName);
        // The guest button of the sign-in window, pressed once per window shown.
        if (engine::Component* signIn = windows->Shown(SignInWindowKind::Authentication);
            signIn && signInWindow_.get() != signIn) {
            signInWindow_ = engine::Ref<engine::Component>(signIn);
            if (engine::Component* old = guestSignIn_.get()) engine::Destroy(old);
            auto* guest = gameObject().AddComponent<GuestAuthentication>();
            guestSignIn_ = engine::Ref<engine::Component>(guest);
            guest->StartManualAuthenticating();
        }
        windows->Press(SignInWindowKind::ServerSelection, {});
    }

    if (!tutorialSearch_ && StormvaleNetwork::hasInstance()) {
        StormvaleNetwork* network = StormvaleNetwork::instance();
        if (network->lastSelectGamemode == MatchGameModeType::Tutorial) {
            tutorialSearch_ = true;
            engine::Debug::Log(kTutorialSearchLine);
        }
    }
    // Loaded means the loader is done too: until then the menu shares the screen with the
    // loader's base scene, which goes (with what was made in it) at the end of the load.
    ISceneLoader* loader = SceneLoader();
    if (!menu_ && engine::SceneManager::GetSceneByName("Menu") && !(loader && loader->loadingPackage())) {
        menu_ = true;
        engine::Debug::Log(kMenuLoadedLine);
    }
}

}  // namespace quelmark::backend
