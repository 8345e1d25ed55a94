// The developers' test routines: the MD5 digests and the quadratic roots they print, the bit set,
// lock and error-log routines, and zq_devtests itself running every listed routine headless on
// the sample game folder, each drawing one writing its last frame as a picture with something on it;
// the interface routine stepped by given keys, the cursor routine's formats, and the updater routine
// against a master process and an HTTPS server on loopback.
#include "net/tests/httpserver.h"
#include "platform/tests/tempfolder.h"
#include "platform/tests/scopedenv.h"
#include "tools/devtests/devtests.h"
#include "tools/itemdbsource.h"
#include "tools/tests/masterprocess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Checks the developer routines in two ways. The first tests call a routine in this process with a
// Context that prints into a string, and compare the lines. The later ones start the built tool
// through runTool, which waits for its end, and then judge the exit code, the output and the files
// left behind, pictures by pixelsApartFromBackground. SignedToolServer provides the signed
// download for those that fetch something. The environment declared here is passed on to the
// started tool, which is how a test's change of PATH reaches it.
extern char** environ;

namespace zq {
namespace {

namespace fs = std::filesystem;

// A final newline adds no empty entry and an empty text gives an empty list, so the size is the
// number of lines printed.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Each expected line holds the quoted input as well as its digest, so the comparison also fixes
// the order and the layout of the output.
TEST(DevTests, Md5PrintsTheDigestsOfTheStandardsTestSuite)
{
    // RFC 1321, appendix A.5.
    const std::vector<std::string> expected = {
        "\"\" -> d41d8cd98f00b204e9800998ecf8427e",
        "\"a\" -> 0cc175b9c0f1b6a831c399e269772661",
        "\"abc\" -> 900150983cd24fb0d6963f7d28e17f72",
        "\"message digest\" -> f96b697d7cb7938d525a2f31aaf161d0",
        "\"abcdefghijklmnopqrstuvwxyz\" -> c3fcd3d76192e4007dfb496cca67e13b",
        "\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789\" -> d174ab98d277d9f5a5611c2c9f419d9f",
        "\"12345678901234567890123456789012345678901234567890123456789012345678901234567890\" -> "
        "57edf4a22be3c955ac49da2e2107b67a",
    };
    std::ostringstream out;
    devtests::Context context{out};
    EXPECT_EQ(devtests::runMd5(context), 0);
    EXPECT_EQ(lines(out.str()), expected);
}

// The expected roots come from the formula and not from printed text. For a = 1.5 and b = -13.5 it
// gives -0.75 +- sqrt(0.5625 + 13.5) = -0.75 +- 3.75, that is 3 and -4.5, the larger root first.
TEST(DevTests, QuadraticPrintsTheRootsOfItsFiveCases)
{
    std::ostringstream out;
    devtests::Context context{out};
    EXPECT_EQ(devtests::runQuadratic(context), 0);
    const std::vector<std::string> printed = lines(out.str());
    // x^2 + a x + b = 0: the roots -a/2 +- sqrt(a^2/4 - b).
    const double cases[][4] = {{4, -6, -2 + std::sqrt(10.0), -2 - std::sqrt(10.0)},
                               {4, -5, 1, -5},
                               {4, -4, -2 + std::sqrt(8.0), -2 - std::sqrt(8.0)},
                               {4, 0, 0, -4},
                               {1.5, -13.5, 3, -4.5}};
    ASSERT_EQ(printed.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        double a = 0, b = 0, r1 = 0, r2 = 0;
        // Four conversions mean that both coefficients and both roots were read; the assertion
        // stops the test before unset values are compared.
        ASSERT_EQ(std::sscanf(printed[i].c_str(), "x^2 + %lf x + %lf = 0: x1 = %lf, x2 = %lf", &a, &b, &r1, &r2), 4)
            << printed[i];
        EXPECT_DOUBLE_EQ(a, cases[i][0]);
        EXPECT_DOUBLE_EQ(b, cases[i][1]);
        // The roots pass through decimal text and may be rounded there, hence the tolerance; the
        // coefficients are short decimals that read back exactly.
        EXPECT_NEAR(r1, cases[i][2], 1e-4) << printed[i];
        EXPECT_NEAR(r2, cases[i][3], 1e-4) << printed[i];
    }
}

// The first 80 characters of a row show the bits, '*' for set and '.' for clear; whatever follows
// them is not compared.
TEST(DevTests, BitSetRowsShowRangesClampedToTheSet)
{
    std::ostringstream out;
    devtests::Context context{out};
    EXPECT_EQ(devtests::runBitSet(context), 0);
    const std::vector<std::string> printed = lines(out.str());
    ASSERT_EQ(printed.size(), 8u);
    EXPECT_EQ(printed[0].substr(0, 80), std::string(80, '.'));
    // Columns 70 to 79 are the last ten bits of the set.
    EXPECT_EQ(printed[2].substr(70, 10), std::string(10, '*')) << "a range past the end is cut at bit 79";
    EXPECT_EQ(printed[3].substr(0, 3), "**.") << "a range from below 0 starts at bit 0";
    // This row and the next are compared with the row printed before them, so an operation without
    // effect has to repeat its predecessor.
    EXPECT_EQ(printed[6].substr(0, 80), printed[5].substr(0, 80)) << "a range wholly beyond changes nothing";
    EXPECT_EQ(printed[7].substr(0, 80), printed[6].substr(0, 80)) << "a reversed range changes nothing";
}

TEST(DevTests, PathSectorsLabelOnlyCellsThatReachAPortal)
{
    std::ostringstream out;
    devtests::Context context{out};
    EXPECT_EQ(devtests::runPathSectors(context), 0);
    const std::vector<std::string> printed = lines(out.str());
    // One summary line, 19 rows of the map and three closing lines. Map row y is therefore
    // printed[1 + y], and the first closing line is printed[20].
    ASSERT_EQ(printed.size(), 1u + 19u + 3u) << out.str();
    // The wall's gap joins west and east into one region; the closed box's inside reaches no portal.
    EXPECT_EQ(printed[0].rfind("regions: 1,", 0), 0u) << printed[0];
    EXPECT_EQ(printed[1], std::string(19, '#')) << "the outer ring is closed";
    EXPECT_EQ(printed[1 + 7], "#11111111111111111#") << "the gap in the wall";
    // Row 13 cuts through the closed box: the cells labelled 1 belong to the region, and the ones
    // inside carry a different mark.
    EXPECT_EQ(printed[1 + 13], "#1111111111a...a11#");
    EXPECT_EQ(printed[20], "spiral 1 from (8, 4): free cell (7, 4), region 1");
}

TEST(DevTests, LockHoldersPrintTheirLinesTogether)
{
    std::ostringstream out;
    devtests::Context context{out};
    context.pauseMs = 1;
    EXPECT_EQ(devtests::runLocks(context), 0) << out.str();
    const std::vector<std::string> printed = lines(out.str());
    // 17 lines of the three holders, then one line with the verdict on the lock.
    ASSERT_EQ(printed.size(), 18u) << out.str();
    // Each holder's lines in order and next to each other.
    std::vector<std::string> runs;
    // Collapses neighbouring lines of one holder into a single entry. If holders interleaved, a
    // prefix would come back: aaa_, test, aaa_ makes three entries from two holders, and the
    // comparison below fails.
    for (size_t i = 0; i < 17; ++i) {
        // The last character numbers the line within its holder; without it the lines of one
        // holder are equal.
        const std::string prefix = printed[i].substr(0, printed[i].size() - 1);
        if (runs.empty() || runs.back() != prefix)
            runs.push_back(prefix);
    }
    // Which holder gets the lock first is up to the scheduler, so the order of the runs is not
    // part of the check.
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<std::string>{"aaa_", "test", "test2_"}));
    EXPECT_EQ(printed[17], "lock 1: re-entrant and exclusive");
}

