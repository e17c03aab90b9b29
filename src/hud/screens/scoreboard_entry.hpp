#pragma once
// ScoreboardEntry: one row of the match scoreboards (the overlay's panel and the pause menu's
// page) and of the after-match summary. Render writes the player's name, score, kills, deaths,
// assists and ping as rich text, each wrapped in a colour tag: yellow for the local player,
// white (or the given colour, for the name only) for the others. The name is escaped so it
// never acts as markup, the master client's name ends with " (M)", the score has four digits
// ("0120"), the ping three and "ms" ("046ms"); an absent or ill-typed property shows -1. The
// avatar and banner images take the sprites of the player's profile cosmetics.
// Another human player's row offers a friend request and a report (the local player's row
// hides both); a bot's row leaves both buttons as they are and unwired. A row whose player has
// left the match is reset (empty texts, no player) instead of acting for it.

#include <memory>
#include <string>

#include "core/services/scoreboard_services.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "net/protocol/lobby_records.hpp"

namespace quelmark {
class StormvaleNetwork;
}

namespace quelmark::hud {

// The network manager when one exists (never made here).
StormvaleNetwork* Net();
// Registers the rows' types with the reflection registry.
void RegisterScoreboardEntryTypes();

// The rich-text colour tag's texts of the rows.
inline constexpr const char* kLocalRowColour = "yellow";
inline constexpr const char* kOtherRowColour = "white";

// "<color=\"" + colour + "\">" + value + closing.
std::string ColourTagged(const std::string& colour, const std::string& value, const char* closing = "</color>");
// The value with at least that many digits, the sign before them (-1 with four: "-0001").
std::string MinimumDigits(long long value, int digits);
// The ping's text: rounded to a whole number, at least three digits, then "ms" ("046ms").
std::string PingDigits(float ping);
// The score's text: at least four digits ("0120"; -1 shows "-0001").
std::string ScoreDigits(int32_t score);
// Whether the player is still one of the current match's players (or, without a match, of the
// last match result's).
bool PlayerStillListed(const MatchPlayer& player);
// A player's int custom property ("Score", "Kills", ...) or float ("Ping"): absent reads as
// absent; a value of another type reads as absent too, with one warning per key and player.
int32_t ReadIntProperty(const MatchPlayer& player, const char* key, int32_t absent = -1);
float ReadFloatProperty(const MatchPlayer& player, const char* key, float absent = -1.0f);
bool ReadBoolProperty(const MatchPlayer& player, const char* key, bool absent = false);

class ScoreboardEntry : public IScoreboardEntry {
public:
    // Word keys of the friend request's question and waiting text, and of the report's title
    // and waiting text.
    static constexpr int32_t kFriendRequestKey = 344;
    static constexpr int32_t kFriendRequestWaitingKey = 345;
    static constexpr int32_t kReportTitleKey = 342;
    static constexpr int32_t kReportWaitingKey = 343;
    static constexpr const char* kFriendRequestFunction = "SendFriendRequest";
    static constexpr const char* kFriendAddedLine = "Added frend";

    engine::Ref<engine::Image> avatarImage;
    engine::Ref<engine::Image> backgroundImage;
    engine::Ref<engine::Text> username;
    engine::Ref<engine::Text> score;  // optional
    engine::Ref<engine::Text> kills;
    engine::Ref<engine::Text> deaths;
    engine::Ref<engine::Text> assists;
    engine::Ref<engine::Text> ping;
    engine::Ref<engine::Button> addFriendButton;  // optional
    engine::Ref<engine::Button> reportButton;     // optional

    // Fills the row (see above); no player resets it.
    void Render(const MatchPlayerPtr& matchPlayer, const std::string& color) override;
    MatchPlayerPtr shownPlayer() const override { return associatedPlayer.lock(); }
    // Asks whether to send the player a friend request; confirming runs the backend's
    // "SendFriendRequest" with the player's id behind the waiting window.
    virtual void OnAddFriend();
    // Asks for a comment on the player; confirming sends the backend's player report behind
    // the waiting window, closed on the answer.
    virtual void OnReportPlayer();
    // Empty texts, no player, no click actions.
    void ResetRow();
    void OnDisable() override;
    const char* typeName() const override { return "ScoreboardEntry"; }

    // The player the row shows (not kept alive by the row).
    std::weak_ptr<MatchPlayer> associatedPlayer;
    // Rows rendered so far, and the colour argument of the last render (tests).
    int renders() const { return renders_; }
    const std::string& renderedColour() const { return renderedColour_; }

protected:
    // The row's player when it is still in the match; otherwise the row is reset and none.
    MatchPlayerPtr ListedPlayerOrReset();

private:
    void WireButton(engine::Button* button, bool local, bool wire, void (ScoreboardEntry::*action)());
    void UnwireButtons();
    int renders_ = 0;
    std::string renderedColour_;
    std::string composed_;
    bool buttonsWired_ = false;
};

// The rows of the close-quarters and free-for-all scoreboards (the same row).
class ScoreboardEntryCQB : public ScoreboardEntry {
public:
    const char* typeName() const override { return "ScoreboardEntryCQB"; }
};
class ScoreboardEntryFFA : public ScoreboardEntry {
public:
    const char* typeName() const override { return "ScoreboardEntryFFA"; }
};

}  // namespace quelmark::hud
