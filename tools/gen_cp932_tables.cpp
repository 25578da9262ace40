// Build-time generator of the code page 932 tables: asks the system's iconv
// for its CP932 mapping once, so the program converts by table lookup with
// exactly iconv's results and does no work at start-up.
//
// Output (namespace platform::cp932_tables):
//   kSingle[256]        byte -> UTF-16 unit; kLead for a lead byte;
//                       U+DC00 + byte for a byte CP932 does not define
//   kDecode[65536]      byte << 8 | next byte -> UTF-16 unit | bytes taken
//                       << 16: one table load per character, whatever it is
//   kEncode[65536]      UTF-16 unit -> 0x00..0xFF one byte, 0x8140.. two
//                       bytes (lead in the high byte); kNone = not in CP932
//   kAlternates[]       unit << 16 | code for every code of a character with
//                       more than one that is not its standard form, sorted
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint16_t kLead = 0xFFFF;
constexpr std::uint16_t kNone = 0xFFFF;

iconv_t gDec;
iconv_t gEnc;

// One character decoded from exactly these bytes, or -1.
long decodeOne(const unsigned char* bytes, std::size_t n)
{
    iconv(gDec, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    std::size_t inLeft = n;
    char16_t out[4];
    char* o = reinterpret_cast<char*>(out);
    std::size_t oLeft = sizeof out;
    if (iconv(gDec, &in, &inLeft, &o, &oLeft) == std::size_t(-1) || inLeft != 0)
        return -1;
    if (sizeof out - oLeft != 2)
        return -1;
    return out[0];
}

// CP932 code of one UTF-16 unit, or kNone.
std::uint16_t encodeOne(char16_t u)
{
    iconv(gEnc, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(&u);
    std::size_t inLeft = 2;
    unsigned char out[8];
    char* o = reinterpret_cast<char*>(out);
    std::size_t oLeft = sizeof out;
    if (iconv(gEnc, &in, &inLeft, &o, &oLeft) == std::size_t(-1) || inLeft != 0)
        return kNone;
    // A stateless encoder, but flush anyway so nothing is left behind.
    iconv(gEnc, nullptr, nullptr, &o, &oLeft);
    const std::size_t n = sizeof out - oLeft;
    if (n == 1)
        return out[0];
    if (n == 2 && out[0] >= 0x81)
        return std::uint16_t(out[0] << 8 | out[1]);
    return kNone;
}

template <typename Int> bool writeArray(std::FILE* f, const char* decl, const std::vector<Int>& v)
{
    const char* type = sizeof(Int) == 2 ? "std::uint16_t" : "std::uint32_t";
    std::fprintf(f, "extern const %s %s[%zu];\nconst %s %s[%zu] = {\n", type, decl, v.size(), type, decl, v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        std::fprintf(f, sizeof(Int) == 2 ? "0x%04X,%s" : "0x%05X,%s", unsigned(v[i]), (i % 16 == 15) ? "\n" : "");
    return std::fprintf(f, "};\n\n") > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_cp932_tables OUTPUT.cpp\n");
        return 2;
    }
    gDec = iconv_open("UTF-16LE", "CP932");
    gEnc = iconv_open("CP932", "UTF-16LE");
    if (gDec == iconv_t(-1) || gEnc == iconv_t(-1)) {
        std::perror("gen_cp932_tables: iconv_open CP932");
        return 1;
    }

    std::vector<std::uint16_t> single(256), dbl(128 * 256, 0), enc(65536, kNone);
    std::vector<int> decoded(65536, 0);
    std::vector<std::uint16_t> firstCode(65536, kNone);
    std::vector<std::vector<std::uint16_t>> codes(65536);

    int pairs = 0;
    for (int b = 0; b < 256; ++b) {
        const unsigned char one = static_cast<unsigned char>(b);
        const long u = decodeOne(&one, 1);
        if (u >= 0) {
            single[b] = std::uint16_t(u);
            ++decoded[std::size_t(u)];
            if (firstCode[std::size_t(u)] == kNone)
                firstCode[std::size_t(u)] = std::uint16_t(b);
            continue;
        }
        bool lead = false;
        for (int t = 0; b >= 0x80 && t < 256; ++t) {
            const unsigned char two[2] = { one, static_cast<unsigned char>(t) };
            const long v = decodeOne(two, 2);
            // 0 is the table's "no character"; U+DC80..U+DCFF are our
            // reserved units for bad bytes: iconv gives neither.
            if (v <= 0 || (v >= 0xDC80 && v <= 0xDCFF))
                continue;
            lead = true;
            ++pairs;
            dbl[std::size_t((b - 0x80) * 256 + t)] = std::uint16_t(v);
            codes[std::size_t(v)].push_back(std::uint16_t(b << 8 | t));
            ++decoded[std::size_t(v)];
            if (firstCode[std::size_t(v)] == kNone)
                firstCode[std::size_t(v)] = std::uint16_t(b << 8 | t);
        }
        single[b] = lead ? kLead : std::uint16_t(0xDC00 + b);
    }

    for (int u = 0; u < 65536; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        enc[std::size_t(u)] = encodeOne(char16_t(u));
    }
    // Bad bytes go back as themselves.
    for (int b = 0x80; b < 0x100; ++b)
        enc[std::size_t(0xDC00 + b)] = std::uint16_t(b);
    // JIS symbols as Linux input methods produce them, held by CP932 under
    // other code points.
    const std::uint16_t jis[][2] = { { 0x301C, 0x8160 }, { 0x2016, 0x8161 }, { 0x2212, 0x817C }, { 0x00A2, 0x8191 },
        { 0x00A3, 0x8192 }, { 0x00AC, 0x81CA }, { 0x2014, 0x815C } };
    for (const auto& j : jis)
        enc[j[0]] = j[1];

    // Every character read from a file must be written back as something
    // that reads as the same character; where iconv could not encode one,
    // keep the code it was read from rather than lose it.
    int doubleCoded = 0;
    for (int u = 0; u < 65536; ++u) {
        if (!decoded[std::size_t(u)])
            continue;
        const std::uint16_t e = enc[std::size_t(u)];
        long back = -1;
        if (e != kNone) {
            if (e < 0x100) {
                back = single[e] == kLead ? -1 : single[e];
            } else {
                back = dbl[std::size_t(((e >> 8) - 0x80) * 256 + (e & 0xFF))];
            }
        }
        if (back != u) {
            std::fprintf(
                stderr, "gen_cp932_tables: U+%04X does not encode back, keeping %04X\n", u, firstCode[std::size_t(u)]);
            enc[std::size_t(u)] = firstCode[std::size_t(u)];
        }
        if (decoded[std::size_t(u)] > 1)
            ++doubleCoded;
    }

    std::vector<std::uint32_t> alternates;
    for (int u = 0; u < 65536; ++u) {
        if (decoded[std::size_t(u)] < 2)
            continue;
        for (std::uint16_t c : codes[std::size_t(u)]) {
            if (c != enc[std::size_t(u)])
                alternates.push_back(std::uint32_t(u) << 16 | c);
        }
    }

    std::vector<std::uint32_t> decode(65536);
    for (int b = 0; b < 256; ++b) {
        for (int t = 0; t < 256; ++t) {
            std::uint32_t e;
            if (single[b] != kLead)
                e = single[b] | 1u << 16;
            else if (const std::uint16_t v = dbl[std::size_t((b - 0x80) * 256 + t)])
                e = v | 2u << 16;
            else
                e = (0xDC00u + unsigned(b)) | 1u << 16;
            decode[std::size_t(b << 8 | t)] = e;
        }
    }

    // The decoder widens runs of ASCII without the table.
    for (int b = 0; b < 0x80; ++b) {
        if (single[b] != b) {
            std::fprintf(stderr, "gen_cp932_tables: iconv's CP932 maps byte %02X to U+%04X\n", b, single[b]);
            return 1;
        }
    }

    if (pairs < 7000) {
        std::fprintf(stderr, "gen_cp932_tables: iconv's CP932 looks incomplete (%d pairs)\n", pairs);
        return 1;
    }

    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f,
        "// Generated by tools/gen_cp932_tables.cpp from iconv's CP932: %d double-byte\n"
        "// characters. Do not edit.\n"
        "#include <cstdint>\n\nnamespace platform::cp932_tables {\n\n",
        pairs);
    bool ok = writeArray(f, "kSingle", single) && writeArray(f, "kDecode", decode) && writeArray(f, "kEncode", enc);
    ok = ok
        && std::fprintf(f,
               "extern const std::size_t kAlternateCount;\n"
               "const std::size_t kAlternateCount = %zu;\n"
               "extern const std::uint32_t kAlternates[%zu];\n"
               "const std::uint32_t kAlternates[%zu] = {\n",
               alternates.size(), alternates.size(), alternates.size())
            > 0;
    for (std::size_t i = 0; ok && i < alternates.size(); ++i)
        ok = std::fprintf(f, "0x%08X,%s", alternates[i], (i % 8 == 7) ? "\n" : "") > 0;
    ok = ok && std::fprintf(f, "};\n\n") > 0;
    ok = std::fprintf(f, "} // namespace platform::cp932_tables\n") > 0 && ok;
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    std::printf("gen_cp932_tables: %d double-byte codes, %d characters with a second code\n", pairs, doubleCoded);
    return 0;
}
