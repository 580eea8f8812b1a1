#include <gtest/gtest.h>

#include "ui/AinValueText.h"

namespace {

TEST(FormatAinValueTest, Cases) {
    struct Case {
        double Value;
        unsigned Decimals;
        const char* Unit;
        const char* Separator;
        const char* Text;
    };
    const Case cases[] = {
        {9.987, 4, "V", ".", "9.9870 V"},
        {0.019994, 6, "mA", ".", "19.994 mA"},
        {1.234567, 6, "V", ".", "1.234600 V"},  // five significant digits
        {1.234550, 6, "V", ".", "1.234600 V"},  // half rounds away from zero
        {1.234549, 6, "V", ".", "1.234500 V"},
        {-12.345, 3, "V", ".", "-12.345 V"},
        {99999.5, 1, "V", ".", "100000.0 V"},  // six digits below 10^5: rounded
        {9.99995, 5, "V", ".", "10.00000 V"},  // rounding carries into a new digit
        {5, 0, "V", ".", "5 V"},
        {0.05, 3, "V", ",", "0,050 V"},
        {-0.0, 3, "V", ".", "0.000 V"},      // negative zero has no sign
        {-0.00001, 3, "V", ".", "0.000 V"},  // nor has a value that rounds to zero
        {0.5, 1, "V", ",", "0,5 V"},
        {123456.7, 1, "V", ".", "123456.7 V"},  // 10^5 and more: in full
        {-250000, 0, "V", ".", "-250000 V"},
        {0.02, 2, "mA", ".", "20 mA"},  // current with fewer than 3 places
        {0.015, 0, "mA", ",", "15 mA"},
        {0.004, 3, "mA", ",", "4 mA"},
        {1.5, 20, "V", ".", "1.50000000000000000000 V"},
        {1.23456789, 20, "V", ".", "1.23460000000000000000 V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zk::FormatAinValue(c.Value, c.Decimals, c.Unit, c.Separator), c.Text)
            << c.Value << " / " << c.Decimals << " " << c.Unit;
}

TEST(FormatAinValueTest, NumberFormHasNoUnit) {
    EXPECT_EQ(zk::FormatAinNumber(0.019994, 6, ","), "0,019994");
    EXPECT_EQ(zk::FormatAinNumber(-1.0, 127, ".").size(), 2 + 1 + 127u);
}

}  // namespace