TEST(DevTests, ErrorLogLinesOfThreadsStayWhole)
{
    std::ostringstream out;
    devtests::Context context{out};
    EXPECT_EQ(devtests::runErrorLog(context), 0) << out.str();
    const std::vector<std::string> printed = lines(out.str());
    // 20 logged lines and a closing one.
    ASSERT_EQ(printed.size(), 21u);
    int32_t mainLines = 0;
    for (size_t i = 0; i < 20; ++i) {
        // Lines of the main thread must come in their own order, numbered from 0, while those of
        // the other threads may fall anywhere between them. A line torn by another thread would
        // match neither form.
        EXPECT_TRUE(printed[i] == "[E] Hallo error in main " + std::to_string(mainLines) ||
                    printed[i].rfind("[E] hallo, error in thread ", 0) == 0)
            << printed[i];
        // Adds 1 for a main line. The capital H tells it from a thread's line, and the count is
        // the number expected next.
        mainLines += printed[i].rfind("[E] Hallo", 0) == 0;
    }
    // Five of the 20 are from main, which leaves 15 for the threads.
    EXPECT_EQ(mainLines, 5);
    EXPECT_EQ(printed[20], "last errors kept per thread");
}

// An Ed25519 key pair of the test's own, signing what the download routine fetches.
class SigningKey {
public:
    SigningKey()
    {
        // Every object gets a fresh key, so a signature made by one does not verify under
        // another's public key.
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        // m_key has to be null here: keygen then allocates the key, and the destructor frees it.
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    // The class owns a raw pointer; a copy would free the same key twice.
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    std::string publicHex() const
    {
        // A raw Ed25519 public key is 32 bytes, which makes 64 hex digits.
        uint8_t raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key, raw, &size);
        static const char* digits = "0123456789abcdef";
        std::string hex;
        // High half first: the byte 0x5a becomes "5a".
        for (uint8_t b : raw)
            hex += std::string{digits[b >> 4], digits[b & 15]};
        return hex;
    }
    std::string sign(const std::string& data) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // No digest is named because Ed25519 does its own hashing. For the same reason the data is
        // signed in one call and not fed in pieces.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        // An Ed25519 signature has 64 bytes. The size passed along tells the call how much room
        // there is.
        std::string signature(64, '\0');
        size_t size = signature.size();
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(ctx);
        return signature;
    }

