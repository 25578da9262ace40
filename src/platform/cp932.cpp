#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace platform {

namespace {

struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() { if (cd != iconv_t(-1)) iconv_close(cd); }
};

} // namespace

QString fromCp932(QByteArrayView bytes)
{
    Iconv conv("UTF-16LE", "CP932");
    QString out;
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char16_t buf[4];
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(buf);
        size_t oLeft = sizeof buf;
        // One character at a time keeps the bad-byte handling exact.
        size_t step = (static_cast<unsigned char>(*in) >= 0x80
                       && !(static_cast<unsigned char>(*in) >= 0xA1 && static_cast<unsigned char>(*in) <= 0xDF))
            ? 2 : 1;
        if (step > inLeft)
            step = inLeft;
        char* p = in;
        size_t pl = step;
        size_t r = iconv(conv.cd, &p, &pl, &o, &oLeft);
        if (r == size_t(-1) || pl != 0) {
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
            out.append(QChar(char16_t(0xDC00 + static_cast<unsigned char>(*in))));
            ++in;
            --inLeft;
            continue;
        }
        out.append(QStringView(buf, (sizeof buf - oLeft) / 2));
        in += step;
        inLeft -= step;
    }
    return out;
}

QByteArray toCp932(QStringView text)
{
    Iconv conv("CP932", "UTF-16LE");
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out.append(char(c - 0xDC00));
            continue;
        }
        switch (c) {
        case 0x301C: out.append("\x81\x60"); continue;
        case 0x2016: out.append("\x81\x61"); continue;
        case 0x2212: out.append("\x81\x7C"); continue;
        case 0x00A2: out.append("\x81\x91"); continue;
        case 0x00A3: out.append("\x81\x92"); continue;
        case 0x00AC: out.append("\x81\xCA"); continue;
        case 0x2014: out.append("\x81\x5C"); continue;
        default: break;
        }
        char16_t in16[2] = {c, 0};
        size_t n = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            in16[1] = text[i + 1].unicode();
            n = 2;
        }
        char* ip = reinterpret_cast<char*>(in16);
        size_t il = n * 2;
        char ob[8];
        char* op = ob;
        size_t ol = sizeof ob;
        size_t r = iconv(conv.cd, &ip, &il, &op, &ol);
        if (r == size_t(-1) || il != 0 || c == 0xFFFD) {
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
            out.append('?');
        } else {
            out.append(ob, qsizetype(sizeof ob - ol));
        }
        i += qsizetype(n) - 1;
    }
    return out;
}

qsizetype cp932Length(QStringView text)
{
    return toCp932(text).size();
}

} // namespace platform
