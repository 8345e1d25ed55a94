#pragma once
// Steps that the menu frame and the in-game frame share.

namespace zq {

// Of several queued display switches of one kind (window mode, engine start) only the newest
// stays queued.
void CollapseDisplayCommands();
// The chat clients and the chat service, each when it exists.
void UpdateChatClients();

}  // namespace zq
