#pragma once
// The least decoding a note file can cost, for the benchmarks' floors: its text and its
// document comment (where a note keeps its metadata), read in one pass from the first
// byte to the last, with no document built and nothing kept of the styling. It knows
// what note files hold (groups, control words and symbols, \'hh, \uN after \ucN, \par,
// \line, \tab, and the paragraph break as a backslash before a line end), skips the
// font and colour tables and every other destination, and nothing more.
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <vector>

struct RtfText {
    QString text;
    QString comment;
};

inline RtfText rtfText(QByteArrayView rtf)
{
    RtfText out;
    // No text is longer than its file: one buffer, cut to length at the end.
    out.text.resize(rtf.size());
    QChar* const text = out.text.data();
    qsizetype length = 0;
    struct Group {
        bool skip = false;
        bool comment = false;
        int uc = 1;
    };
    std::vector<Group> stack;
    stack.reserve(16);
    Group g;
    int fallback = 0;  // the characters after a \uN that stand in for it
    const char* p = rtf.data();
    const char* const end = p + rtf.size();
    const auto put = [&](char16_t c) {
        if (fallback > 0) {
            --fallback;
            return;
        }
        if (g.skip)
            return;
        if (g.comment)
            out.comment.append(QChar(c));
        else
            text[length++] = QChar(c);
    };
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto hexDigit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
    };
    while (p < end) {
        const char c = *p++;
        if (c == '{') {
            stack.push_back(g);
            continue;
        }
        if (c == '}') {
            if (!stack.empty()) {
                g = stack.back();
                stack.pop_back();
            }
            fallback = 0;
            continue;
        }
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            put(char16_t(uchar(c)));
            continue;
        }
        if (p == end)
            break;
        const char n = *p;
        if (n == '\\' || n == '{' || n == '}') {
            ++p;
            put(char16_t(n));
        } else if (n == '\n' || n == '\r') {
            ++p;
            put(u'\n');
        } else if (n == '\'') {
            const int hi = p + 1 < end ? hexDigit(p[1]) : 0;
            const int lo = p + 2 < end ? hexDigit(p[2]) : 0;
            p = std::min(end, p + 3);
            put(char16_t(hi * 16 + lo));
        } else if (n == '*') {
            ++p;
            g.skip = true;
        } else if (!isAlpha(n)) {
            ++p;
        } else {
            const char* const word = p;
            while (p < end && isAlpha(*p))
                ++p;
            const QByteArrayView name(word, p - word);
            const bool negative = p < end && *p == '-';
            if (negative)
                ++p;
            int parameter = 0;
            while (p < end && *p >= '0' && *p <= '9')
                parameter = parameter * 10 + (*p++ - '0');
            if (negative)
                parameter = -parameter;
            if (p < end && *p == ' ')
                ++p;
            if (name == "par" || name == "line") {
                put(u'\n');
            } else if (name == "tab") {
                put(u'\t');
            } else if (name == "u") {
                put(char16_t(parameter < 0 ? parameter + 65536 : parameter));
                fallback = g.uc;
            } else if (name == "uc") {
                g.uc = parameter;
            } else if (name == "doccomm") {
                g.skip = false;
                g.comment = true;
            } else if (name == "fonttbl" || name == "colortbl" || name == "expandedcolortbl" || name == "stylesheet"
                       || name == "info" || name == "pict") {
                g.skip = true;
            }
        }
    }
    out.text.truncate(length);
    return out;
}
