/*
 * Runs the show and new commands on records built with RawRecord in a TempFolder, then compares
 * standard output line by line or the written file byte for byte. Show prints dt, ann_distance and
 * ann, then a tab-separated header, then one line for each of the 48 slots. New replaces whatever
 * file it is given with one fixed four-mivon record.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "CliHarness.h"

using namespace clitest;
namespace Off = RecordOffset;

TEST(Show, PrintsTheSettingsTheHeaderAndAllFortyEightSlots) {
    TempFolder f;
    RawRecord r;
    r.AnnDistance(0.01L).Dt(0.0001L).AnnOn(3);
    r.Mivon(1, 5, 1.5L, 0.212L, 0.212L, -0.212L, 0, -2.5L, 0.00009L);
    r.Mivon(3, 7, 8, 1, 2, 3).Gravon(3, 0);  // dead slots are listed with their values
    // 0x80 in the flag prints as 1, and slot 1, with no Gravon call, prints 1 as well.
    r.Mivon(48, -1, 1234567890123456.0L, 100, 0.00012L, 0, 0, 0, 0).Gravon(48, 0x80);
    r.Save(f.Path("in.miv"));

    const Outcome outcome = RunCli({"show", f.Path("in.miv").string()}, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 4u + 48u);
    EXPECT_EQ(lines[0], "dt\t0.0001");
    EXPECT_EQ(lines[1], "ann_distance\t0.01");
    EXPECT_EQ(lines[2], "ann\ton");
    EXPECT_EQ(lines[3], "slot\tgravon\tA\tB\tX\tY\tZ\tV\tU\tW");
    EXPECT_EQ(lines[4], "1\t1\t5\t1.5\t0.212\t0.212\t-0.212\t0\t-2.5\t9E-5");
    EXPECT_EQ(lines[5], "2\t0\t0\t0\t0\t0\t0\t0\t0\t0");
    EXPECT_EQ(lines[6], "3\t0\t7\t8\t1\t2\t3\t0\t0\t0");
    // 1234567890123456 keeps 15 significant digits, 1.23456789012346E15, the last one rounded up
    // by the 6 after it.
    EXPECT_EQ(lines[51], "48\t1\t-1\t1.23456789012346E15\t100\t0.00012\t0\t0\t0\t0");
}

TEST(Show, AnnihilationOffAndSpecialValues) {
    TempFolder f;
    RawRecord r;
    r.Dt(std::numeric_limits<Extended>::infinity()).AnnDistance(-std::numeric_limits<Extended>::infinity());
    r.Mivon(2, std::numeric_limits<Extended>::quiet_NaN(), 0, 0, 0, 0);
    r.Save(f.Path("in.miv"));
    const Outcome outcome = RunCli({"show", f.Path("in.miv").string()}, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "dt\tINF");
    EXPECT_EQ(lines[1], "ann_distance\t-INF");
    EXPECT_EQ(lines[2], "ann\toff");
    EXPECT_EQ(lines[5], "2\t1\tNAN\t0\t0\t0\t0\t0\t0\t0");
}

TEST(New, WritesTheEasySquare) {
    TempFolder f;
    // The old text lets the size check below show that new replaced the file instead of appending
    // to it.
    WriteFile(f.Path("square.miv"), "something older");
    const Outcome outcome = RunCli({"new", f.Path("square.miv").string()}, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

    RawRecord expected;
    expected.AnnDistance(0.01L).Dt(0.0001L).AnnOn(0);
    const Extended h = 0.212L;
    // All four share y = h and take the four sign pairs of x and z: the corners of a square.
    expected.Mivon(1, 5, 1.5L, h, h, -h);
    expected.Mivon(2, 5, 1.5L, h, h, h);
    expected.Mivon(3, 5, 1.5L, -h, h, h);
    expected.Mivon(4, 5, 1.5L, -h, h, -h);
    const std::string written = ReadFile(f.Path("square.miv"));
    ASSERT_EQ(written.size(), RecordSize);
    EXPECT_EQ(written, expected.Text());
}
