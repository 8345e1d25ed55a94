#pragma once
// The network role of this machine and the life cycle of a session: create, join, send and quit.

#include <cstdint>

namespace zq {

class _udp;
class _message;
class CUSHBrimel;
class CUSHAppSessions;

bool css_isNetGame();
bool css_isHost();
bool css_isClient();
// Whether this machine is the authority of the game state: hosting a session, or in no session.
bool css_isAuthority();

// The UDP layer and the bus the session objects use (null: the program's own); tests give theirs.
// Takes effect for the objects css_init creates next.
void css_useTransport(_udp* layer, _message* bus);

// Ends any session and creates the session objects.
void css_init();
bool css_isInitialised();
// The session objects, or null before css_init.
CUSHBrimel* css_connection();
CUSHAppSessions* css_sessionList();
// The bus the session objects listen on.
_message& css_bus();

// Ends any session, then hosts one with the given name: the game server opens, slot 0 becomes the
// local player's (used, address 0, port 0), every other slot is free. The master address list
// names where the session is announced (none: null or empty).
bool css_createSession(const char* name, const char* masterAddresses);

// Ends any session, then joins the game server at the address and port as a client; the local
// player's slot is -1 until the host assigns one.
bool css_joinSession(int32_t address, uint16_t port);

// On a host, to every client (type 0xE830); on a client, to the host (type 0xE030). False without a
// session role: nothing is sent.
bool css_send(const uint8_t* data, int32_t length);

// On a client, true while the connection to the game server at the address is joined.
bool css_isConnected(int32_t address);

// Leaves the session: the player slots reset, the session connection closed and deleted, both
// write buffers and the receive queue emptied, every role flag, quit-on-empty and the initialised
// flag cleared, the execution sync flag cleared, the received object map reset.
void css_quit();

}  // namespace zq
