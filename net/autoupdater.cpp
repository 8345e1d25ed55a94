// The start-up updater: the feed update, the update check, the question and the verified download.
#include "net/autoupdater.h"

#include "net/fileclient.h"
#include "net/httpurl.h"
#include "net/inet.h"
#include "net/servicepacket.h"
#include "net/udp.h"
#include "platform/files/userfolders.h"
#include "platform/network/signature.h"
#include "platform/process/process.h"
#include "platform/threads/lock.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zq {

namespace fs = std::filesystem;

namespace {

// The Linux path of a game path below the write root, its folders created; "" when refused.
std::string writeLinuxPath(const std::string& gamePath)
{
    // Callers test for the empty string before they use the result: removeQuietly ignores it and
    // fetchFeed refuses it.
    return platform::writePath(gamePath);
}

// The error_code overload does not throw, and a file that is already gone is no error, so cleanup
// paths can call this without knowing what was created.
void removeQuietly(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code error;
    fs::remove(path, error);
}

// Both separators count, since game paths use '\' and remote names may use '/':
// "feeds/tdb_feed.txt" gives "tdb_feed.txt". A path without a separator comes back whole.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// m_ui stays null here, so status texts only reach the log and askUser() declines each offer.
CAutoUpdater::CAutoUpdater() : m_udp(&_udp::getInstance()), m_bus(&_message::getInstance()) {}

CAutoUpdater::CAutoUpdater(_udp& udp, _message& bus, IUpdaterUi* ui, UpdaterSettings settings, UpdaterHooks hooks)
    : m_udp(&udp), m_bus(&bus), m_ui(ui), m_settings(std::move(settings)), m_hooks(std::move(hooks))
{
}

CAutoUpdater::~CAutoUpdater() = default;

void CAutoUpdater::showStatus(const std::string& text)
{
    dbgLog("[update] %s\n", text.c_str());
    if (m_ui)
        m_ui->status(text);
}

void CAutoUpdater::showProgress(int32_t percent)
{
    if (m_ui)
        m_ui->progress(percent);
}

// done() is tested before the clock, so a condition that already holds costs no round. The limit
// must be exceeded, not just reached, and is tested only between rounds, so a wait can overrun by
// about one round. After that done() gets a last chance.
bool CAutoUpdater::waitUntil(const std::function<bool()>& done, int32_t limitMs)
{
    const auto clock = m_hooks.clock ? m_hooks.clock : std::function<int32_t()>(&GetTimeMs);
    const int32_t start = clock();
    while (!done()) {
        if (clock() - start > limitMs)
            return done();
        // A set round hook replaces both the dispatching and the sleep, so it must deliver the
        // service packets itself if done() depends on them.
        if (m_hooks.round) {
            m_hooks.round();
        } else {
            while (m_bus->dispatchOne(ServicePacket::kMessageType)) {
            }
            platform::sleepMs(kUpdaterRoundMs);
        }
    }
    return true;
}

// A missing, unreadable or empty database yields 0, so a positive version from the master then
// counts as newer. std::atoi reads leading digits only: "12b" gives 12, "abc" gives 0.
int32_t CAutoUpdater::feedVersionOf(const char* path)
{
    CTextItemDb db;
    try {
        if (!CTextItemDb::parseTextFile(path, db))
            return 0;
    } catch (...) {
        return 0;
    }
    if (db.itemCount <= 0)
        return 0;
    const char* text = db.getString(0, 0, 0);
    return text ? std::atoi(text) : 0;
}

// The name is appended to the update folder, so it may hold no separator, and the ban on a leading
// dot also rules out "..".
bool CAutoUpdater::isSafeFileName(const std::string& name)
{
    if (name.empty() || name.size() > 128 || name[0] == '.')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

int32_t CAutoUpdater::updateFeeds()
{
    showProgress(-1);
    showStatus("Updating feeds...");
    const std::string feedPath = writeLinuxPath(kFeedGamePath);
    // A feed fetched earlier lies below the write root and takes precedence; without one the
    // version comes from the plain game path.
    const int32_t localVersion = feedVersionOf(fs::exists(feedPath) ? feedPath.c_str() : kFeedGamePath);
    if (!_inet::lookupsAllowed()) {
        dbgLog("[update] name lookups are off: feeds not updated\n");
        return 0;
    }
    CUSHMaster master(*m_udp, m_settings.masterServers.c_str(), m_bus);
    master.setLanguage(m_settings.language.c_str());
    master.requestFile();
    master.requestFile();
    // The request went out twice, but one description is enough to end the wait.
    if (!waitUntil([&] { return master.getFileEntry() != nullptr; }, kUpdaterWaitMs)) {
        dbgLog("[update] no master described the feed\n");
        return 0;
    }
    // Copied because fetchFeed keeps dispatching packets while master is still alive, and the
    // description must not change during the download.
    const MasterFileEntry entry = *master.getFileEntry();
    // With a local version of 7, a master version of 7 or 6 ends here and 8 starts the download.
    if (int32_t(entry.version) <= localVersion) {
        dbgLog("[update] feed version %d is current (master: %d)\n", int(localVersion), int(entry.version));
        return 1;
    }
    // The result is not passed on: 1 says that the masters answered, not that a new feed was
    // stored.
    fetchFeed(master, entry);
    return 1;
}

// Downloads to a ".part" file beside the target and renames it only after it has parsed, so each
// failure before the rename leaves the old feed in place.
bool CAutoUpdater::fetchFeed(CUSHMaster&, const MasterFileEntry& entry)
{
    // The feed only ever replaces "misc\tdb_feed.txt" below the write root.
    const std::string localGamePath = entry.localFolder + "\\" + fileNameOf(entry.remoteName);
    const std::string target = writeLinuxPath(localGamePath);
    // Comparing resolved paths ties the master's description to one file. Folder "misc" with
    // remote name "feeds/tdb_feed.txt" passes; another folder or file name is refused before
    // anything is requested.
    if (target.empty() || target != writeLinuxPath(kFeedGamePath)) {
        dbgLog("[update] feed description for '%s' ignored: not the feed file\n", localGamePath.c_str());
        return false;
    }
    const auto masters = _inet::parseAddressList(m_settings.masterServers.c_str());
    if (masters.empty() || masters.front().isNone())
        return false;
    const std::string temporary = target + ".part";
    CUSHFileClient client(*m_udp, masters.front(), *m_bus);
    client.setMaxDownload(kMaxFeedSize);
    const auto clock = m_hooks.clock ? m_hooks.clock : std::function<int32_t()>(&GetTimeMs);
    const auto round = [this] {
        if (m_hooks.round) {
            m_hooks.round();
            return;
        }
        while (m_bus->dispatchOne(ServicePacket::kMessageType)) {
        }
        platform::sleepMs(kUpdaterRoundMs);
    };
    if (!client.waitForJoin(clock, round)) {
        dbgLog("[update] the file service did not accept the join\n");
        return false;
    }
    const int32_t id = client.request(entry.remoteName.c_str(), temporary.c_str());
    if (id < 0)
        return false;
    const int32_t state = client.waitForRequest(uint32_t(id), 60000, clock, round);
    if (state != CUSHFileClient::STATE_DONE) {
        // Still in progress means that the 60 seconds ran out, so the request is cancelled before
        // its partial file is removed.
        if (state == CUSHFileClient::STATE_INPROGRESS)
            client.cancel(uint32_t(id));
        removeQuietly(temporary);
        dbgLog("[update] feed download ended in state %d\n", int(state));
        return false;
    }
    std::error_code error;
    const auto size = fs::file_size(temporary, error);
    CTextItemDb check;
    bool parses = false;
    // The size is tested first, so a missing or oversized file never reaches the parser.
    if (!error && int64_t(size) <= kMaxFeedSize) {
        try {
            parses = CTextItemDb::parseTextFile(temporary.c_str(), check) && check.itemCount > 0;
        } catch (...) {
            parses = false;
        }
    }
    if (!parses) {
        removeQuietly(temporary);
        dbgLog("[update] the downloaded feed is no text database: kept the old one\n");
        return false;
    }
    // The temporary file shares the target's folder, so this is a plain rename that replaces the
    // old feed in one step.
    fs::rename(temporary, target, error);
    if (error) {
        removeQuietly(temporary);
        return false;
    }
    dbgLog("[update] feed updated to version %d\n", int(entry.version));
    return true;
}

// Earlier results are cleared first, so a failed check leaves no old question or location behind
// for askUser() or download().
bool CAutoUpdater::checkForUpdates(const char* masterServers)
{
    showProgress(-1);
    showStatus("Checking for updates...");
    forgetOffer();
    m_question.clear();
    m_proceedLabel.clear();
    m_cancelLabel.clear();
    m_locations.clear();
    const std::string masters = masterServers ? masterServers : "";
    CUSHMaster master(*m_udp, masters.c_str(), m_bus);
    master.setLanguage(m_settings.language.c_str());
    master.setOfferSink(this);
    if (!_inet::lookupsAllowed()) {
        // The condition never holds, so this is a plain delay of about a second in which rounds
        // still run.
        waitUntil([] { return false; }, kUpdaterNoLookupWaitMs);
        return false;
    }
    const int16_t version = CUSHMaster::requestVersion(m_settings.forcedUpdate);
    master.requestUpdateInfo(masters.c_str(), version);
    master.requestUpdateInfo(masters.c_str(), version);
    waitUntil([&] { return master.answerState() != 0; }, kUpdaterWaitMs);
    // Silence until the limit (0) and a refusal (-1) are both treated as no update.
    if (master.answerState() != 1)
        return false;
    std::vector<std::string> parts;
    std::string part;
    for (char c : master.getAnswerText()) {
        // Commas separate as well as semicolons, so no field can contain either. "New
        // version;Yes;No;host/a.bin" gives the question, the two labels and one location.
        if (c == ',' || c == ';') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last field has no separator after it. This also puts one element into parts when the
    // text is empty, which makes parts[0] valid.
    parts.push_back(part);
    m_question = parts[0];
    m_proceedLabel = parts.size() > 1 ? parts[1] : "";
    m_cancelLabel = parts.size() > 2 ? parts[2] : "";
    for (size_t i = 3; i < parts.size(); ++i)
        m_locations.push_back(parts[i]);
    return true;
}

// Uses the texts that checkForUpdates() filled in, so that call has to come first. Without a user
// interface the answer is no.
bool CAutoUpdater::askUser()
{
    if (!m_ui)
        return false;
    return m_ui->ask(m_question, m_proceedLabel, m_cancelLabel);
}

// Streams the body to path and succeeds only when it is complete and within cap. A false result
// can leave a partial file behind, which the caller has to delete.
bool CAutoUpdater::fetch(const std::string& url, const std::string& path, int64_t cap, bool withProgress)
{
    _httpUrl http;
    const int32_t opened = http.open(url.c_str());
    if (opened != 0) {
        dbgLog("[update] %s could not be opened (%d)\n", url.c_str(), int(opened));
        if (withProgress)
            showStatus(std::string("An error occured while downloading: ") + std::to_string(opened) + "...");
        return false;
    }
    const int32_t length = http.getContentLength();
    // An announced length tightens the limit: with 500000 bytes announced, byte 500001 already
    // fails the transfer.
    if (length > 0 && length < cap)
        cap = length;
    // True only when the length exceeds the caller's own cap, as a smaller one has just become the
    // cap. 70 bytes announced for a 64-byte signature stop here, before a file is created.
    if (int64_t(length) > cap) {
        dbgLog("[update] %s announces %d bytes: more than allowed\n", url.c_str(), int(length));
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::vector<char> buffer(kUpdateReadSize);
    int64_t total = 0;
    bool ok = true;
    while (!http.isEndOfData() && !http.hasError()) {
        const int32_t n = http.read(buffer.data(), int32_t(buffer.size()));
        if (n <= 0)
            continue;
        total += n;
        // Counted before writing, so the file on disk never grows past the cap.
        if (total > cap || std::fwrite(buffer.data(), 1, size_t(n), file) != size_t(n)) {
            ok = false;
            break;
        }
        if (withProgress) {
            char text[64];
            if (length > 0) {
                std::snprintf(text, sizeof text, "%d / %d KB", int(total / 1024), int(length / 1024));
                // For example, 1536 of 4096 bytes shows "1 / 4 KB" and 37 percent, as both values
                // are cut down.
                showProgress(int32_t(double(total) / double(length) * 100.0));
            } else {
                // No announced length: the count alone, the bar stays.
                std::snprintf(text, sizeof text, "%d KB", int(total / 1024));
            }
            showStatus(text);
        }
    }
    // Buffered data may be written only on closing, so a full disk can first show up here.
    if (std::fclose(file) != 0)
        ok = false;
    if (http.hasError()) {
        ok = false;
        if (withProgress)
            showStatus(std::string("An error occured while downloading: ") + std::to_string(http.getErrorCode()) + "...");
    }
    // Catches a connection that ended early without reporting an error. Without an announced
    // length this test is skipped.
    if (length > 0 && total != length)
        ok = false;
    return ok;
}

bool CAutoUpdater::download()
{
    showStatus("");
    showProgress(0);
    if (m_locations.empty() || m_locations.front().empty()) {
        dbgLog("[update] the offer names no location\n");
        return false;
    }
    const std::string url = "https://" + m_locations.front();
    const size_t slash = url.find_last_of('/');
    const std::string name = url.substr(slash + 1);
    if (slash < 8 || !isSafeFileName(name)) {
        dbgLog("[update] offered file name refused\n");
        return false;
    }
    const std::string folder = m_settings.updateFolder.empty() ? platform::writeRoot() : m_settings.updateFolder;
    std::error_code error;
    // The result is not tested here: without the folder, fetch() cannot create its file and the
    // download fails there. The later rename sets error anew.
    fs::create_directories(folder, error);
    const std::string finalPath = (fs::path(folder) / name).string();
    const std::string partPath = finalPath + ".part";
    const std::string sigPath = finalPath + ".sig";
    // Shared exit for failures from the first transfer on. It may run before the files exist,
    // because removeQuietly accepts missing ones.
    const auto fail = [&](const char* why) {
        removeQuietly(partPath);
        removeQuietly(sigPath);
        dbgLog("[update] download of %s failed: %s\n", url.c_str(), why);
        return false;
    };
    if (!fetch(url, partPath, kMaxUpdateDownload, true))
        return fail("transfer");
    if (!fetch(url + ".sig", sigPath, int64_t(platform::kEd25519SignatureSize), false))
        return fail("no signature");
    std::ifstream sigIn(sigPath, std::ios::binary);
    std::vector<uint8_t> signature((std::istreambuf_iterator<char>(sigIn)), std::istreambuf_iterator<char>());
    sigIn.close();
    // Checked while the file still has its ".part" name, so this method gives the final name only
    // to a file whose signature matched.
    if (!platform::verifyEd25519File(partPath, signature, m_settings.publicKeyHex))
        return fail("the signature does not match the update key");
    fs::rename(partPath, finalPath, error);
    removeQuietly(sigPath);
    if (error)
        return fail("cannot rename");
    m_downloadPath = finalPath;
    dbgLog("[update] %s verified, opening it\n", finalPath.c_str());
    // The update has to be opened before the process ends, as std::exit does not return. The final
    // return is reached only with an endProcess hook that returns.
    platform::shellOpen(finalPath);
    platform::NamedLocks::process().shutdown();
    if (m_hooks.endProcess)
        m_hooks.endProcess(0);
    else
        std::exit(0);
    return true;
}

void CAutoUpdater::onUpdateOffer(const std::string& offer)
{
    m_offer = offer;
    m_offerState = 1;
}

// Only the state changes, so offer() can still hold an earlier text until forgetOffer() or the
// next offer.
void CAutoUpdater::onNoUpdate()
{
    m_offerState = -1;
}

void CAutoUpdater::forgetOffer()
{
    m_offer.clear();
    m_offerState = 0;
}

}  // namespace zq
