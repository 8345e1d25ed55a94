// The download test routine: fetches a file over HTTPS with the download client, checks its
// detached Ed25519 signature as the start-up updater checks its downloads, and only then starts it.

#include "tools/devtests/devtests.h"

#include "net/autoupdater.h"
#include "net/httpurl.h"
#include "platform/network/signature.h"
#include "platform/process/process.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace zq::devtests {

namespace {

namespace fs = std::filesystem;

// The file is fetched under a ".part" name and gets its final name only after its signature has
// been verified, so a refused transfer is never started. fetch() streams one URL into a file under
// a byte cap and serves both the file and its signature. On a refusal runDownload() clears the
// temporary files through removeQuietly(), which drops errors because either file may not exist
// yet.
void removeQuietly(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
}

// The body of the URL into the file, at most cap bytes; false on any failure.
bool fetch(Context& context, const std::string& url, const fs::path& path, int64_t cap)
{
    _httpUrl http;
    const int32_t opened = http.open(url.c_str());
    if (opened != 0) {
        context.out << "download: " << url << " could not be opened (" << opened << ")\n";
        return false;
    }
    const int32_t length = http.getContentLength();
    // This only saves a useless transfer. A server can send more than it announces, so the count
    // in the loop below is what enforces the cap.
    if (int64_t(length) > cap) {
        context.out << "download: " << url << " announces " << length << " bytes: more than allowed\n";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    std::vector<char> buffer(static_cast<size_t>(kUpdateReadSize));
    int64_t total = 0;
    while (!http.isEndOfData() && !http.hasError()) {
        const int32_t n = http.read(buffer.data(), int32_t(buffer.size()));
        // An empty read is not taken as the end; isEndOfData() or hasError() decides that.
        if (n <= 0)
            continue;
        total += n;
        // Checked before the write, so the file itself never grows beyond the cap.
        if (total > cap) {
            context.out << "download: " << url << " sends more than allowed\n";
            return false;
        }
        out.write(buffer.data(), n);
    }
    // Closing flushes the buffer, so a write that fails only now still shows in the stream state
    // tested next.
    out.close();
    if (http.hasError() || !out) {
        context.out << "download: " << url << " broke off (" << http.getErrorCode() << ")\n";
        return false;
    }
    context.out << "download: " << total << " bytes from " << url << "\n";
    return true;
}

}  // namespace

int32_t runDownload(Context& context)
{
    if (!context.caFile.empty())
        _httpUrl::setExtraCaFile(context.caFile);
    // As the updater: HTTPS only, a plain file name, the signature at URL + ".sig".
    const std::string& url = context.url;
    const size_t slash = url.find_last_of('/');
    const std::string name = slash == std::string::npos ? std::string() : url.substr(slash + 1);
    if (url.rfind("https://", 0) != 0 || slash < 8 || !CAutoUpdater::isSafeFileName(name)) {
        context.out << "download: give -url:https://<host>/<file> (a plain file name)\n";
        return 1;
    }
    std::error_code error;
    fs::create_directories(context.outFolder, error);
    const fs::path finalPath = fs::path(context.outFolder) / name;
    const fs::path partPath = finalPath.string() + ".part";
    const fs::path sigPath = finalPath.string() + ".sig";
    const auto fail = [&](const char* why) {
        removeQuietly(partPath);
        removeQuietly(sigPath);
        context.out << "download: " << url << " refused: " << why << "\n";
        return 1;
    };
    if (!fetch(context, url, partPath, kMaxUpdateDownload))
        return fail("transfer");
    if (!fetch(context, url + ".sig", sigPath, int64_t(platform::kEd25519SignatureSize)))
        return fail("no signature");
    std::ifstream sigIn(sigPath, std::ios::binary);
    const std::vector<uint8_t> signature((std::istreambuf_iterator<char>(sigIn)), std::istreambuf_iterator<char>());
    // Closed before the file is removed, as Windows does not delete a file that is held open this
    // way.
    sigIn.close();
    if (!platform::verifyEd25519File(partPath.string(), signature, context.publicKeyHex))
        return fail("the signature does not match the key");
    fs::rename(partPath, finalPath, error);
    // removeQuietly() has an error code of its own, so the result of the rename is still in error
    // for the test below.
    removeQuietly(sigPath);
    if (error)
        return fail("cannot rename");
    context.out << "download: " << finalPath.string() << " verified, starting it\n";
    // A file written through a stream has no execute permission on POSIX systems; add leaves its
    // other permissions as they are.
    fs::permissions(finalPath, fs::perms::owner_exec, fs::perm_options::add, error);
    if (platform::runProcess({fs::absolute(finalPath).string()}, true) == 0) {
        context.out << "download: " << finalPath.string() << " could not be started\n";
        return 1;
    }
    return 0;
}

}  // namespace zq::devtests
