// zq_master: the master server of the online services on one UDP port.
//
//   zq_master [-port:<n>] [-versions:<file.idb> | -noversions] [-files:<folder> [-filetransfers:<n>]] [-for:<seconds>]
//
// It answers update requests (service 3) from a version table that the item-database writer made
// from a readable source (by default "masterversions.idb" beside the program; -noversions answers
// none), keeps server 6 of the session list open for hosts to register at and relays queries to
// them, runs the lobby chat (service 128) and, with -files:, the file service (service 7) over the
// folder (names outside it are refused). The default port is 27960; port 0 binds a free one.
// The first line on standard output is "zq_master: port <n>"; the service log follows.
// It ends on SIGINT or SIGTERM, or after -for: seconds. Exit code 0 after a clean end, 1 when the
// table cannot be read, the files folder is no folder or the port cannot be bound.

#include "net/fileservice.h"
#include "net/masterclient.h"
#include "net/udp.h"
#include "platform/files/files.h"
#include "platform/threads/thread.h"
#include "tools/master/masternode.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int)
{
    g_stop = true;
}

void printLog(const char* text)
{
    std::fputs(text, stdout);
}

bool startsWith(const char* arg, const char* prefix, const char*& value)
{
    const size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0)
        return false;
    value = arg + n;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace zq;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    long port = kMasterPort;
    std::string versions = platform::executableDirectory() + "/masterversions.idb";
    bool withTable = true;
    long seconds = 0;
    std::string files;
    long transfers = long(CUSHFileService::kDefaultTransfersPerClient);
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        char* end = nullptr;
        if (startsWith(argv[i], "-port:", value)) {
            port = std::strtol(value, &end, 10);
            if (*value == 0 || *end != 0 || port < 0 || port > 65535) {
                std::fprintf(stderr, "zq_master: bad port '%s'\n", value);
                return 1;
            }
        } else if (startsWith(argv[i], "-versions:", value)) {
            versions = value;
        } else if (startsWith(argv[i], "-files:", value)) {
            files = value;
        } else if (startsWith(argv[i], "-filetransfers:", value)) {
            transfers = std::strtol(value, &end, 10);
            if (*value == 0 || *end != 0 || transfers < 1 || transfers > 1024) {
                std::fprintf(stderr, "zq_master: bad number of file transfers '%s' (1 to 1024)\n", value);
                return 1;
            }
        } else if (std::strcmp(argv[i], "-noversions") == 0) {
            withTable = false;
        } else if (startsWith(argv[i], "-for:", value)) {
            seconds = std::strtol(value, &end, 10);
        } else {
            std::fprintf(stderr, "usage: zq_master [-port:<n>] [-versions:<file.idb> | -noversions] [-files:<folder> [-filetransfers:<n>]] [-for:<seconds>]\n");
            return 1;
        }
    }

    std::unique_ptr<CItemDb> table;
    if (withTable) {
        std::string error;
        table = CMasterNode::readVersionTable(versions.c_str(), error);
        if (!table) {
            std::fprintf(stderr, "zq_master: version table '%s': %s\n", versions.c_str(), error.c_str());
            return 1;
        }
    }

    std::error_code error;
    if (!files.empty() && !std::filesystem::is_directory(files, error)) {
        std::fprintf(stderr, "zq_master: files folder '%s' is no folder\n", files.c_str());
        return 1;
    }

    setLogOutputHook(&printLog);
    setSeverityLogHook(&printLog);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    _message& bus = _message::getInstance();
    _udp layer;
    const int started = layer.start(uint16_t(port));
    if (started == _udp::START_FAILED || (started == _udp::START_OTHERPORT && port != 0)) {
        std::fprintf(stderr, "zq_master: cannot bind UDP port %ld\n", port);
        return 1;
    }
    {
        CMasterNode node(layer, bus, std::move(table), files);
        std::printf("zq_master: port %d\n", int(layer.getLocalPort()));
        if (CUSHFileService* service = node.fileService()) {
            service->setTransfersPerClient(size_t(transfers));
            std::printf("zq_master: serving the files of '%s' (at most %ld transfers per client)\n", files.c_str(),
                        transfers);
        }
        const int32_t start = GetTimeMs();
        int32_t last = start;
        while (!g_stop && (seconds <= 0 || GetTimeMs() - start < int32_t(seconds * 1000))) {
            const int32_t now = GetTimeMs();
            node.frame(now - last);
            last = now;
            platform::sleepMs(2);
        }
        node.frame(0);
    }
    layer.shutdown();
    std::printf("zq_master: stopped\n");
    return 0;
}