private:
    EVP_PKEY* m_key = nullptr;
};

// An HTTPS server on 127.0.0.1 offering "/tool.sh" (a script that leaves "started.txt" beside
// itself) with a signature of the key over the served body.
struct SignedToolServer {
    // The served body and the signed one are given apart, so that a test can offer a file that
    // does not match its signature. The signature is made once, while the server is built, and the
    // handler keeps copies of both texts.
    SignedToolServer(const std::string& folder, const std::string& served, const std::string& signedBody)
        : caFile((fs::path(folder) / "ca.pem").string()),
          server(
              [served, signature = key.sign(signedBody)](const test::HttpRequest& r) {
                  if (r.target == "/tool.sh")
                      return test::HttpResponse(200, served);
                  if (r.target == "/tool.sh.sig")
                      return test::HttpResponse(200, signature);
                  // Requests for other paths get 404.
                  return test::HttpResponse(404);
              },
              &certificates)
    {
        // Written before the constructor returns, so the tool finds the CA file named in
        // arguments().
        certificates.writeCaPem(caFile);
    }
    std::vector<std::string> arguments() const
    {
        // What the tool needs to fetch and check the file: its URL, the public key in hex and the
        // CA that vouches for the server's certificate.
        return {"-url:" + server.base() + "/tool.sh", "-key:" + key.publicHex(), "-ca:" + caFile};
    }

    // The order of the members counts: they are built from the top down, and the server's
    // initialiser signs with key and takes the address of certificates. On destruction the server
    // goes first, while both still exist.
    SigningKey key;
    test::TestCertificates certificates;
    std::string caFile;
    test::TestHttpServer server;
};

// The file it leaves shows that the script really ran, and, being placed by $0 and not by the
// working folder, where the downloaded copy lay.
const char kToolScript[] = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n";

// zq_devtests run in a folder with its standard output and error in a file.
struct ToolRun {
    // -1 stays when the tool could not be started, and is also the result when a signal ended it.
    int exitCode = -1;
    std::string output;
};

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& folder, const fs::path& outputFile)
{
    // A copy, because argv needs pointers to writable characters.
    std::vector<std::string> args = arguments;
    // The program's path goes in before the pointers are taken, since inserting moves the strings.
    args.insert(args.begin(), ZQ_DEVTESTS);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added. It changes folder first, so
    // a relative outputFile would be looked up below that folder; callers give full paths.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open, so that standard error joins the file and not the test's own output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ToolRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Waits without a time limit. The output is complete when it is read below.
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outputFile);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

