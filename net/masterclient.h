#pragma once
// CUSHMaster: the master-server service (id 3) over unnumbered datagrams sent straight through the
// layer's socket. As a client it asks for update information, reports the version type, asks for
// the description of a downloadable file and sends free texts; answers (offers, "no update", file
// descriptions) count only from an address of the master setting. As the master role (serve) it
// answers update requests from a version table.
//
//   0xFB00 update request  -> master  u32 marker, i16 version, 2-byte language code
//   0xFB01 version type    -> master  u32 marker, i16 1098, 2-byte language code, i16 version type
//   0xFB02 file request    -> master  u32 marker, i16 1098, text file name
//   0xFB03 text            -> any     text
//   0xF100 update offer    <- master  zero-terminated "question;proceed;cancel;location;..."
//   0xF101 no update       <- master
//   0xFB80 file            <- master  6 unread bytes, text key (<= 1023), u16 version,
//                                     text remote name (<= 4095), text local folder (<= 4095)
//
// "text" is an i16 length and that many bytes. Version table: row 0 column 0 the latest version,
// row 0 column 1 the download locations; from row 1 on one row per language: column 0 the
// two-letter code, 1 the question, 100 and 101 the two button labels. Row 1 is the fallback.

#include "net/peeraddress.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class _udp;
class _message;
class _datastream;
class CItemDb;

inline constexpr uint16_t ZQP_MASTER_UPDATEREQUEST = 0xFB00;
inline constexpr uint16_t ZQP_MASTER_VERSIONTYPE = 0xFB01;
inline constexpr uint16_t ZQP_MASTER_FILEREQUEST = 0xFB02;
inline constexpr uint16_t ZQP_MASTER_TEXT = 0xFB03;
inline constexpr uint16_t ZQP_MASTER_OFFER = 0xF100;
inline constexpr uint16_t ZQP_MASTER_NOUPDATE = 0xF101;
inline constexpr uint16_t ZQP_MASTER_FILE = 0xFB80;
// The wake-up datagram the start-up sends every master (service 0).
inline constexpr uint16_t ZQP_WAKE = 0xF004;

inline constexpr int16_t kMasterVersion = 1098;
inline constexpr int16_t kMasterForcedVersion = 1000;  // what "-fu" asks with: every offer is newer
inline constexpr uint16_t kMasterPort = 27960;
inline constexpr const char* kFeedFileName = "tdb_feed.txt";

// Where the master client hands what masters answer to an update request.
class IUpdateOfferSink {
public:
    virtual ~IUpdateOfferSink() = default;
    // An offer: the question, the two labels and the locations, separated by ';'.
    virtual void onUpdateOffer(const std::string& offer) = 0;
    virtual void onNoUpdate() = 0;
};

struct MasterFileEntry {
    std::string localFolder;
    std::string remoteName;
    uint16_t version = 0;
};

class CUSHMaster {
public:
    static constexpr size_t kMaxKeyName = 1023;
    static constexpr size_t kMaxFileText = 4095;
    static constexpr size_t kMaxFileEntries = 64;

    // Listens for service 3 on the bus (null: the program's). `masterServers` is the master
    // setting (host:port parts separated by ';' or ','): the only senders answers count from.
    CUSHMaster(_udp& udp, const char* masterServers, _message* bus = nullptr);
    virtual ~CUSHMaster();
    CUSHMaster(const CUSHMaster&) = delete;
    CUSHMaster& operator=(const CUSHMaster&) = delete;

    // The two letters of the language setting that requests carry ("en" at first).
    void setLanguage(const char* language);
    void setOfferSink(IUpdateOfferSink* sink) { m_sink = sink; }

    // Answer state 0 and text ""; sends an update request with the version to every address of
    // the list while the layer has a socket. The number of requests sent.
    int32_t requestUpdateInfo(const char* addressList, int16_t version);
    void sendVersionType(int16_t versionType);
    void requestFile();
    void sendText(const char* address, const char* text);

    // 0 while no answer came, 1 after an offer, -1 after "no update".
    int16_t answerState() const { return m_answerState; }
    std::string getAnswerText() const { return m_answerText; }
    const MasterFileEntry* getFileEntry() const;
    const std::map<std::string, MasterFileEntry>& fileEntries() const { return m_files; }

    // The version an update request carries: 1000 with the forced-update switch ("-fu"), else 1098.
    static int16_t requestVersion(bool forcedUpdate) { return forcedUpdate ? kMasterForcedVersion : kMasterVersion; }

    // The master role: opens server 3, accepting joins, and answers update requests from the table.
    void serve(std::unique_ptr<CItemDb> versionTable);
    // The master role also describes this file to file requests (0xFB02) naming its key.
    void serveFile(const std::string& key, const MasterFileEntry& entry) { m_served[key] = entry; }
    // The offer text that the table gives a request of that language and version; "" for none.
    static std::string offerFor(const CItemDb& table, const char* language, int16_t version);

    // One posted ServicePacket of service 3.
    void onPacket(const uint8_t* packet, size_t length);

private:
    static int32_t onPosted(int32_t type, _datastream& payload, void* self);
    bool fromMaster(const PeerAddress& sender) const;
    void onFile(const PeerAddress& from, const uint8_t* data, size_t length);
    void onFileRequest(_udp& layer, const PeerAddress& from, const uint8_t* data, size_t length);
    void onRequest(_udp& layer, const PeerAddress& from, uint16_t type, const uint8_t* data, size_t length);

    _udp& m_udp;
    _message& m_bus;
    std::vector<PeerAddress> m_masters;
    std::string m_masterText;
    char m_language[3] = {'e', 'n', 0};
    std::unique_ptr<CItemDb> m_versionTable;
    int16_t m_answerState = 0;
    std::string m_answerText;
    std::map<std::string, MasterFileEntry> m_files;
    std::map<std::string, MasterFileEntry> m_served;
    IUpdateOfferSink* m_sink = nullptr;
};

}  // namespace zq
