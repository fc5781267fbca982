#include "platform/os/c_locale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace {

TEST(CLocale, NumbersUseThePoint) {
    EXPECT_EQ(os::formatC("%.6f", 1234.5), "1234.500000");
    EXPECT_EQ(os::formatC("%.3e", 0.00012345), "1.234e-04");
    EXPECT_EQ(os::formatC("%s=%d", std::string(300, 'x').c_str(), 7), std::string(300, 'x') + "=7");
    char* end = nullptr;
    const char* text = "47536770.867829 rest";
    EXPECT_DOUBLE_EQ(os::strtodC(text, &end), 47536770.867829);
    EXPECT_STREQ(end, " rest");
}

// The process locale may use a decimal comma (the window system sets it from the user's
// environment); numbers in files still use the point. scripts/setup.sh installs locales-all.
TEST(CLocale, DecimalCommaLocaleChangesNothing) {
    const char* const name = "de_DE.UTF-8";
    locale_t comma = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale installed (" << name << ")";
    freelocale(comma);
    const std::string saved = setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(setlocale(LC_NUMERIC, name), nullptr);
    const std::string written = os::formatC("%.2f %.3e", 2.5, -0.00012345);
    char* end = nullptr;
    const double read = os::strtodC("2,5", &end);
    const double readPoint = os::strtodC("2.5", nullptr);
    // The locale is in force, and still is after the calls above.
    char plain[16];
    std::snprintf(plain, sizeof plain, "%.2f", 2.5);
    const std::string plainText = plain;
    const double plainRead = std::strtod("2,5", nullptr);
    setlocale(LC_NUMERIC, saved.c_str());

    ASSERT_EQ(plainText, "2,50");
    ASSERT_DOUBLE_EQ(plainRead, 2.5);
    EXPECT_EQ(written, "2.50 -1.234e-04");
    EXPECT_DOUBLE_EQ(read, 2.0);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, ',');
    EXPECT_DOUBLE_EQ(readPoint, 2.5);
}

} // namespace
