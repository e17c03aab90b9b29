/*
 * Fills the window with servers as their ping answers arrive, and picks a fast one automatically
 * until the player clicks a row. Show copies the list and sends the pings, OnPing adds rows, and a
 * click goes through OnClick to Choose. Indices count the full list, test entries included, so
 * they match what ChooseServer expects.
 */
#include "core/services/server_selection_window.hpp"

#include "engine/player_prefs.hpp"
#include "engine/services.hpp"

namespace quelmark {

namespace {
IServerSelectionSource* Source() {
    IServerSelectionSource* const* source = engine::FindService<ServerSelectionSourceService>();
    return source ? *source : nullptr;
}
}  // namespace

void ServerWindowObjects::OnClick() const {
    if (ServerSelectionWindow* w = window.get()) w->Choose(entryIndex);
}

void ServerSelectionWindow::Show(bool blocking) {
    WindowEntity::Show(blocking);
    rows_.clear();
    IServerSelectionSource* source = Source();
    entries_ = source ? source->ServerEntries() : std::vector<ServerListEntry>{};
    if (!source) engine::Debug::LogError("(ServerSelectionWindow) No server list is available");
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].isTest) continue;
        engine::Ref<ServerSelectionWindow> self(this);
        // The window may be gone when the answer comes.
        source->PingServer(entries_[i].address, [self, i](int32_t ms) {
            if (ServerSelectionWindow* w = self.get()) w->OnPing(i, ms);
        });
    }
}

void ServerSelectionWindow::OnPing(size_t entryIndex, int32_t ms) {
    // An answer can arrive after a later Show has loaded a shorter list.
    if (entryIndex >= entries_.size()) return;
    // With the defaults 1000 and 150, answers of 200, 120, 140 and 90 ms choose the 120 and then
    // the 90 entry; all four get rows. This choice does not write the preference.
    if (ms < lowestPing && ms <= minCheckPing) {
        lowestPing = ms;
        if (IServerSelectionSource* source = Source()) source->ChooseServer(entryIndex);
    }
    rows_.push_back({entryIndex, std::to_string(ms) + "ms - " + entries_[entryIndex].name,
                     engine::Ref<ServerSelectionWindow>(this)});
}

void ServerSelectionWindow::Choose(size_t entryIndex) {
    if (entryIndex >= entries_.size()) return;
    // Without a source the name is still saved and the window still closes.
    if (IServerSelectionSource* source = Source()) source->ChooseServer(entryIndex);
    engine::PlayerPrefs::SetString(kPreferenceKey, entries_[entryIndex].name);
    engine::PlayerPrefs::Save();
    Close();
}

bool ServerSelectionWindow::ClickRow(size_t i) {
    if (i >= rows_.size()) return false;
    rows_[i].OnClick();
    return true;
}

}  // namespace quelmark
