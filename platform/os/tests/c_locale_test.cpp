#include "platform/os/c_locale.h"

#include <gtest/gtest.h>

#include <string>

#include <locale.h>

namespace {

TEST(CLocale, NumbersUseThePoint)
{
    EXPECT_EQ(os::formatC("%.6f", 1234.5), "1234.500000");
    EXPECT_EQ(os::formatC("%.3e", 0.00012345), "1.234e-04");
    EXPECT_EQ(os::formatC("%s=%d", std::string(300, 'x').c_str(), 7), std::string(300, 'x') + "=7");
    char* end = nullptr;
    const char* text = "47536770.867829 rest";
    EXPECT_DOUBLE_EQ(os::strtodC(text, &end), 47536770.867829);
    EXPECT_STREQ(end, " rest");
}

TEST(CLocale, DecimalCommaLocaleChangesNothing)
{
    locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale installed";
    locale_t old = uselocale(comma);
    EXPECT_EQ(os::formatC("%.2f", 2.5), "2.50");
    EXPECT_DOUBLE_EQ(os::strtodC("2.5", nullptr), 2.5);
    uselocale(old);
    freelocale(comma);
}

} // namespace
