// Min, Max, Abs, Mean, GeometricMean, Median, Mode and the rounding functions.

#include "CalcettaTestSupport.h"

namespace calcetta_test {
namespace {

TEST(NumericFunctions, Results) {
    ExpectResults({
        {"Min(1, 2, 3, 4, 5)", CValue::type_Long, "1"},
        {"Min(2, 2.0)", CValue::type_Long, "2"},
        {"Min(2.0, 2)", CValue::type_Double, "2.0"},
        {"Max(2, 2.0)", CValue::type_Long, "2"},
        {"Min(\"10\", 9)", CValue::type_Long, "9"},
        {"Max(BID, ASK, 1)", CValue::type_Double, "1.8"},
        {"Max(1, 3000000000)", CValue::type_Decimal, "3000000000"},
        {"Abs(-3)", CValue::type_Long, "3"},
        {"Abs(-2.5)", CValue::type_Double, "2.5"},
        {"Abs(true)", CValue::type_Long, "1"},
        {"Abs(-3000000000)", CValue::type_Decimal, "3000000000"},
        {"Abs(Time(-1, 30, 0))", CValue::type_Time, "00:30:00"},
        {"Mean(7)", CValue::type_Double, "7.0"},
        {"Mean(1, 2)", CValue::type_Double, "1.5"},
        {"Mean(1, 3000000000)", CValue::type_Decimal, "1500000000.5"},
        {"GeometricMean(2, 8)", CValue::type_Double, "4.0"},
        {"GeometricMean(0, 5)", CValue::type_Double, "0.0"},
        {"GeometricMean(-3)", CValue::type_Double, "-3.0"},
        {"Median(3, 1, 2)", CValue::type_Double, "2.0"},
        {"Median(4, 1, 3, 2)", CValue::type_Double, "2.5"},
        {"Median(5)", CValue::type_Double, "5.0"},
        {"Mode(3, 4)", CValue::type_Double, "3.0"},
        {"Mode(1, 2, 2, 3)", CValue::type_Double, "2.0"},
        {"Mode(1, 2, 2, 1)", CValue::type_Double, "2.0"},
        {"Mode(1, 2, 1, 2)", CValue::type_Double, "1.0"},
        {"Floor(7)", CValue::type_Double, "7.0"},
        {"Floor(-2.5)", CValue::type_Double, "-3.0"},
        {"Floor(7, 5)", CValue::type_Double, "5.0"},
        {"Floor(-7, 5)", CValue::type_Double, "-10.0"},
        {"Floor(0.3, 0.1)", CValue::type_Double, "0.2"},
        {"Ceiling(7, 5)", CValue::type_Double, "10.0"},
        {"Ceiling(-2.5)", CValue::type_Double, "-2.0"},
        {"Round(2.5)", CValue::type_Double, "3.0"},
        {"Round(-2.5)", CValue::type_Double, "-3.0"},
        {"Round(7.5, 5)", CValue::type_Double, "10.0"},
        {"Round(1.25, 0.5)", CValue::type_Double, "1.5"},
        {"Round(\"2.5\")", CValue::type_Double, "3.0"},
        {"Round((BID + ASK) / 2, 0.0001)", CValue::type_Double, "1.76"},
        {"BankersRound(2.5)", CValue::type_Double, "2.0"},
        {"BankersRound(3.5)", CValue::type_Double, "4.0"},
        {"BankersRound(-2.5)", CValue::type_Double, "-2.0"},
        {"BankersRound(-3.5)", CValue::type_Double, "-4.0"},
        {"BankersRound(0.5)", CValue::type_Double, "0.0"},
        {"BankersRound(2.6)", CValue::type_Double, "3.0"},
        {"BankersRound(-2.6)", CValue::type_Double, "-3.0"},
        {"BankersRound(12.5, 5)", CValue::type_Double, "10.0"},
    });
}

TEST(NumericFunctions, Failures) {
    ExpectErrors<nvl::calcetta::OutOfRange>({
        {"Floor(7, 0)", "Out of Range"},
        {"Round(7, -5)", "Out of Range"},
        {"Ceiling(1, \"0\")", "Out of Range"},
        {"BankersRound(1, -0.5)", "Out of Range"},
    });
    ExpectErrors<nvl::calcetta::NumericOverflow>({
        {"GeometricMean(-2, 8)", "Numeric Overflow"},
        {"Floor(1e308, 1e-308)", "Numeric Overflow"},
    });
    ExpectErrors<nvl::calcetta::CannotConvert>({
        {"Round(\"abc\")", "Cannot convert string to the desired type: abc"},
        {"Min(1, \"x\", \"y\")", "Cannot convert string to the desired type: x"},
        {"Min(true, 5)", "Cannot convert string to the desired type: true"},
        {"Max(5, true)", "Cannot convert string to the desired type: true"},
        {"Median(1, Date(2024, 1, 1))", "Cannot convert string to the desired type: 2024-Jan-01"},
        {"Mean(Time(1, 0, 0))", "Cannot convert string to the desired type: 01:00:00"},
        {"Abs(\"abc\")", "Cannot convert string to the desired type: abc"},
    });
}

}  // namespace
}  // namespace calcetta_test
