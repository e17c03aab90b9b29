#pragma once
// The game-server request tags the lobby requests and the pause handling send (custom-room
// edits, match chat, leaving, pause and resynchronisation). The game-server protocol defines
// the full tag set; these values are the same.

#include <cstdint>

namespace quelmark::GameRequest {

inline constexpr uint16_t SendMatchChatMessage = 6;
inline constexpr uint16_t LeaveMatch = 22;
inline constexpr uint16_t PlayerPausedUpdate = 29;
inline constexpr uint16_t EditMapName = 31;
inline constexpr uint16_t EditGamemode = 32;
inline constexpr uint16_t EditGamemodePlugin = 33;
inline constexpr uint16_t EditGamemodeData = 34;
inline constexpr uint16_t ConfirmCustomMatch = 35;
inline constexpr uint16_t LeaveCustomMatch = 36;
inline constexpr uint16_t ChangeTeamCustomMatch = 37;
inline constexpr uint16_t KickFromCustomMatch = 38;
inline constexpr uint16_t ResyncMatchObjects = 39;

}  // namespace quelmark::GameRequest
