/*
 * Checks CChunkFile on real files in a temporary folder. A file is the magic 'CCHK' and then
 * chunks, each a 60-byte header followed by its data, linked by byte offsets to first child, next,
 * previous and parent. Calls work on one current chunk: navigation moves it, adding a chunk makes
 * the new one current, and a search that finds nothing leaves it in place. buildTree() writes a
 * common sample and describe() turns an open file into text, so a whole tree is compared as one
 * string. Damaged files are put together from raw header bytes.
 */
#include "zqgen_lib/io/chunkfile.h"

#include "tempfixture.h"

#include <cstdio>
#include <cstring>
#include <functional>

using zq::CChunkFile;
using zq::CChunkHeader;

namespace {

// 'CCHK', [a] at 4 (next 68, data at 64, 4 bytes), its data, [b] at 68 (previous 4, data at 128).
const uint8_t kGoldenTwoChunks[128] = {
    0x43, 0x43, 0x48, 0x4b, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,
    0x5b, 0x61, 0x5d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xde, 0xad, 0xbe, 0xef, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
    0x5b, 0x62, 0x5d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// The same four bytes stand at offset 64 of the golden file.
const uint8_t kData[4] = {0xde, 0xad, 0xbe, 0xef};

// Reads a little-endian value; the caller makes sure that at + 3 is inside the vector. The top
// byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24 does
// not fit an int. The bytes f9 ff ff ff give -7.
int32_t le32(const std::vector<uint8_t>& bytes, size_t at)
{
    return int32_t(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24));
}

}  // namespace

class ChunkFileTest : public TempFolder {
protected:
    std::string file(const char* name = "Test.chk") const { return path(name); }

    // [a] "aaaa" with sub-chunks [a1] "1" and [a2] "22" (which has [a2x] "x"); [b] empty; [c] "cc".
    void buildTree(const char* name = "tree.chk")
    {
        // The function is void because ASSERT_TRUE leaves it with a plain return. Each chunk gets
        // its data before the next one is added, as only the chunk at the end of the file can
        // grow.
        CChunkFile f;
        ASSERT_TRUE(f.open(file(name).c_str(), CChunkFile::kModeCreate));
        ASSERT_TRUE(f.addNamedChunk("[a]"));
        ASSERT_TRUE(f.writeChunkData("aaaa", 4));
        ASSERT_TRUE(f.addNamedSubChunk("[a1]"));
        ASSERT_TRUE(f.writeChunkData("1", 1));
        ASSERT_TRUE(f.addNamedChunk("[a2]"));
        ASSERT_TRUE(f.writeChunkData("22", 2));
        ASSERT_TRUE(f.addNamedSubChunk("[a2x]"));
        ASSERT_TRUE(f.writeChunkData("x", 1));
        // Two steps up lead from [a2x] over [a2] to [a], so that [b] becomes a sibling of [a].
        // After a single step it would be added among the children of [a].
        ASSERT_TRUE(f.gotoParentChunk());
        ASSERT_TRUE(f.gotoParentChunk());
        ASSERT_TRUE(f.addNamedChunk("[b]"));
        ASSERT_TRUE(f.addNamedChunk("[c]"));
        ASSERT_TRUE(f.writeChunkData("cc", 2));
        // The file has 374 bytes: 4 for the magic, 6 * 60 for the headers and 10 for the data. The
        // chunks start at 4, 68, 129, 191, 252 and 312.
        ASSERT_TRUE(f.close());
    }

    // The tree as text: names with their data, children in brackets.
    static std::string describe(CChunkFile& f)
    {
        // The walk starts at the current chunk, not at the first one, and ends on the last
        // sibling, so callers position the file before and after. Failures are reported in the
        // text, which then differs from the expected string.
        std::string out;
        do {
            out += f.getHeader().name;
            const int32_t size = f.getChunkDataSize();
            std::string data(size_t(size), '?');
            if (size > 0 && !f.readChunkData(size, data.data()))
                return out + "<read failed>";
            // Appended piece by piece: "=" + data makes g++ 12 warn falsely (-Wrestrict) in Release.
            out += '=';
            out += data;
            if (f.getHeader().firstChild != 0) {
                // The recursion leaves the current chunk among the children. The position is kept
                // so that the walk can come back here and go on along this level.
                const int32_t at = f.getChunkPos();
                if (!f.gotoSubChunk())
                    return out + "<child failed>";
                out += '{';
                out += describe(f);
                out += '}';
                f.gotoChunkAtPos(at);
            }
            out += ";";
        } while (f.gotoNextChunk());
        return out;
    }
};

