// The installed message-box service, with the headless one as default, and the rules of box types
// and answers.
#include "platform/msgbox/msgbox.h"

#include "platform/msgbox/headlessmsgbox.h"

#include <atomic>

namespace zq::platform {

namespace {

std::atomic<IMessageBoxService*> g_service{nullptr};

}  // namespace

int32_t firstButtonOf(uint32_t type)
{
    switch (type & kMbButtonsMask) {
    case kMbYesNo:
    case kMbYesNoCancel:
        return kIdYes;
    default:
        return kIdOk;
    }
}

bool isAnswerOf(uint32_t type, int32_t answer)
{
    switch (type & kMbButtonsMask) {
    case kMbOk:
        return answer == kIdOk;
    case kMbOkCancel:
        return answer == kIdOk || answer == kIdCancel;
    case kMbYesNoCancel:
        return answer == kIdYes || answer == kIdNo || answer == kIdCancel;
    case kMbYesNo:
        return answer == kIdYes || answer == kIdNo;
    default:
        return answer == kIdOk;
    }
}

IMessageBoxService& messageBoxService()
{
    if (IMessageBoxService* service = g_service.load())
        return *service;
    return headlessMessageBox();
}

HeadlessMessageBox& headlessMessageBox()
{
    // Never destroyed: boxes may still be shown while static objects are torn down.
    static HeadlessMessageBox* const headless = new HeadlessMessageBox;
    return *headless;
}

void setMessageBoxService(IMessageBoxService* service)
{
    g_service.store(service);
}

}  // namespace zq::platform