// The pixels of a JPEG file that differ clearly from its top-left pixel; -1 when it cannot be read.
int64_t pixelsApartFromBackground(const fs::path& file, int32_t& width, int32_t& height)
{
    // When the file cannot be opened, width and height keep their values, so callers set them to 0
    // beforehand.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return -1;
    jpeg_decompress_struct d{};
    jpeg_error_mgr error{};
    d.err = jpeg_std_error(&error);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    width = int32_t(d.output_width);
    height = int32_t(d.output_height);
    // Room for one decoded line: 640 pixels of 3 components take 1920 bytes.
    std::vector<uint8_t> row(size_t(width) * d.output_components);
    int64_t apart = 0;
    int32_t background[3] = {-1, -1, -1};
    // Reading a line advances output_scanline, which is what ends the loop; jpeg_finish_decompress
    // needs all lines read.
    while (d.output_scanline < d.output_height) {
        uint8_t* rows[1] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &row[size_t(x) * d.output_components];
            // -1 is no byte value and marks the background as not yet taken; the first pixel of
            // the first line sets it.
            if (background[0] < 0)
                for (int c = 0; c < 3; ++c)
                    background[c] = p[c];
            int32_t distance = 0;
            for (int c = 0; c < 3; ++c)
                distance += std::abs(int32_t(p[c]) - background[c]);
            // The differences of the three channels are summed, so small changes from JPEG
            // compression do not count: 8 in each channel makes 24 and is ignored, 9, 8 and 8 make
            // 25 and count.
            apart += distance > 24;
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return apart;
}

TEST(DevTests, EveryListedRoutineRunsHeadlessOnTheSampleFolder)
{
    platform::test::TempFolder temp;
    // The level the aim routine runs writes its logs below the user's folders.
    platform::test::TestUserFolders userFolders(temp.path());
    const fs::path out = fs::path(temp.path()) / "frames";
    const std::string sample = ZQ_BINARY_DIR "/data";
    ASSERT_TRUE(fs::exists(fs::path(sample) / "Brimel.ini")) << "the sample game folder (built with the tests)";

    // The tool's own list decides what is run below, so a new routine is covered without a change
    // here.
    const ToolRun list = runTool({"list"}, sample, fs::path(temp.path()) / "list.txt");
    ASSERT_EQ(list.exitCode, 0) << list.output;
    // "  <name>[ (draws)][ (interactive)]: <what>" under "routines:", then the left-out ones.
    struct Listed {
        std::string name;
        bool draws;
        bool server;
    };
    std::vector<Listed> listed;
    bool inRoutines = false;
    int32_t leftOut = 0;
    size_t interactive = 0;
    for (const std::string& line : lines(list.output)) {
        // The two headings switch the section and are not entries themselves.
        if (line == "routines:" || line == "left out:") {
            inRoutines = line == "routines:";
            continue;
        }
        // The first ": " ends the name and its marks; anything after it is free text.
        const size_t colon = line.find(": ");
        ASSERT_TRUE(line.rfind("  ", 0) == 0 && colon != std::string::npos) << line;
        if (!inRoutines) {
            EXPECT_GT(line.size(), colon + 2) << "a left-out routine names its reason: " << line;
            ++leftOut;
            continue;
        }
        // Cuts the indent and the description: "  x (draws): y" has its colon at 11, and 9
        // characters from position 2 give "x (draws)". The name is what stands before the first
        // space.
        const std::string head = line.substr(2, colon - 2);
        // Routines that wait for the terminal have tests of their own with their answers given.
        if (head.find("(interactive)") != std::string::npos) {
            ++interactive;
            continue;
        }
        listed.push_back({head.substr(0, head.find(' ')), head.find("(draws)") != std::string::npos,
                          head.find("(server)") != std::string::npos});
    }
    // The printed list has to match the table linked into this test; interactive routines are
    // skipped below but counted here, so that none drops out unnoticed.
    EXPECT_EQ(listed.size() + interactive, devtests::routines().size());
    EXPECT_EQ(leftOut, int32_t(devtests::leftOut().size()));
    // Without this an empty list would let the loop below pass with nothing run.
    ASSERT_FALSE(listed.empty());

    for (const auto& [name, draws, server] : listed) {
        SCOPED_TRACE(name);
        std::vector<std::string> arguments = {name, "-out:" + out.string(), "-pause:1"};
        // A routine that needs a server gets one of the test's own on loopback.
        std::unique_ptr<SignedToolServer> tools;
        if (server) {
            // Served and signed body are the same here, so the download is accepted. The pointer
            // lives to the end of this turn, which keeps the server up while the tool runs.
            tools = std::make_unique<SignedToolServer>(temp.path(), kToolScript, kToolScript);
            for (const std::string& a : tools->arguments())
                arguments.push_back(a);
        }
        // The sample folder is the working folder, from which the tool reads its game data;
        // pictures go to the folder given by -out.
        const ToolRun run = runTool(arguments, sample, fs::path(temp.path()) / (name + ".txt"));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        if (server) {
            EXPECT_TRUE(fs::exists(out / "started.txt")) << run.output;
        }
        if (!draws)
            continue;
        int32_t width = 0;
        int32_t height = 0;
        // The picture is named after the routine.
        const int64_t apart = pixelsApartFromBackground(out / (name + ".jpg"), width, height);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        // 500 of the 640 * 480 = 307200 pixels is a low bar: it rules out an empty frame without
        // fixing what is drawn.
        EXPECT_GT(apart, 500) << "the last frame shows what the routine drew";
    }
}

// Checks the first and the last line of the report, not the course of the fight, so changes in the
// steps between do not break the test.
TEST(DevTests, BattleFightsTheSampleTypesToAnEnd)
{
    platform::test::TempFolder temp;
    const std::string sample = ZQ_BINARY_DIR "/data";
    const ToolRun run = runTool({"battle"}, sample, fs::path(temp.path()) / "battle.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> printed = lines(run.output);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front().rfind("side A: type 2, 3 units, strength ", 0), 0u) << run.output;
    // Some side lost something, and the battle ended by its own rule, not by the step limit.
    const std::string& last = printed.back();
    // Both endings count, a decided battle and one in which neither side gets further.
    EXPECT_TRUE(last.rfind("battle: over after ", 0) == 0 || last.rfind("battle: stuck after ", 0) == 0) << last;
    EXPECT_EQ(last.find("A lost 0.00, B lost 0.00"), std::string::npos) << last;
}

TEST(DevTests, DownloadStartsOnlyAFileWhoseSignatureMatchesTheKey)
{
    struct Case {
        const char* name;
        std::string served;
        std::string signedBody;
        bool started;
    };
    const std::vector<Case> cases = {
        {"signed", kToolScript, kToolScript, true},
        {"tampered", std::string(kToolScript) + "echo more\n", kToolScript, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case; otherwise the started.txt of the signed case would still be
        // there when the tampered one is checked.
        platform::test::TempFolder temp;
        SignedToolServer tools(temp.path(), c.served, c.signedBody);
        std::vector<std::string> arguments = {"download", "-out:" + temp.path()};
        for (const std::string& a : tools.arguments())
            arguments.push_back(a);
        const ToolRun run = runTool(arguments, temp.path(), fs::path(temp.path()) / "run.txt");
        // A refusal is exit code 1, the same as for other failures of a routine that was started.
        EXPECT_EQ(run.exitCode, c.started ? 0 : 1) << run.output;
        EXPECT_EQ(fs::exists(fs::path(temp.path()) / "started.txt"), c.started) << run.output;
        // A refused download keeps nothing.
        EXPECT_EQ(fs::exists(fs::path(temp.path()) / "tool.sh"), c.started);
        // The partial file and the signature are working files, gone after success and refusal
        // alike.
        EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "tool.sh.part"));
        EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "tool.sh.sig"));
    }
    // Plain HTTP is refused before anything is fetched.
    platform::test::TempFolder temp;
    // Nothing needs to listen on port 1: the address is turned down for its scheme, and the
    // message names the form it wants.
    const ToolRun plain = runTool({"download", "-url:http://127.0.0.1:1/tool.sh", "-key:00"}, temp.path(),
                                  fs::path(temp.path()) / "plain.txt");
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(plain.output.find("-url:https://"), std::string::npos) << plain.output;
}

