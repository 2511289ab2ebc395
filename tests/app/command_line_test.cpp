// The command line: values out of range or malformed are refused with a clear message (the
// game then exits with code 2 before doing anything: command_line_cli_test.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

// Puts the program's name where argv[0] stands, so {"--level", "3x"} arrives as three arguments.
// The list is taken by value, which leaves the table of cases as it was. No null follows the last
// argument, so the parser has to go by the count, also for a lone "--level".
bool parse(std::vector<const char*> args, CommandLine& out, std::string& error) {
    args.insert(args.begin(), "jumpgame");
    return parseCommandLine(static_cast<int>(args.size()), args.data(), out, error);
}

// The message is compared whole, so a change of wording in the parser needs the same change here.
struct BadCase {
    std::vector<const char*> args;
    const char* message;
};

// Many of the numbers lie just past a limit: 0 and 77 around 1 to 76, 100000001 one above the most
// frames, 4294967296 one above the largest 32-bit seed. 18446744073709551617 is 2^64 + 1: a parser
// that let 64 bits wrap would read it as 1 and take it. The --monkey rows put --headless first
// where another rule is meant to answer.
const BadCase kBadCases[] = {
    {{"--level", "-1"}, "--level takes a level number from 1 to 76"},
    {{"--level", "0"}, "--level takes a level number from 1 to 76"},
    {{"--level", "77"}, "--level takes a level number from 1 to 76"},
    {{"--level", "99999999999"}, "--level takes a level number from 1 to 76"},
    {{"--level", "3x"}, "--level takes a level number from 1 to 76"},
    {{"--level", ""}, "--level takes a level number from 1 to 76"},
    {{"--frames", "-5"}, "--frames takes a positive whole number"},
    {{"--frames", "0"}, "--frames takes a positive whole number"},
    {{"--frames", "100000001"}, "--frames takes a positive whole number"},
    {{"--frames", "18446744073709551617"}, "--frames takes a positive whole number"},
    {{"--seed", "x"}, "--seed takes a whole number"},
    {{"--seed", "-1"}, "--seed takes a whole number"},
    {{"--seed", "4294967296"}, "--seed takes a whole number"},
    {{"--level"}, "--level needs a value"},
    {{"--monkey", "x"}, "--monkey takes a seed, a whole number"},
    {{"--monkey", "-1"}, "--monkey takes a seed, a whole number"},
    {{"--monkey", "1"}, "--monkey runs headless: add --headless"},
    {{"--headless", "--monkey", "1", "--cave"},
     "--monkey plays the game from its first screen: leave out --replay, --autoplay, --check-level, --level "
     "and --cave"},
    {{"--headless", "--monkey", "1", "--check-level", "map/level1.tmx"},
     "--monkey plays the game from its first screen: leave out --replay, --autoplay, --check-level, --level "
     "and "
     "--cave"},
    {{"--headless", "--monkey", "1", "--replay", "x.replay"},
     "--monkey plays the game from its first screen: leave out --replay, --autoplay, --check-level, --level "
     "and --cave"},
    {{"--headless", "--save-states", "s.txt"},
     "--save-states writes what a --monkey run saved: add --monkey SEED"},
    {{"--headless", "--monkey", "1", "--save-states", ""}, "--save-states needs a file"},
    {{"--bogus"}, "unknown option --bogus"},
};

TEST(CommandLineTest, ValuesOutOfRangeAreRefusedWithAMessage) {
    for (const BadCase& c : kBadCases) {
        // The last argument names the failing row; back() needs at least one argument in each row.
        SCOPED_TRACE(c.args.back());
        // Made anew for each row, so no value or message is left over from the row before.
        CommandLine options;
        std::string error;
        EXPECT_FALSE(parse(c.args, options, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(CommandLineTest, ValuesAtTheEdgesAreTaken) {
    CommandLine options;
    std::string error;
    // The largest values taken, each one below a refused row of the table: 76, 100000000 and
    // 4294967295, which is 2^32 - 1 and fills an unsigned 32-bit seed.
    ASSERT_TRUE(parse({"--level", "76", "--frames", "100000000", "--seed", "4294967295"}, options, error))
        << error;
    EXPECT_EQ(options.level, 76);
    EXPECT_EQ(options.frames, 100000000u);
    EXPECT_EQ(options.seed, 4294967295u);
    // The smallest values go into the same options, so level has to be overwritten from 76 to 1.
    ASSERT_TRUE(parse({"--level", "1", "--frames", "1", "--seed", "0"}, options, error)) << error;
    EXPECT_EQ(options.level, 1);
    EXPECT_FALSE(options.monkeySeed);
    // A new object, as the --monkey run needs a set of options of its own: --headless for
    // --monkey, and --monkey for --save-states.
    CommandLine monkey;
    ASSERT_TRUE(
        parse({"--headless", "--monkey", "4294967295", "--replays", "r", "--save-states", "/dev/fd/3"},
              monkey, error))
        << error;
    EXPECT_EQ(monkey.monkeySeed, 4294967295u);
    EXPECT_EQ(monkey.replaysDir, "r");
    EXPECT_EQ(monkey.saveStatesPath, "/dev/fd/3");
}

}  // namespace