TEST_F(ChunkFileTest, TwoChunksComeOutByteForByte)
{
    CChunkFile f;
    ASSERT_TRUE(f.open(file().c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(f.addNamedChunk("[a]"));
    ASSERT_TRUE(f.writeChunkData(kData, 4));
    ASSERT_TRUE(f.addNamedChunk("[b]"));
    ASSERT_TRUE(f.close());
    const std::vector<uint8_t> bytes = readBytes("Test.chk");
    // The size is 4 + 60 + 4 + 60 = 128. Comparing whole buffers also requires the unused bytes of
    // the name fields to be zero.
    ASSERT_EQ(bytes, std::vector<uint8_t>(std::begin(kGoldenTwoChunks), std::end(kGoldenTwoChunks)));
}

TEST_F(ChunkFileTest, SubChunksLinkIntoTheirParent)
{
    // Starting from the golden bytes, not from a file made by the class, ties reading to the same
    // layout as writing.
    writeFile("test.chk", std::string(reinterpret_cast<const char*>(kGoldenTwoChunks), 128));
    CChunkFile f;
    // File names and chunk names both match without regard to case: TEST.CHK opens test.chk, and
    // [B] finds [b].
    ASSERT_TRUE(f.open(file("TEST.CHK").c_str(), CChunkFile::kModeUpdate));
    ASSERT_TRUE(f.findChunk("[B]"));
    EXPECT_EQ(f.getChunkPos(), 68);
    ASSERT_TRUE(f.addNamedSubChunk("[b1]"));
    // New chunks go to the end of the file. [b1] has its header at 128 and its long at 188, so
    // [b2] starts at 192 and the file ends at 192 + 60 = 252.
    EXPECT_EQ(f.getChunkPos(), 128);
    ASSERT_TRUE(f.writeChunkLong(-7));
    ASSERT_TRUE(f.addNamedChunk("[b2]"));
    EXPECT_EQ(f.getChunkPos(), 192);
    ASSERT_TRUE(f.close());

    const std::vector<uint8_t> bytes = readBytes("test.chk");
    ASSERT_EQ(bytes.size(), 252u);
    // The header holds seven four-byte values: own offset, first child, next, previous, parent,
    // data size and data offset. The name follows at 28.
    EXPECT_EQ(le32(bytes, 68 + 4), 128);   // [b] first child
    EXPECT_EQ(le32(bytes, 128 + 8), 192);  // [b1] next
    EXPECT_EQ(le32(bytes, 128 + 16), 68);  // [b1] parent
    EXPECT_EQ(le32(bytes, 192 + 12), 128); // [b2] previous
    EXPECT_EQ(le32(bytes, 192 + 16), 68);  // [b2] parent
    EXPECT_EQ(le32(bytes, 188), -7);

    ASSERT_TRUE(f.open(file("test.chk").c_str(), CChunkFile::kModeRead));
    // A nullptr may close the path but need not, as the next search shows.
    EXPECT_TRUE(f.findChunkPath("[b]", "[B2]", nullptr));
    EXPECT_EQ(f.getChunkPos(), 192);
    EXPECT_FALSE(f.findChunkPath("[b]", "[b3]"));
    EXPECT_EQ(f.getChunkPos(), 192);
    ASSERT_TRUE(f.gotoParentChunk());
    EXPECT_EQ(f.countSubChunks(), 2);
    // [b] is a top-level chunk and has no parent to go to.
    EXPECT_FALSE(f.gotoParentChunk());
}

TEST_F(ChunkFileTest, NavigationAndSearch)
{
    buildTree();
    // Reading from the file and from a memory image must give the same results.
    for (int16_t mode : {CChunkFile::kModeRead, CChunkFile::kModeMemory}) {
        CChunkFile f;
        ASSERT_TRUE(f.open(file("TREE.chk").c_str(), mode));
        EXPECT_EQ(describe(f), "[a]=aaaa{[a1]=1;[a2]=22{[a2x]=x;};};[b]=;[c]=cc;");
        ASSERT_TRUE(f.gotoFirstChunk());
        EXPECT_EQ(f.countChunks(), 3);
        ASSERT_TRUE(f.gotoLastChunk());
        EXPECT_STREQ(f.getHeader().name, "[c]");
        // Counting covers the whole level even from its last chunk, and puts the current chunk
        // back afterwards.
        EXPECT_EQ(f.countChunks(), 3);
        EXPECT_STREQ(f.getHeader().name, "[c]");

        ASSERT_TRUE(f.findChunk("[B]"));
        EXPECT_STREQ(f.getHeader().name, "[b]");
        EXPECT_FALSE(f.findChunk("[missing]"));
        EXPECT_STREQ(f.getHeader().name, "[b]");
        EXPECT_FALSE(f.findNextChunk("[a]"));  // only looks forward
        EXPECT_STREQ(f.getHeader().name, "[b]");
        EXPECT_FALSE(f.gotoSubChunk());
        EXPECT_STREQ(f.getHeader().name, "[b]");

        ASSERT_TRUE(f.findChunkPath("[a]", "[a2]", "[a2x]", nullptr));
        // [a2x] is alone on its level. The failed moves to both sides leave it current, otherwise
        // the step to its parent would not arrive at [a2].
        EXPECT_EQ(f.countChunks(), 1);
        EXPECT_FALSE(f.gotoNextChunk());
        EXPECT_FALSE(f.gotoPrevChunk());
        ASSERT_TRUE(f.gotoParentChunk());
        EXPECT_STREQ(f.getHeader().name, "[a2]");
        ASSERT_TRUE(f.gotoPrevChunk());
        EXPECT_STREQ(f.getHeader().name, "[a1]");

        CChunkHeader saved;
        f.copyHeader(saved);
        uint8_t raw[60];
        f.copyHeader(raw);
        // The five bytes include the closing zero of the name.
        EXPECT_EQ(std::memcmp(raw + 28, "[a1]", 5), 0);
        // Moving away first makes sure that gotoChunk() really has to return to the saved chunk.
        ASSERT_TRUE(f.gotoChunkAtPos(4));
        ASSERT_TRUE(f.gotoChunk(saved));
        EXPECT_STREQ(f.getHeader().name, "[a1]");
        EXPECT_EQ(f.countSubChunks(), 0);
    }
}

TEST_F(ChunkFileTest, ReadingSeekingAndOverwritingData)
{
    CChunkFile f;
    ASSERT_TRUE(f.open(file().c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(f.addNamedChunk("[a]"));
    ASSERT_TRUE(f.writeChunkData(kData, 4));
    // Writing after a seek replaces bytes in place: offsets 2 and 3 change and the size stays 4.
    // The position is then at the end of the data, so the following write extends the chunk to 5.
    ASSERT_TRUE(f.seekChunkData(2));
    const uint8_t two[2] = {0x11, 0x22};
    ASSERT_TRUE(f.writeChunkData(two, 2));
    EXPECT_EQ(f.getChunkDataSize(), 4);
    ASSERT_TRUE(f.writeChunkData(two, 1));  // appends again
    EXPECT_EQ(f.getChunkDataSize(), 5);
    ASSERT_TRUE(f.close());

    ASSERT_TRUE(f.open(file().c_str(), CChunkFile::kModeRead));
    uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // A request for more than the 5 bytes is refused as a whole and does not move the reader, so
    // the next call still starts at the first byte.
    EXPECT_FALSE(f.readChunkData(6, data));
    EXPECT_STREQ(f.getError(), "CChunkFile::readChunkData; file-ptr invalid...");
    EXPECT_EQ(data[0], 0);  // nothing read
    ASSERT_TRUE(f.readChunkData(5, data));
    const uint8_t expect[5] = {0xde, 0xad, 0x11, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(data, expect, 5), 0);
    // The last offset that can be sought here is 4, the last byte; the size itself is refused.
    EXPECT_FALSE(f.seekChunkData(5));
    EXPECT_STREQ(f.getError(), "CChunkFile::seekChunkData; chunk size: 5, ofs: 5...");
    ASSERT_TRUE(f.seekChunkData(4));
    uint8_t last = 0;
    EXPECT_TRUE(f.readChunkUChar(last));
    EXPECT_EQ(last, 0x11);
    EXPECT_FALSE(f.writeChunkData(two, 1));  // read-only file
}

TEST_F(ChunkFileTest, TypedValuesAndStrings)
{
    CChunkFile f;
    ASSERT_TRUE(f.open(file().c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(f.addNamedChunk("a name longer than thirty-one characters"));
    // The name field has 32 bytes including its zero, so 31 characters remain.
    EXPECT_STREQ(f.getHeader().name, "a name longer than thirty-one c");
    ASSERT_TRUE(f.writeChunkLong(-1));
    ASSERT_TRUE(f.writeChunkULong(4000000000u));
    ASSERT_TRUE(f.writeChunkShort(-300));
    ASSERT_TRUE(f.writeChunkUShort(65000));
    ASSERT_TRUE(f.writeChunkChar(-9));
    ASSERT_TRUE(f.writeChunkUChar(250));
    ASSERT_TRUE(f.writeChunkFloat(-0.5f));
    // Length 0 writes the text with its closing zero. A length writes a field of that many bytes,
    // here "ab" and two zeros, and has to be read back with the same length.
    ASSERT_TRUE(f.writeChunkText("zero", 0));
    ASSERT_TRUE(f.writeChunkText("ab", 4));
    ASSERT_TRUE(f.writeChunkText("longer text", 0));
    ASSERT_TRUE(f.writeChunkText("tail", 0));
    ASSERT_TRUE(f.close());

    ASSERT_TRUE(f.open(file().c_str(), CChunkFile::kModeMemory));
    int32_t l;
    uint32_t ul;
    int16_t s;
    uint16_t us;
    int8_t c;
    uint8_t uc;
    float fl;
    // Values carry no type or separator in the file, so they must be read in the order they were
    // written; && guarantees that order.
    ASSERT_TRUE(f.readChunkLong(l) && f.readChunkULong(ul) && f.readChunkShort(s) && f.readChunkUShort(us) &&
                f.readChunkChar(c) && f.readChunkUChar(uc) && f.readChunkFloat(fl));
    EXPECT_EQ(l, -1);
    EXPECT_EQ(ul, 4000000000u);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(us, 65000);
    EXPECT_EQ(c, -9);
    EXPECT_EQ(uc, 250);
    EXPECT_EQ(fl, -0.5f);
    // Smaller than "longer text" on purpose: seven characters and the zero fit.
    char text[8];
    EXPECT_TRUE(f.readChunkString(0, text, sizeof text));
    EXPECT_STREQ(text, "zero");
    EXPECT_TRUE(f.readChunkString(4, text, sizeof text));
    EXPECT_EQ(std::memcmp(text, "ab\0\0", 4), 0);
    EXPECT_FALSE(f.readChunkString(0, text, sizeof text));  // cut to the buffer
    EXPECT_STREQ(text, "longer ");
    EXPECT_TRUE(f.readChunkString(0, text, sizeof text));  // the reader moved past the whole text
    EXPECT_STREQ(text, "tail");
    EXPECT_FALSE(f.readChunkString(0, text, sizeof text) && text[0]);  // end of the data
    EXPECT_STREQ(text, "");
}

TEST_F(ChunkFileTest, DeleteChunkKeepsEveryOtherChunk)
{
    struct Case {
        const char* drop;
        const char* left;
    };
    const Case cases[] = {
        {"[a2]", "[a]=aaaa{[a1]=1;};[b]=;[c]=cc;"},
        {"[a1]", "[a]=aaaa{[a2]=22{[a2x]=x;};};[b]=;[c]=cc;"},
        {"[a]", "[b]=;[c]=cc;"},
        {"[b]", "[a]=aaaa{[a1]=1;[a2]=22{[a2x]=x;};};[c]=cc;"},
        {"[c]", "[a]=aaaa{[a1]=1;[a2]=22{[a2x]=x;};};[b]=;"},
        {"[a2x]", "[a]=aaaa{[a1]=1;[a2]=22;};[b]=;[c]=cc;"},
    };
    for (const Case& c : cases) {
        // Deleting rewrites the file, so each case needs a fresh tree.
        buildTree();
        CChunkFile f;
        ASSERT_TRUE(f.open(file("tree.chk").c_str(), CChunkFile::kModeRead));
        // The name is tried on each of the three levels. The first hit ends the expression and
        // leaves the chunk to drop as the current one.
        const bool found =
            f.findChunkPath(c.drop) || f.findChunkPath("[a]", c.drop) || f.findChunkPath("[a]", "[a2]", c.drop);
        ASSERT_TRUE(found) << c.drop;
        ASSERT_TRUE(f.deleteChunk()) << c.drop;
        // The file was opened for reading only. After the deletion it is open for update and
        // stands on the first chunk, where describe() has to start.
        EXPECT_EQ(f.getMode(), CChunkFile::kModeUpdate);
        EXPECT_EQ(f.getChunkPos(), 4);
        EXPECT_EQ(describe(f), c.left) << c.drop;
        f.close();
        // Only the rebuilt file is left in the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()), 1);
    }

    // The header of another chunk may name the one to drop; the rebuilt file takes appends.
    buildTree();
    CChunkFile f;
    ASSERT_TRUE(f.open(file("tree.chk").c_str(), CChunkFile::kModeUpdate));
    ASSERT_TRUE(f.findChunk("[b]"));
    CChunkHeader b;
    f.copyHeader(b);
    // The current chunk is now [a], so the deletion of [b] can only come from the header passed
    // in.
    ASSERT_TRUE(f.gotoFirstChunk());
    ASSERT_TRUE(f.deleteChunk(&b));
    ASSERT_TRUE(f.gotoLastChunk());
    ASSERT_TRUE(f.addNamedChunk("[d]"));
    ASSERT_TRUE(f.writeChunkData("d", 1));
    ASSERT_TRUE(f.gotoFirstChunk());
    EXPECT_EQ(describe(f), "[a]=aaaa{[a1]=1;[a2]=22{[a2x]=x;};};[c]=cc;[d]=d;");
}

TEST_F(ChunkFileTest, CopyWithoutSeveralChunks)
{
    buildTree();
    CChunkFile f;
    ASSERT_TRUE(f.open(file("tree.chk").c_str(), CChunkFile::kModeRead));
    std::vector<int32_t> drop;
    // The offsets collected here belong to the source file: 68 for [a1] and 312 for [c]. The
    // second search starts at the top level again although [a1] is current.
    ASSERT_TRUE(f.findChunkPath("[a]", "[a1]"));
    drop.push_back(f.getChunkPos());
    ASSERT_TRUE(f.findChunkPath("[c]"));
    drop.push_back(f.getChunkPos());
    f.close();
    // The object is closed at this point; copyWithout() opens both files by path. Dropping [a1]
    // makes [a2] the first child of [a].
    ASSERT_TRUE(f.copyWithout(file("tree.chk").c_str(), file("Copy.chk").c_str(), drop));
    ASSERT_TRUE(f.open(file("copy.CHK").c_str(), CChunkFile::kModeRead));
    EXPECT_EQ(describe(f), "[a]=aaaa{[a2]=22{[a2x]=x;};};[b]=;");
    f.close();
    // A source that does not exist must not leave an empty target behind.
    EXPECT_FALSE(f.copyWithout(file("none.chk").c_str(), file("x.chk").c_str(), {}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root) / "x.chk"));
}

TEST_F(ChunkFileTest, CopyWithoutWalksDeepNestingWithoutRecursion)
{
    // A chain of chunks each nested in the one before, deeper than a thread's stack allows for a
    // recursive walk, then a top-level sibling [z] of the first.
    constexpr int32_t kDepth = 60000;
    constexpr int32_t kSize = CChunkFile::kHeaderSize;
    // The chain fills 60000 * 60 bytes after the magic, so [z] starts at byte 3600004.
    const int32_t zAt = CChunkFile::kMagicSize + kDepth * kSize;
    std::string bytes = "CCHK";
    bytes.reserve(size_t(zAt + kSize + 2));
    uint8_t h[kSize];
    for (int32_t i = 0; i < kDepth; ++i) {
        CChunkHeader header;
        header.ownOffset = CChunkFile::kMagicSize + i * kSize;
        // Each header directly follows its parent, and the last one has no child. Only the first
        // has a sibling, so a copy must climb back from the deepest level to reach [z].
        header.firstChild = i + 1 < kDepth ? header.ownOffset + kSize : 0;
        header.next = i == 0 ? zAt : 0;
        header.parent = i > 0 ? header.ownOffset - kSize : 0;
        header.dataOffset = header.ownOffset + kSize;
        std::snprintf(header.name, sizeof header.name, "[%d]", int(i));
        header.encode(h);
        bytes.append(reinterpret_cast<const char*>(h), size_t(kSize));
    }
    CChunkHeader z;
    z.ownOffset = zAt;
    z.prev = CChunkFile::kMagicSize;
    z.dataSize = 2;
    z.dataOffset = zAt + kSize;
    std::strcpy(z.name, "[z]");
    z.encode(h);
    bytes.append(reinterpret_cast<const char*>(h), size_t(kSize));
    bytes += "zz";
    writeFile("deep.chk", bytes);

    CChunkFile f;
    ASSERT_TRUE(f.copyWithout(file("deep.chk").c_str(), file("copy.chk").c_str(), {}));
    // With nothing dropped the copy has the same size as the source, so no chunk got lost on the
    // way.
    EXPECT_EQ(readBytes("copy.chk").size(), bytes.size());
    ASSERT_TRUE(f.open(file("copy.chk").c_str(), CChunkFile::kModeMemory));
    // The first chunk counts as depth 1, since the loop counts only the steps down.
    int32_t depth = 1;
    while (f.gotoSubChunk())
        ++depth;
    EXPECT_EQ(depth, kDepth);
    EXPECT_STREQ(f.getHeader().name, "[59999]");
    ASSERT_TRUE(f.findChunkPath("[z]"));
    // The zeroed third byte ends the two characters read, for the string comparison.
    char data[3] = {};
    EXPECT_TRUE(f.readChunkData(2, data));
    EXPECT_STREQ(data, "zz");
}

TEST_F(ChunkFileTest, AppendingIsOnlyForTheChunkThatEndsTheFile)
{
    CChunkFile f;
    ASSERT_TRUE(f.open(file().c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(f.addNamedChunk("[a]"));
    ASSERT_TRUE(f.writeChunkData(kData, 4));
    ASSERT_TRUE(f.addNamedChunk("[b]"));
    ASSERT_TRUE(f.gotoPrevChunk());
    // Without a seek a write appends, even though these 4 bytes would fit over the old ones. [b]
    // follows at byte 68, so [a] has no room to grow.
    EXPECT_FALSE(f.writeChunkData(kData, 4));
    EXPECT_STREQ(f.getError(), "CChunkFile::writeChunkData; chunk does not end the file...");
    // From offset 3, at byte 67 of the file, two bytes would also cover byte 68.
    ASSERT_TRUE(f.seekChunkData(3));
    EXPECT_FALSE(f.writeChunkData(kData, 2));  // would run into [b]'s header
    ASSERT_TRUE(f.close());
    // Neither refused write may have changed a single byte.
    EXPECT_EQ(readBytes("Test.chk"), std::vector<uint8_t>(std::begin(kGoldenTwoChunks), std::end(kGoldenTwoChunks)));
}

TEST_F(ChunkFileTest, CreatedFilesReplaceThePathOnlyWhenClosed)
{
    writeFile("Test.chk", "old");
    {
        CChunkFile f;
        ASSERT_TRUE(f.open(file("test.CHK").c_str(), CChunkFile::kModeCreate));
        ASSERT_TRUE(f.addNamedChunk("[a]"));
        // The chunk written so far is not visible under the path yet.
        EXPECT_EQ(readBytes("Test.chk"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    // No close() is called: the end of the block destroys the object, and that completes the file
    // with 4 + 60 bytes.
    EXPECT_EQ(readBytes("Test.chk").size(), 64u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()), 1);
}

TEST_F(ChunkFileTest, ErrorTexts)
{
    CChunkFile closed;
    // Each entry pairs a call on a file that was never opened with the text it must leave.
    const std::pair<std::function<void()>, const char*> noFile[] = {
        {[&] { closed.gotoChunkAtPos(4); }, "CChunkFile::gotoChunkAtPos; no file..."},
        {[&] { closed.gotoSubChunk(); }, "CChunkFile::gotoSubChunk; no file..."},
        {[&] { closed.gotoParentChunk(); }, "CChunkFile::gotoParentChunk; no file..."},
        {[&] { closed.gotoPrevChunk(); }, "CChunkFile::gotoPrevChunk; no file..."},
        {[&] { closed.gotoNextChunk(); }, "CChunkFile::gotoNextChunk; no file..."},
        {[&] { closed.gotoFirstChunk(); }, "CChunkFile::gotoFirstChunk; no file..."},
        {[&] { closed.gotoLastChunk(); }, "CChunkFile::gotoLastChunk; no file..."},
        {[&] { closed.findNextChunk("[a]"); }, "CChunkFile::findNextChunk; no file..."},
        {[&] { EXPECT_EQ(closed.getChunkPos(), -1); }, "CChunkFile::getChunkPos; no file..."},
        {[&] { EXPECT_EQ(closed.getChunkDataSize(), -1); }, "CChunkFile::getChunkDataSize; no file..."},
        {[&] { char b[4]; closed.readChunkData(4, b); }, "CChunkFile::readChunkData; no file..."},
        {[&] { closed.seekChunkData(0); }, "CChunkFile::seekChunkData; no file..."},
        {[&] { closed.writeChunkData("x", 1); }, "CChunkFile::writeChunkData; no file..."},
        {[&] { closed.addChunk(); }, "CChunkFile::addChunk; no file..."},
        {[&] { closed.addSubChunk(); }, "CChunkFile::addSubChunk; no file..."},
        {[&] { closed.deleteChunk(); }, "CChunkFile::deleteChunk; no file..."},
    };
    for (const auto& [call, message] : noFile) {
        // The text is emptied first, so that a message from the entry before cannot satisfy the
        // comparison.
        closed.setError("%s", "");
        call();
        EXPECT_STREQ(closed.getError(), message);
    }
    EXPECT_EQ(closed.countChunks(), -1);
    EXPECT_FALSE(closed.writeChunkHeader());

    // A newly created file is open but has no current chunk, which is reported differently from
    // having no file.
    CChunkFile empty;
    ASSERT_TRUE(empty.open(file("empty.chk").c_str(), CChunkFile::kModeCreate));
    EXPECT_FALSE(empty.writeChunkHeader());  // nothing to write
    const std::pair<std::function<void()>, const char*> invalid[] = {
        {[&] { empty.findNextChunk("[a]"); }, "CChunkFile::findNextChunk; chunk invalid..."},
        {[&] { empty.getChunkDataSize(); }, "CChunkFile::getChunkDataSize; chunk invalid..."},
        {[&] { char b[4]; empty.readChunkData(4, b); }, "CChunkFile::readChunkData; chunk invalid..."},
        {[&] { empty.seekChunkData(0); }, "CChunkFile::seekChunkData; chunk invalid..."},
        {[&] { empty.writeChunkData("x", 1); }, "CChunkFile::writeChunkData; chunk invalid..."},
        {[&] { empty.setChunkName("[a]"); }, "CChunkFile::setChunkName; no valid current chunk..."},
    };
    for (const auto& [call, message] : invalid) {
        empty.setError("%s", "");
        call();
        EXPECT_STREQ(empty.getError(), message);
    }
    empty.close();

    // Memory images are read-only.
    buildTree();
    CChunkFile image;
    ASSERT_TRUE(image.open(file("tree.chk").c_str(), CChunkFile::kModeMemory));
    // Calls that would change an image give the same message as calls without a file.
    EXPECT_FALSE(image.addChunk());
    EXPECT_STREQ(image.getError(), "CChunkFile::addChunk; no file...");
    EXPECT_FALSE(image.writeChunkData("x", 1));
    EXPECT_STREQ(image.getError(), "CChunkFile::writeChunkData; no file...");
    EXPECT_FALSE(image.deleteChunk());
    EXPECT_STREQ(image.getError(), "CChunkFile::deleteChunk; no file...");
    EXPECT_FALSE(image.writeChunkHeader());
}

TEST_F(ChunkFileTest, BadMagicIsRefused)
{
    // The padding makes the file long enough for a magic and a header, so only the wrong fourth
    // letter is left to refuse.
    writeFile("bad.chk", std::string("CCHX") + std::string(60, '\0'));
    writeFile("short.chk", "CC");
    for (const char* name : {"bad.chk", "short.chk"}) {
        // Creating is left out, as it does not read what is already under the path.
        for (int16_t mode : {CChunkFile::kModeRead, CChunkFile::kModeUpdate, CChunkFile::kModeMemory}) {
            CChunkFile f;
            const std::string p = file(name);
            EXPECT_FALSE(f.open(p.c_str(), mode));
            EXPECT_FALSE(f.isOpen());
            EXPECT_EQ(std::string(f.getError()), "CChunkFile::open: file: '" + p + "': header invalid, closing file...");
        }
    }
    CChunkFile f;
    EXPECT_FALSE(f.open(file("missing.chk").c_str(), CChunkFile::kModeRead));
}

TEST_F(ChunkFileTest, DamagedFilesNeverReadPastTheEnd)
{
    auto header = [](int32_t own, int32_t child, int32_t next, int32_t prev, int32_t parent, int32_t size,
                     int32_t data, const char* name) {
        // Builds a header with arbitrary links, low byte first. Shifting as unsigned keeps the
        // bytes of a negative value well defined.
        std::string h(60, '\0');
        const int32_t v[7] = {own, child, next, prev, parent, size, data};
        for (int i = 0; i < 7; ++i)
            for (int k = 0; k < 4; ++k)
                h[size_t(i * 4 + k)] = char(uint32_t(v[i]) >> (8 * k));
        std::memcpy(h.data() + 28, name, std::strlen(name));
        return h;
    };
    // Next link past the end, data size past the end.
    writeFile("past.chk", "CCHK" + header(4, 0, 1000, 0, 0, 5000, 64, "[a]") + "data");
    // A sibling chain that loops, and a child that is its own parent's sibling.
    writeFile("loop.chk", "CCHK" + header(4, 64, 64, 0, 0, 0, 64, "[a]") + header(64, 0, 4, 4, 0, 0, 124, "[b]"));
    // A header cut short, and a name without its zero.
    writeFile("cut.chk", "CCHK" + header(4, 0, 0, 0, 0, 0, 64, "[a]").substr(0, 30));
    // replace() works on the header before the magic is put in front, so 28 is the offset of the
    // name and all 32 bytes of the field are filled.
    writeFile("name.chk", "CCHK" + header(4, 0, 0, 0, 0, 0, 64, "") .replace(28, 32, std::string(32, 'n')));

    for (int16_t mode : {CChunkFile::kModeRead, CChunkFile::kModeMemory}) {
        CChunkFile f;
        ASSERT_TRUE(f.open(file("past.chk").c_str(), mode));
        char data[16];
        // The header announces 5000 bytes but the file holds only 4. The limit is what is really
        // there: 10 is refused and 4 succeeds.
        EXPECT_FALSE(f.readChunkData(10, data));
        EXPECT_STREQ(f.getError(), "CChunkFile::readChunkData; file-ptr invalid...");
        EXPECT_TRUE(f.readChunkData(4, data));
        // The file ends long before byte 1000. Following the link fails and leaves no valid
        // current chunk, unlike a step where the link is 0.
        EXPECT_FALSE(f.gotoNextChunk());
        EXPECT_FALSE(f.isChunkValid());
        // Neither a negative offset nor that of the magic can be the position of a chunk.
        EXPECT_FALSE(f.gotoChunkAtPos(-60));
        EXPECT_FALSE(f.gotoChunkAtPos(0));
        EXPECT_FALSE(f.copyWithout(file("past.chk").c_str(), file("out.chk").c_str(), {}));

        // open() is called on an object that is still open and simply goes on with the new file.
        ASSERT_TRUE(f.open(file("loop.chk").c_str(), mode));
        // [a] leads to [b] and [b] back to [a], so this level has no last chunk and the walk must
        // give up by itself.
        EXPECT_FALSE(f.gotoLastChunk());
        // The position is set again here, because the checks below need a known chunk to come back
        // to.
        ASSERT_TRUE(f.gotoChunkAtPos(4));
        EXPECT_FALSE(f.findNextChunk("[z]"));
        EXPECT_EQ(f.getChunkPos(), 4);
        EXPECT_FALSE(f.findChunk("[z]"));
        EXPECT_EQ(f.getChunkPos(), 4);
        // The loop gives -1 for the level but 0 for the sub-chunks; both calls return to the chunk
        // at byte 4.
        EXPECT_EQ(f.countChunks(), -1);
        EXPECT_EQ(f.countSubChunks(), 0);
        EXPECT_EQ(f.getChunkPos(), 4);
        EXPECT_FALSE(f.copyWithout(file("loop.chk").c_str(), file("out.chk").c_str(), {}));

        // The magic is intact, so opening succeeds, but only 30 of the 60 header bytes are there.
        ASSERT_TRUE(f.open(file("cut.chk").c_str(), mode));
        EXPECT_FALSE(f.isChunkValid());
        EXPECT_EQ(f.countChunks(), -1);

        ASSERT_TRUE(f.open(file("name.chk").c_str(), mode));
        // The last byte of the field is taken as the closing zero, which leaves 31 of the 32
        // letters.
        EXPECT_EQ(std::strlen(f.getHeader().name), 31u);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root) / "out.chk"));
}

// The whole-file check: a good tree and a file of the magic alone are whole; any cut past the magic
// is found as a cut; links that loop, a header that is not where its link says and a wrong parent
// are damage, and so is a link back (to the chunk before) that is not the way the walk came: going
// back to the first chunk follows those links. The current chunk stays where it was.
TEST_F(ChunkFileTest, TheLayoutCheckTellsCutFromDamaged)
{
    auto header = [](int32_t own, int32_t child, int32_t next, int32_t parent, int32_t size, const char* name,
                     int32_t prev = 0) {
        // The data offset always follows the header here, so only the links and the size can be
        // wrong. The link back comes last and defaults to 0, which is right for the first chunk of
        // a level.
        std::string h(60, '\0');
        const int32_t v[7] = {own, child, next, prev, parent, size, own + 60};
        for (int i = 0; i < 7; ++i)
            for (int k = 0; k < 4; ++k)
                h[size_t(i * 4 + k)] = char(uint32_t(v[i]) >> (8 * k));
        std::memcpy(h.data() + 28, name, std::strlen(name));
        return h;
    };
    buildTree();
    const std::vector<uint8_t> tree = readBytes("tree.chk");
    const std::string whole(tree.begin(), tree.end());
    writeFile("magic.chk", "CCHK");
    writeFile("loop.chk", "CCHK" + header(4, 0, 64, 0, 0, "[a]") + header(64, 0, 4, 0, 0, "[b]", 4));
    // [b] stands at 64 but the link says 70. The six extra bytes make the file end at 130 = 70 +
    // 60, so a full header can be read there and the fault does not look like a cut. The four
    // bytes at 70 are zeros from the links of [b], hence the byte 0 in the message.
    writeFile("moved.chk", "CCHK" + header(4, 0, 70, 0, 0, "[a]") + header(64, 0, 0, 0, 0, "[b]") + "012345");
    writeFile("parent.chk", "CCHK" + header(4, 64, 0, 0, 0, "[a]") + header(64, 0, 0, 4000, 0, "[a1]"));
    // The first chunk leads back to a chunk outside the walk that announces far more data than the file.
    writeFile("back.chk", "CCHK" + header(4, 0, 0, 0, 0, "[a]", 64) + header(64, 0, 0, 0, 0x70000000, "[x]"));
    // A chunk does stand at byte 124, so the link back is wrong only because the walk came from
    // byte 4.
    writeFile("nextback.chk", "CCHK" + header(4, 0, 64, 0, 0, "[a]") + header(64, 0, 0, 0, 0, "[b]", 124) +
                                  header(124, 0, 0, 0, 0, "[c]"));
    // A first child has no chunk before it; naming its parent there is damage as well.
    writeFile("childback.chk", "CCHK" + header(4, 64, 0, 0, 0, "[a]") + header(64, 0, 0, 4, 0, "[a1]", 4));
    struct Case {
        const char* file;
        zq::ChunkLayout layout;
        const char* error;
    };
    const Case cases[] = {
        {"tree.chk", zq::ChunkLayout::kWhole, ""},
        {"magic.chk", zq::ChunkLayout::kWhole, ""},
        {"loop.chk", zq::ChunkLayout::kDamaged, "the chunk at byte 4 is reached twice: the links loop"},
        {"moved.chk", zq::ChunkLayout::kDamaged, "the chunk header at byte 70 names byte 0 as its own"},
        {"parent.chk", zq::ChunkLayout::kDamaged, "chunk '[a1]' at byte 64 names byte 4000 as its parent, not 4"},
        {"back.chk", zq::ChunkLayout::kDamaged, "chunk '[a]' at byte 4 names byte 64 as the chunk before it, not 0"},
        {"nextback.chk", zq::ChunkLayout::kDamaged, "chunk '[b]' at byte 64 names byte 124 as the chunk before it, not 4"},
        {"childback.chk", zq::ChunkLayout::kDamaged, "chunk '[a1]' at byte 64 names byte 4 as the chunk before it, not 0"},
    };
    for (const Case& c : cases) {
        CChunkFile f;
        ASSERT_TRUE(f.open(file(c.file).c_str(), CChunkFile::kModeMemory)) << c.file;
        // A whole file leaves the error text empty, while damage names the chunk and the value
        // that was expected.
        EXPECT_EQ(f.checkLayout(), c.layout) << c.file;
        EXPECT_STREQ(f.getError(), c.error) << c.file;
    }

    // Length 4 would be the magic alone, which counts as whole. A cut exactly between two chunks
    // is found too: at 68 bytes [a] is complete, but its first child should start there.
    for (size_t length = 5; length < whole.size(); ++length) {
        writeFile("cut.chk", whole.substr(0, length));
        CChunkFile f;
        ASSERT_TRUE(f.open(file("cut.chk").c_str(), CChunkFile::kModeMemory));
        EXPECT_EQ(f.checkLayout(), zq::ChunkLayout::kCut) << length << ": " << f.getError();
    }

    CChunkFile f;
    ASSERT_TRUE(f.open(file("tree.chk").c_str(), CChunkFile::kModeMemory));
    // The check starts from a nested chunk, so coming back to the first chunk would not be enough.
    ASSERT_TRUE(f.findChunkPath("[a]", "[a2]"));
    const int32_t at = f.getChunkPos();
    EXPECT_EQ(f.checkLayout(), zq::ChunkLayout::kWhole);
    EXPECT_EQ(f.getChunkPos(), at);
    // The links of the current header must be back as well, not only its position, or this step
    // could not reach [a2x].
    EXPECT_TRUE(f.gotoSubChunk());
    EXPECT_STREQ(f.getHeader().name, "[a2x]");
}