// The interface routine draws a screen, then takes a key: space steps on (past the last screen it
// ends), escape switches the viewport, and the end of the keys ends it.
TEST(DevTests, TheInterfaceRoutineStepsThroughItsScreensByTheGivenKeys)
{
    platform::test::TempFolder temp;
    const fs::path out = fs::path(temp.path()) / "frames";
    const std::string sample = ZQ_BINARY_DIR "/data";
    struct Case {
        const char* keys;
        std::vector<std::string> screens;
    };
    // A screen is printed before the first key is taken, so a list of n keys gives up to n + 1
    // screens. The second case shows that the viewport stays on when space moves to the next
    // screen; in the third the seventh space leaves the last screen and ends the routine, so seven
    // keys give seven lines.
    const Case cases[] = {
        {"escape", {"gui: screen 1: image nontiled", "gui: screen 1: image nontiled, viewport"}},
        {"space,escape,space",
         {"gui: screen 1: image nontiled", "gui: screen 2: image tiled over whole screen",
          "gui: screen 2: image tiled over whole screen, viewport", "gui: screen 3: 4 colors, viewport"}},
        {"space,space,space,space,space,space,space",
         {"gui: screen 1: image nontiled", "gui: screen 2: image tiled over whole screen", "gui: screen 3: 4 colors",
          "gui: screen 4: 4 colors & stretched",
          "gui: screen 5: bottom of the screen fading out to the top, with a viewport",
          "gui: screen 6: drawBorders with 8 (31x31 pixel) elements", "gui: screen 7: rendering 200 rects in size 32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The cases share one folder; clearing it makes sure that the gui.jpg checked below comes
        // from this run.
        fs::remove_all(out);
        const ToolRun run = runTool({"gui", std::string("-keys:") + c.keys, "-out:" + out.string()}, sample,
                                    fs::path(temp.path()) / "gui.txt");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::vector<std::string> screens;
        for (const std::string& line : lines(run.output))
            if (line.rfind("gui: screen ", 0) == 0)
                screens.push_back(line);
        EXPECT_EQ(screens, c.screens) << run.output;
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_GT(pixelsApartFromBackground(out / "gui.jpg", width, height), 500);
    }
    // One unknown word refuses the whole list, even after a valid key.
    const ToolRun wrong = runTool({"gui", "-keys:space,jump"}, sample, fs::path(temp.path()) / "wrong.txt");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.output.find("-keys: takes a list of space and escape"), std::string::npos) << wrong.output;
}

// The cursor routine leaves a compressed 1555 sprite and a 1555 texture of the picture's size; a
// folder without the picture says so.
TEST(DevTests, TheCursorRoutineMakesACompressed1555SpriteAndATexture)
{
    platform::test::TempFolder temp;
    const std::string sample = ZQ_BINARY_DIR "/data";
    const ToolRun run = runTool({"cursor", "-out:" + temp.path()}, sample, fs::path(temp.path()) / "cursor.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> steps;
    unsigned flags = 0;
    for (const std::string& line : lines(run.output)) {
        // "cursor: <step> in <time> ms: <what it left>"
        const size_t in = line.find(" in ");
        // Other output of the tool is passed over; a line counts as a step when it has all three
        // parts.
        if (line.rfind("cursor: ", 0) != 0 || in == std::string::npos || line.find(" ms: ") == std::string::npos)
            continue;
        // "cursor: " is 8 characters long: in "cursor: load in 3 ms: ..." the " in " starts at 12,
        // and 4 characters from position 8 give "load".
        steps.push_back(line.substr(8, in - 8));
        if (steps.back() == "0555 to 1555") {
            // Takes the hex number after "flags 0x"; a step line without it fails here and does
            // not leave flags at 0.
            ASSERT_EQ(std::sscanf(line.c_str() + line.find("flags "), "flags 0x%x", &flags), 1) << line;
        }
        if (steps.back() == "texture") {
            EXPECT_NE(line.find(": 64 x 64, A1R5G5B5"), std::string::npos) << line;
        }
    }
    // The order is checked as well, since each step is listed as it is printed.
    EXPECT_EQ(steps, (std::vector<std::string>{"load", "16-bit 0555", "compression", "0555 to 1555", "texture"}));
    // Both bits of 0x0108 have to be set, other bits are free: 0x0109 passes, 0x0100 does not.
    EXPECT_EQ(flags & 0x0108, 0x0108u) << "compressed and 1555";

    // The temporary folder holds no Gfx folder, so loading fails at the first step.
    const ToolRun missing = runTool({"cursor"}, temp.path(), fs::path(temp.path()) / "missing.txt");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot load Gfx\\BigCursor0000.tga"), std::string::npos) << missing.output;
}

// The updater routine against a master process on loopback whose version table offers a file of the
// test's HTTPS server: accepted, the signed file is downloaded, verified and opened (by a stand-in
// for the desktop's opener); declined, nothing is fetched.
TEST(DevTests, TheUpdaterRoutineOpensAnAcceptedSignedOfferOfTheSettingsMaster)
{
    platform::test::TempFolder temp;
    const fs::path root(temp.path());
    platform::test::TestUserFolders userFolders(temp.path());
    // Has to outlive both runs below: the version table carries its port, the settings its key and
    // CA file.
    SignedToolServer tools(temp.path(), kToolScript, kToolScript);

    // The master's version table: an offer of the test server's file.
    const std::string table = "column 0 key\ncolumn 1 text\ncolumn 100 proceed\ncolumn 101 cancel\n"
                              "type latest\n0 = 1098\n1 = \"127.0.0.1:" +
                              std::to_string(tools.server.port()) +
                              "/tool.sh\"\ntype en\n0 = en\n1 = \"Take the test update?\"\n100 = Take\n101 = Leave\n";
    CItemDbWriter writer;
    CItemDbSource source;
    // The table goes the way of real data: the source text is parsed into the writer, which then
    // writes the binary file the master reads.
    ASSERT_TRUE(source.parse(table, "versions.txt", writer)) << source.error();
    const fs::path versions = root / "versions.idb";
    ASSERT_TRUE(writer.writeFile(versions.c_str()));
    // Its file service describes the sample folder's feed, which the game folder holds already.
    const fs::path served = root / "served";
    fs::create_directories(served);
    fs::copy_file(fs::path(ZQ_BINARY_DIR) / "data" / "misc" / "tdb_feed.txt", served / "tdb_feed.txt");
    // Started after its files are written. The constructor returns once the master has reported
    // its port or the wait has run out, so address() can go into the settings below.
    test::MasterProcess master({"-versions:" + versions.string(), "-files:" + served.string()});
    // Port 0 means that the master never reported one; its output then tells why.
    ASSERT_NE(master.port(), 0) << master.output();

    // The game folder's settings name the master, the key and the test's certificates.
    const fs::path game = root / "game";
    fs::create_directories(game / "misc");
    fs::copy_file(served / "tdb_feed.txt", game / "misc" / "tdb_feed.txt");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the tool reads it.
    std::ofstream(game / "Brimel.ini") << "[MultiPlayer]\nmasterServer=" << master.address()
                                       << "\nupdatePublicKey=" << tools.key.publicHex()
                                       << "\nhttpsCaFile=" << tools.caFile << "\n";
    // The desktop's opener: a stand-in that copies what it is given.
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    const fs::path opened = root / "opened.sh";
    // Copies its first argument to opened.sh. That file's existence shows that something was
    // opened, and its content what it was.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\ncp \"$1\" \"" << opened.string() << "\"\n";
    // Without the execute permission the search along PATH would pass the script over.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The test's folder comes first, so its xdg-open is found before an installed one. The rest of
    // PATH stays, as the script itself needs cp.
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    platform::test::ScopedEnv pathVariable("PATH", path.c_str());

    struct Case {
        const char* answer;
        bool opens;
    };
    // The declined case has to run first: opened.sh lies outside the folder of each case and would
    // remain from the accepted one.
    for (const Case c : {Case{"no", false}, Case{"yes", true}}) {
        SCOPED_TRACE(c.answer);
        // Each answer has its own download folder, so tool.sh found there belongs to that run.
        const fs::path out = root / (std::string("updates-") + c.answer);
        const ToolRun run = runTool({"updater", std::string("-answer:") + c.answer, "-out:" + out.string()},
                                    game.string(), root / "updater.txt");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("updater: feeds asked"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("updater: question \"Take the test update?\" [Take] [Leave]"), std::string::npos)
            << run.output;
        EXPECT_EQ(fs::exists(opened), c.opens) << run.output;
        EXPECT_EQ(fs::exists(out / "tool.sh"), c.opens) << run.output;
        if (c.opens) {
            std::ifstream in(opened);
            std::stringstream body;
            body << in.rdbuf();
            // The opener received the very bytes the server offered.
            EXPECT_EQ(body.str(), kToolScript);
            EXPECT_NE(run.output.find("verified and opened"), std::string::npos) << run.output;
        } else {
            EXPECT_NE(run.output.find("updater: the offer was declined"), std::string::npos) << run.output;
        }
    }
}

// The aim-and-shot routine starts the sample level, selects its harvester and aims: a unit
// direction of the screen's vector (the map's y halved), a line of fire, and a test object turned
// along it. A folder without the level says so.
TEST(DevTests, TheAimShotRoutineAimsFromASelectedUnitOfTheRunningLevel)
{
    platform::test::TempFolder temp;
    const std::string sample = ZQ_BINARY_DIR "/data";
    platform::test::TestUserFolders userFolders(temp.path());
    // The working folder supplies the level; the picture goes to the temporary folder and is
    // checked at the end.
    const ToolRun run = runTool({"aimshot", "-out:" + temp.path()}, sample, fs::path(temp.path()) / "aimshot.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    float fromX = 0, fromY = 0, toX = 0, toY = 0, unitX = 0, unitY = 0;
    int object = 0, type = 0, party = 0;
    const size_t at = run.output.find("aimshot: object ");
    ASSERT_NE(at, std::string::npos) << run.output;
    // All nine values must be read before they are compared; the text between them is part of the
    // match.
    ASSERT_EQ(std::sscanf(run.output.c_str() + at,
                          "aimshot: object %d (type %d, party %d) selected at (%f, %f), target (%f, %f), "
                          "unit direction (%f, %f)",
                          &object, &type, &party, &fromX, &fromY, &toX, &toY, &unitX, &unitY),
              9)
        << run.output;
    EXPECT_EQ(party, 1);
    // The target lies 192 x 96 screen pixels away: 192 x 192 on the map.
    EXPECT_FLOAT_EQ(toX - fromX, 192.0f);
    EXPECT_FLOAT_EQ(toY - fromY, 192.0f);
    // The direction is that of the screen's vector: (192, 96) has the length 96 * sqrt(5), about
    // 214.7, so its unit vector is (2, 1) / sqrt(5), about (0.894, 0.447). The map's vector (192,
    // 192) would give 0.707 for both.
    EXPECT_NEAR(unitX, 2.0 / std::sqrt(5.0), 1e-3);
    EXPECT_NEAR(unitY, 1.0 / std::sqrt(5.0), 1e-3);
    EXPECT_NE(run.output.find("aimshot: the line of fire is "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("aimshot: test object "), std::string::npos) << run.output;
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_GT(pixelsApartFromBackground(fs::path(temp.path()) / "aimshot.jpg", width, height), 500);

    // Run in a folder without game data, the routine starts but finds no level, which is exit code
    // 1 and not the 2 of a refused name.
    const ToolRun missing = runTool({"aimshot"}, temp.path(), fs::path(temp.path()) / "missing.txt");
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
}

TEST(DevTests, ALeftOutOrUnknownRoutineIsRefusedWithItsReason)
{
    platform::test::TempFolder temp;
    // Every routine is built today; one left out would be refused with its reason.
    for (const devtests::LeftOut& entry : devtests::leftOut()) {
        const ToolRun left = runTool({entry.name}, temp.path(), fs::path(temp.path()) / "left.txt");
        // Exit code 2 marks a name the tool does not run, apart from the 1 of a routine that ran
        // and failed.
        EXPECT_EQ(left.exitCode, 2);
        EXPECT_NE(left.output.find(entry.reason), std::string::npos) << left.output;
    }
    const ToolRun unknown = runTool({"nosuchroutine"}, temp.path(), fs::path(temp.path()) / "unknown.txt");
    EXPECT_EQ(unknown.exitCode, 2);
    // The message repeats the name as given, so a typing mistake can be seen in the output.
    EXPECT_NE(unknown.output.find("no routine 'nosuchroutine'"), std::string::npos) << unknown.output;
}

}  // namespace
}  // namespace zq
