// text/utf8.hpp against Python's codecs: which bytes are UTF-8, and every
// byte of Windows-1252 and Latin-1 as UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "text/utf8.hpp"

namespace {

using griv::utf8::CodePage;

// The bytes a Python expression gives; empty when Python fails.
std::string python(const std::string& expression) {
    const std::string cmd =
        "python3 -c \"import sys; sys.stdout.buffer.write(" + expression + ")\"";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return ::pclose(p) == 0 ? out : std::string();
}

TEST(Utf8, WellFormedAsPythonDecodesIt) {
    const struct {
        std::string bytes;
        std::size_t first_invalid;
    } cases[] = {
        {"", std::string::npos},
        {"Pozzo C\xC3\xA0 Nova \xE2\x80\x93 \xF0\x9F\x8C\x8D", std::string::npos},
        {"C\xE0 Nova", 1},                                    // Windows-1252 a grave
        {"\x96", 0},                                          // a continuation byte alone
        {"\xC0\x80", 0},                                      // overlong NUL
        {"\xC1\xBF", 0},                                      // overlong
        {"\xE0\x9F\xBF", 0},                                  // overlong three bytes
        {"\xED\xA0\x80", 0},                                  // a surrogate
        {"\xF0\x8F\xBF\xBF", 0},                              // overlong four bytes
        {"\xF4\x90\x80\x80", 0},                              // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},                              // no such lead byte
        {"ab\xE2\x80", 2},                                    // cut short
        {"\xE2\x80\x41", 0},                                  // a continuation that is not one
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", std::string::npos},  // U+FFFF, U+10FFFF
    };
    // Python says, in one run, which of them are UTF-8.
    std::string hexes;
    char h[4];
    for (const auto& c : cases) {
        EXPECT_EQ(griv::utf8::first_invalid(c.bytes), c.first_invalid) << c.bytes;
        hexes += "'";
        for (const char ch : c.bytes) {
            std::snprintf(h, sizeof h, "%02x", static_cast<unsigned char>(ch));
            hexes += h;
        }
        hexes += "',";
    }
    // A byte that is not UTF-8 decodes one way replaced, another escaped.
    const std::string said = python(
        "(lambda ok: bytes(49 if ok(bytes.fromhex(x)) else 48 for x in [" + hexes +
        "]))(lambda b: b.decode('utf-8', 'replace') == b.decode('utf-8', 'surrogateescape'))");
    ASSERT_EQ(said.size(), std::size(cases));
    for (std::size_t i = 0; i < said.size(); ++i)
        EXPECT_EQ(said[i] == '1', griv::utf8::valid(cases[i].bytes)) << cases[i].bytes;
}

// Every byte: Python's cp1252 where it assigns the byte, its control
// character (as Latin-1) where it does not; Latin-1 for all of them.
TEST(Utf8, EveryByteOfTheCodePagesAsPythonReadsIt) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(griv::utf8::from_code_page(all, CodePage::Latin1),
              python("bytes(range(1, 256)).decode('latin-1').encode()"));
    EXPECT_EQ(
        griv::utf8::from_code_page(all, CodePage::Windows1252),
        python("''.join(bytes([b]).decode('cp1252', 'strict') if b not in "
               "(0x81, 0x8d, 0x8f, 0x90, 0x9d) else chr(b) for b in range(1, 256)).encode()"));
    EXPECT_TRUE(griv::utf8::valid(griv::utf8::from_code_page(all, CodePage::Windows1252)));
}

}  // namespace
