#pragma once
// Finding sessions and talking to the master servers: the session list, queries at addresses, the
// unregistering of a hosted session, free datagrams to the masters and the network datagrams
// waiting on the bus. Each creates the session objects first when they do not exist.

#include "commands/protocol/appsession.h"

#include <cstdint>

namespace zq {

bool css_getSession(int32_t n, _APPSESSION& out);
int32_t css_getSessionCount();
void css_clearSessions();

// Asks the session at the address and port ("%d.%d.%d.%d:%d") for its record, three times.
void css_querySessionsAt(int32_t address, uint16_t port);
// Asks every address of the list ("host:port" entries separated by ';' or ','), three times.
void css_querySessionsAtList(const char* addressList);

// Asks every host of the list ("host:port" entries) for its own record directly (0xFA02), three
// times each: a host answers with its session, a master that hosts none stays silent.
void css_querySessionsDirectAtList(const char* addressList);

// Broadcasts a session query on every network adapter, three times each, to the game's configured
// UDP port: service 6, 0xFA02, the local IPv4 address, the bound port and the service marker.
void css_querySessionsLan();

// On a host: leaves the session service (6) at every address of the list.
void css_unregisterSession(const char* addressList);

// Sends the bytes as a master-service datagram (service 3, the bytes after the service id) to
// every address of the master address list. The number of datagrams sent.
int32_t css_sendToMaster(const char* masterAddresses, const uint8_t* data, int32_t length);

// Dispatches the oldest network datagram waiting on the bus; true when there was one.
bool css_dispatchOnePacket();

}  // namespace zq
