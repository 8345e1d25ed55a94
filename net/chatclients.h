#pragma once
// The chat clients and the chat service of the online services as the shell uses them: a map
// start tells the chat, the menu frame keeps them alive and service notices append to the chat
// text. Online chat is not part of this build yet: none exists unless one is installed.

#include <cstdint>
#include <string>

namespace zq {

class CUSHChatClient {
public:
    virtual ~CUSHChatClient() = default;
    virtual void sendName();
    virtual void update();

    uint8_t state = 0;
    // The text the chat window shows.
    std::string text;
};

class CUSHChatService {
public:
    virtual ~CUSHChatService() = default;
    virtual void update();
};

// The two chat clients and the chat service; null while none exists.
extern CUSHChatClient* g_chatClients[2];
extern CUSHChatService* g_chatService;

}  // namespace zq
